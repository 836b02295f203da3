// The partition search: every non-empty subset of the loads w[1..n] is a
// candidate first part, taken by increasing size and, within a size, in
// lexicographic order of its load numbers. Each candidate at least as near to
// half the grand total as the best so far becomes a solution block; a strictly
// nearer one discards the blocks before it. Counters are 64-bit.
#pragma once

#include <cstdint>

#include "common/common.h"
#include "platform/text_file.h"

struct SearchCounts {
  std::uint64_t viewed = 1;     // V: 1 plus every subset examined (2^n at the end)
  std::uint64_t solutions = 0;  // F: the blocks that stand in the scratch file
};

// The straightforward enumeration: examines the subsets one by one in their
// order, keeping the running total by differences. Writes the blocks to
// `scratch`, which must be open and empty, restarting it at every strict
// improvement. Write failures stay in `scratch` for its close() to report.
SearchCounts enumeratePartitions(const FixedMass* w, int n, TextFileWriter& scratch);

// One whole search as the program runs it: empties the scratch file, writes the
// blocks, times the search and appends the run report (which also prints the
// console summary). Fails, before anything is printed, when the scratch file
// cannot be created or written.
Status searchPartitions(const FixedMass* w, int n);
