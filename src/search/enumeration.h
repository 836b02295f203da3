// The reference search: every subset in turn, exactly in the order of
// examination, keeping the running total by differences, so that faster
// searches can be compared with it byte for byte. It takes 2^n steps.
#pragma once

#include "search/search_counts.h"

namespace loadsplit {

// Examines the subsets of w[1..n] one by one and writes the blocks of every
// subset at least as near to the half as the best so far to `files`,
// emptying them at every strict improvement.
SearchCounts enumeratePartitions(const FixedMass* w, int n, const ListingFiles& files);

}  // namespace loadsplit
