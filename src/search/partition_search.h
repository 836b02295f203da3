// The partition search: every non-empty subset of the loads w[1..n] is a
// candidate first part, taken by increasing size and, within a size, in
// lexicographic order of its load numbers. Each candidate at least as near to
// half the grand total as the best so far becomes a solution block; a strictly
// nearer one discards the blocks before it. Counters are 64-bit.
#pragma once

#include <cstdint>

#include "common/common.h"
#include "platform/text_file.h"

// The most loads in each half of the fast search: 2^22 subsets per half keep
// its tables near 250 MB at worst, and up to 44 loads need no outer loads.
inline constexpr int kMaxHalfLoads = 22;

struct SearchCounts {
  std::uint64_t viewed = 1;     // V: 1 plus every subset examined (2^n at the end)
  std::uint64_t solutions = 0;  // F: the blocks that stand in the scratch file
};

// The straightforward enumeration: examines the subsets one by one in their
// order, keeping the running total by differences. Writes the blocks to
// `scratch`, which must be open and empty, restarting it at every strict
// improvement. Write failures stay in `scratch` for its close() to report.
SearchCounts enumeratePartitions(const FixedMass* w, int n, TextFileWriter& scratch);

// The fast search: the same blocks in the same order and the same counts as
// enumeratePartitions for any masses, in time that grows with about 2^(n/2)
// plus the output. Memory stays bounded for any n up to kMaxLoads: beyond 44
// loads the extra loads are enumerated instead of growing the tables. On a
// terminal a run longer than about a second shows a progress line on
// standard error. Writes to `scratch` as enumeratePartitions does.
// `maxHalfLoads` (1..kMaxHalfLoads) caps each half; a smaller cap brings in
// the outer loads sooner, for the same output.
SearchCounts meetInTheMiddle(const FixedMass* w, int n, TextFileWriter& scratch,
                             int maxHalfLoads = kMaxHalfLoads);

// One whole search as the program runs it: empties the scratch file, writes the
// blocks, times the search and appends the run report (which also prints the
// console summary). Fails, before anything is printed, when the scratch file
// cannot be created or written.
Status searchPartitions(const FixedMass* w, int n);
