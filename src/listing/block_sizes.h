// The size on disk of a listing, known before its first byte: what every
// block of a run shares, and the bytes of F blocks from the counts of their
// first parts' loads. Exact for blocks as listing_text.h formats them.
#pragma once

#include <cstdint>

#include "common/common.h"
#include "common/wide_count.h"

namespace loadsplit {

// The sizes on disk every block of a run shares, without its number: fixed[t]
// for a block whose first part weighs firstMasses[t] with every load in the
// second part; each load in the first part makes the block one byte shorter,
// since "p[" is one byte shorter than "p [".
struct BlockSizes {
  std::uint64_t fixed[2] = {0, 0};
};

// Measures the blocks of the loads w[1..n] for the two first-part masses.
void measureBlocks(const FixedMass* w, int n, const std::int64_t firstMasses[2],
                   std::int64_t twoHalves, BlockSizes& sizes);

// The bytes on disk of the blocks numbered 1..F, F = subsets[0] + subsets[1],
// where subsets[t] blocks weigh firstMasses[t] and their first parts hold
// loads[t] loads together; exact for any counts of up to 100 loads.
WideCount listingBytes(const BlockSizes& sizes, const WideCount subsets[2],
                       const WideCount loads[2]);
// The same for counts of 64 bits.
WideCount listingBytes(const BlockSizes& sizes, const std::uint64_t subsets[2],
                       const std::uint64_t loads[2]);

}  // namespace loadsplit
