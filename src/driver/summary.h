// The summary of a loads file: the answer a run gives, without its listing.
// Everything comes from the count a search makes before its first block
// (PartitionSearch::prepare), so nothing is written and nothing waits for
// the listing.
#pragma once

#include <cstdint>
#include <string>

#include "common/common.h"
#include "search/search_counts.h"

namespace loadsplit {

// The bytes of blocks the summary's count may pass before it stops. None:
// the searches that count whole anyway (up to 44 loads, by sums, in bulk up
// to 60 loads) still give the exact number, and every other count stops at
// its first step instead of walking the loads again for a number alone,
// which for a few heavy listings past 50 loads would take minutes.
inline constexpr std::uint64_t kSummaryCountBound = 0;

// The summary, CP866, of the listing `size` counted for w[1..n]: the least
// difference, the solutions ("не меньше" where the count stopped early),
// the 2^n subsets examined, and the first and second parts of the division
// the count found, with their masses, where it found one.
std::string summaryText(const ListingSize& size, const FixedMass* w, int n);

}  // namespace loadsplit
