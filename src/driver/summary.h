// The summary of a loads file: the answer a run gives, without its listing.
// Everything comes from the count a search makes before its first block
// (PartitionSearch::prepare), so nothing is written and nothing waits for
// the listing.
#pragma once

#include <string>

#include "common/common.h"
#include "search/search_counts.h"

namespace loadsplit {

// The summary, CP866, of the listing `size` counted for w[1..n]: the least
// difference, the solutions ("не меньше" where the count stopped early),
// the 2^n subsets examined, and the first and second parts of the division
// the count found, with their masses, where it found one.
std::string summaryText(const ListingSize& size, const FixedMass* w, int n);

}  // namespace loadsplit
