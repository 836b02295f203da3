// The count of a listing in bulk, by four tables: the loads after the outer
// ones are split in four quarters, each listed as its sorted subset sums;
// the sums of the first two quarters' pairs, window after window of values,
// are tallied by value, and each pair of the last two quarters that meets a
// target takes every first pair of the matching sum at once. Its time grows
// as 2^(n/2) for an exact count, and a count that only has to pass a bound
// gets there from the densest windows first, in a small part of that.
#pragma once

#include <cstdint>

#include "common/common.h"
#include "common/progress.h"
#include "common/wide_count.h"
#include "listing/block_sizes.h"
#include "search/partner_walks.h"

namespace loadsplit {

// Up to this many pairs of the first two quarters' subsets (60 loads) a
// count is had whole, whatever the bound.
inline constexpr std::uint64_t kMostPairsCountedWhole = std::uint64_t{1} << 30;

// The most loads the four tables take; the loads before them are outer
// loads, whose subsets are counted one after another.
inline constexpr int kMostQuarterLoads = 76;

// The subsets whose sums hit each target, the bytes of their blocks, and
// whether every subset was counted.
struct QuarterCount {
  std::uint64_t subsets[2] = {0, 0};
  // False when the count stopped once its bytes passed the bound, or a
  // count passed 64 bits: the figures are then a part of the whole, never
  // more than it.
  bool complete = false;
  // The listing's bytes by `sizes` for the figures above, exact.
  WideCount bytes;
};

// Counts the non-empty subsets of w[1..n] whose sums are targets.sum[t], for
// t < targets.count, as the enumeration examines them (each subset once per
// target it meets, the empty subset never). Between batches of windows (of a
// fixed order, whatever the cores) it stops once the blocks counted pass
// `byteBound` bytes by `sizes`, unless the whole count is cheap (at most
// `wholeUpTo` first pairs, about a second), which is then had whatever the
// bound; a test lowers it to see the count stop. Shares the work among the cores; memory
// stays within a few tens of megabytes for any n up to kMaxLoads.
void countByQuarters(const FixedMass* w, int n, const TargetSums& targets, const BlockSizes& sizes,
                     std::uint64_t byteBound, Progress& progress, QuarterCount& count,
                     std::uint64_t wholeUpTo = kMostPairsCountedWhole);

}  // namespace loadsplit
