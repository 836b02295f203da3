// Types, limits and file names shared by every part of the program.
// Load numbers are 1-based: in every array of loads slot 0 exists, holds 0
// and carries no load. Masses in the program are FixedMass units of 0.1 g.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/file_names.h"
#include "common/format.h"
#include "common/status.h"
#include "common/texts.h"

namespace loadsplit {

// Room in the load table: loads 1..kMaxLoads, slot 0 unused.
inline constexpr int kMaxLoads = 100;
// How many masses the generator writes into a new loads file.
inline constexpr int kGeneratedLoads = 30;

// A mass in units of 1e-4 kg (0.1 g); made from kilograms as whole grams times 10.
using FixedMass = std::int32_t;

// The loads as read from the loads file, in kilograms. m[0] is 0.0; n is 0..kMaxLoads.
struct LoadTable {
  int n = 0;
  double m[kMaxLoads + 1] = {};
};

}  // namespace loadsplit
