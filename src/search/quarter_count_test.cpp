// The count by four tables held to the meet in the middle's exact count,
// which is held to the enumeration: on every kind of loads that shapes a
// listing, at sizes from a handful of loads to 50, and, where it stops at a
// bound, never above the whole.

#include "search/quarter_count.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "search/meet_in_the_middle.h"
#include "search_cases.h"

namespace loadsplit {

namespace {

// The meet in the middle's count of w[1..n], exact, and its targets.
struct Exact {
  bool writes = false;
  ListingSize size;
  TargetSums targets;
  BlockSizes sizes;
};

Exact exactCount(const std::vector<FixedMass>& w, int maxHalfLoads = kMaxHalfLoads) {
  const int n = static_cast<int>(w.size()) - 1;
  Exact exact;
  MeetInTheMiddle search(w.data(), n, splitIntoRanges(n, maxHalfLoads));
  search.prepare(~std::uint64_t{0}, noProgress());
  exact.size = search.listingSize();
  exact.targets = search.targets();
  exact.writes = exact.targets.count > 0;
  std::int64_t total = 0;
  for (int i = 1; i <= n; ++i) total += w[static_cast<std::size_t>(i)];
  measureBlocks(w.data(), n, exact.targets.sum, 2 * (total / 2), exact.sizes);
  return exact;
}

void expectSameCount(const std::vector<FixedMass>& w, int maxHalfLoads = kMaxHalfLoads) {
  const Exact exact = exactCount(w, maxHalfLoads);
  if (!exact.writes) return;  // nothing to count: no loads, or a negative total
  QuarterCount count;
  countByQuarters(w.data(), static_cast<int>(w.size()) - 1, exact.targets, exact.sizes,
                  ~std::uint64_t{0}, noProgress(), count);
  EXPECT_TRUE(count.complete);
  EXPECT_EQ(count.subsets[0] + count.subsets[1], exact.size.solutions);
  EXPECT_EQ(count.bytes, exact.size.bytes);
}

TEST(QuarterCount, CountsWhatTheMeetInTheMiddleCounts) {
  std::mt19937 random(26);
  for (const LoadsKindRange& kind : kLoadsKinds) {
    for (int n : {1, 2, 3, 4, 5, 7, 9, 12, 16, kind.maxLoads}) {
      if (n > kind.maxLoads) continue;
      for (int round = 0; round < 3; ++round) {
        const std::vector<FixedMass> w = makeLoads(kind.kind, n, random);
        SCOPED_TRACE(std::string(kind.name) + ", " + describeLoads(w));
        expectSameCount(w);
      }
    }
  }
  for (const EdgeLoads& edge : edgeCaseLoads()) {
    SCOPED_TRACE(edge.name);
    expectSameCount(edge.w);
  }
}

TEST(QuarterCount, CountsLargeSetsExactly) {
  std::mt19937 random(52);
  const struct {
    const char* name;
    std::vector<FixedMass> w;
    int maxHalfLoads;
  } cases[] = {
      // Outer loads on the meet in the middle's side, none on this one.
      {"40 loads of three decimals", makeLoads(LoadsKind::kThreeDecimals, 40, random), 14},
      {"32 loads of few values", makeLoads(LoadsKind::kFewValues, 32, random), 12},
      {"30 mixed signs", makeLoads(LoadsKind::kMixedSigns, 30, random), 10},
      // Heavy distinct masses, 10 to 214 t in whole grams: 64 outer subsets
      // walked one by one against one count by quarters.
      {"50 heavy distinct loads", rangeLoads(1, 50, random, 100000000, 2140000000), kMaxHalfLoads},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<FixedMass> w = c.w;
    w[0] = 0;
    expectSameCount(w, c.maxHalfLoads);
  }
}

TEST(QuarterCount, StopsPastTheBoundWithAPartOfTheWhole) {
  std::mt19937 random(7);
  std::vector<FixedMass> w = rangeLoads(1, 44, random, 100000000, 2140000000);
  w[0] = 0;
  const Exact exact = exactCount(w);
  ASSERT_TRUE(exact.size.complete);
  ASSERT_GT(exact.size.solutions, 1000u);
  const std::uint64_t bytes = cappedTo64(exact.size.bytes);
  for (const std::uint64_t bound : {std::uint64_t{0}, bytes / 100, bytes / 2, bytes - 1, bytes}) {
    SCOPED_TRACE("bound " + std::to_string(bound));
    QuarterCount count;
    // Counted whole up to 60 loads; this one is let stop.
    countByQuarters(w.data(), 44, exact.targets, exact.sizes, bound, noProgress(), count, 0);
    const std::uint64_t solutions = count.subsets[0] + count.subsets[1];
    EXPECT_LE(solutions, exact.size.solutions);
    EXPECT_LE(count.bytes, exact.size.bytes);
    if (bound < bytes) {
      EXPECT_GT(count.bytes, bound) << "stopped before it passed the bound";
    } else {
      EXPECT_TRUE(count.complete);
    }
    if (bound < bytes / 4) {
      EXPECT_FALSE(count.complete) << "went on far past the bound";
    }
  }
}

}  // namespace

}  // namespace loadsplit
