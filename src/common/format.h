// Numbers as the program's texts print them, byte for byte on every platform
// and in the classic locale whatever the user's: whole numbers in decimal,
// fixed-point numbers as printf's "%f" rounds them, and masses in kilograms.
#pragma once

#include <cstdint>
#include <string>

#include "common/wide_count.h"

namespace loadsplit {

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

// Appends a size in bytes for people to read in the units df -h shows, powers
// of 1024: "512 байт", "1.6 МиБ", "67.0 ТиБ" (CP866), with `decimals` (1 or
// more) after the point, rounded to nearest; the unit is the largest one the
// rounded figure stays below 1024 of, up to yobibytes ("ЙиБ"), where the
// figure grows on past 1024.
void appendReadableBytes(std::string& out, WideCount bytes, int decimals = 1);

}  // namespace loadsplit
