// The walk by branching gives up where its bounds say, and only there: the
// searches fall back on their walks over the outer subsets then, which the
// meet in the middle's tests check against the enumeration.

#include "search/branching.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace loadsplit {
namespace {

TEST(Branching, GivesUpPastItsBoundsAndNotBefore) {
  // 20 equal loads: C(20, 10) = 184756 subsets of 10 at the half.
  const std::vector<FixedMass> equal(21, 10000);
  // One load as heavy as the 19 others: two subsets, the load or the others.
  std::vector<FixedMass> oneHeavy(21, 10000);
  oneHeavy[0] = 0;
  oneHeavy[7] = 19 * 10000;
  const struct {
    const char* name;
    const std::vector<FixedMass>& w;
    std::uint64_t mostSolutions, mostSteps;
    bool whole;
    std::uint64_t subsets;
  } cases[] = {
      {"equal loads within the bounds", equal, 184756, 31, true, 184756},
      {"equal loads, one solution too many", equal, 184755, 31, false, 0},
      {"equal loads, too few branches", equal, 184756, 30, false, 0},
      {"one heavy load in a few branches", oneHeavy, 2, 9, true, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<FixedMass> w = c.w;
    w[0] = 0;
    std::int64_t total = 0;
    for (const FixedMass mass : w) total += mass;
    const TargetSums targets = targetsAt(total / 2, 0);
    std::uint64_t taken = 0;
    BranchedSolutions found;
    const bool whole = branchForSolutions(
        w.data(), 20, targets, c.mostSolutions, c.mostSteps,
        [&](const FoundSubset& solution) {
          ++taken;
          EXPECT_EQ(targetOf(solution), 0);
        },
        found);
    EXPECT_EQ(whole, c.whole);
    if (!c.whole) continue;
    EXPECT_EQ(found.subsets[0], c.subsets);
    EXPECT_EQ(taken, c.subsets);
    EXPECT_EQ(found.subsets[1], 0u);
  }
}

}  // namespace
}  // namespace loadsplit
