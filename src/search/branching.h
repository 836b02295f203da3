// The solutions found by branching on the loads, heaviest first, with the
// lightest few listed as one sorted table: a branch ends as soon as the sum
// still wanted lies outside what the loads left can add up to. Where one load
// or a few decide the parts (a load as heavy as the others together, heavy
// loads with a few light ones to balance them), the solutions are had in a
// walk about as long as the loads; elsewhere the walk passes its step bound
// at once and says so.
#pragma once

#include <cstdint>
#include <functional>

#include "common/common.h"
#include "search/partner_walks.h"
#include "search/solution_list.h"

namespace loadsplit {

// What a walk by branching found: the subsets at each target and their loads.
struct BranchedSolutions {
  std::uint64_t subsets[2] = {0, 0};
  std::uint64_t loads[2] = {0, 0};
};

// Hands `take` every non-empty subset of w[1..n] (n <= kMaxLoads) whose sum
// is targets.sum[t] for some t < targets.count, each with its size and its
// target t set, in no particular order, and fills `found` with their number
// and loads. Gives up, returning false, once more than `mostSolutions`
// subsets or more than `mostSteps` branches of the walk would be needed; what
// was handed to `take` by then is to be thrown away. Takes a few megabytes.
bool branchForSolutions(const FixedMass* w, int n, const TargetSums& targets,
                        std::uint64_t mostSolutions, std::uint64_t mostSteps,
                        const std::function<void(const FoundSubset&)>& take,
                        BranchedSolutions& found);

}  // namespace loadsplit
