// Types, limits and file names shared by every part of the program.
// Load numbers are 1-based: in every array of loads slot 0 exists, holds 0
// and carries no load. Masses in the program are FixedMass units of 0.1 g.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/status.h"
#include "common/texts.h"

// Room in the load table: loads 1..kMaxLoads, slot 0 unused.
inline constexpr int kMaxLoads = 100;
// How many masses the generator writes into a new loads file.
inline constexpr int kGeneratedLoads = 30;
// The scratch file, in the current directory, that collects a run's output in CP866.
inline constexpr std::string_view kScratchFileName = "outdos";

// A mass in units of 1e-4 kg (0.1 g); made from kilograms as whole grams times 10.
using FixedMass = std::int32_t;

// The loads as read from the loads file, in kilograms. m[0] is 0.0; n is 0..kMaxLoads.
struct LoadTable {
  int n = 0;
  double m[kMaxLoads + 1] = {};
};

// Appends `value` in plain decimal.
void appendDecimal(std::string& out, std::uint64_t value);
void appendDecimal(std::string& out, std::int64_t value);
inline void appendDecimal(std::string& out, int value) {
  appendDecimal(out, static_cast<std::int64_t>(value));
}

// Appends `value` as printf's "%<width>.<precision>f" would, in the classic locale.
void appendFixed(std::string& out, double value, int width, int precision);

// Appends a FixedMass as kilograms formatted like "%7.3f" of mass / 10000.0.
void appendKilograms(std::string& out, std::int64_t mass);

// The number 2 to the power n (n >= 0) in plain decimal, exact for any n.
std::string powerOfTwoText(int n);
