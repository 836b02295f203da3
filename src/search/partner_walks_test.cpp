// The partners gathered with an outer subset held to a plain search of the
// second half, part by part and within their room; the walks at the ends of
// the sums, and the narrowing of a slice to one size.

#include "search/partner_walks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "search_cases.h"
namespace loadsplit {

namespace {

// Halves of 16 loads, walked in two parts: the first half's masses are
// coarse and the second's fine (steps of least..most times 10000 and 10), so
// that each whole sum has many subsets, long slices among them, yet few
// enough to list.
void listCoarseAndFineHalves(std::mt19937& random, FixedMass least, FixedMass most,
                             SubsetTable& first, SubsetTable& second) {
  std::uniform_int_distribution<FixedMass> step(least, most);
  std::vector<FixedMass> w(33, 0);
  for (int i = 1; i <= 32; ++i)
    w[static_cast<std::size_t>(i)] = step(random) * (i <= 16 ? 10000 : 10);
  listSubsets(w.data(), LoadRange{1, 16}, first);
  listSubsets(w.data(), LoadRange{17, 16}, second);
}

// The partners of one outer subset (mask, sum, loads), gathered alone.
void gatherAlone(const SubsetTable& first, const SubsetTable& second, std::uint64_t mask,
                 std::int64_t sum, int size, const TargetSums& targets, std::uint64_t room,
                 GatheredPartners& gathered) {
  const OuterSubset outer{mask, sum, size};
  gatherGroupPartners(first, second, &outer, 1, targets, room, &gathered);
}

// One whole subset made of a first-half and a second-half subset.
using Pair = std::tuple<std::uint32_t, std::uint32_t, int>;  // masks and target

TEST(PartnerWalks, GatheredPartnersAreThoseAPlainSearchFinds) {
  const struct {
    const char* name;
    FixedMass least, most;  // in steps of 10 in the second half, of 10000 in the first
    std::uint64_t outerMask;
    std::int64_t outer;
    int outerSize;
  } cases[] = {
      {"positive masses", 1, 60, 0, 0, 0},
      {"positive masses with an outer subset", 1, 60, 5, 70, 2},
      {"mixed signs", -30, 30, 0, 0, 0},
      {"mixed signs with an outer subset", -30, 30, 1, -30, 1},
  };
  std::mt19937 random(99);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SubsetTable first, second;
    listCoarseAndFineHalves(random, c.least, c.most, first, second);
    addSizeTotals(second);
    // Two sums near the middle of what the subsets reach.
    const std::int64_t near =
        c.outer + sumAt(first, subsetCount(first) / 2) + sumAt(second, subsetCount(second) / 2);
    const TargetSums targets{{near - 10, near + 10}, 2};

    // The plain search: every first-half subset against the slice of each target.
    std::set<Pair> expected;
    std::uint64_t subsets[2] = {0, 0}, loads[2] = {0, 0};
    std::uint32_t exampleMask = 0;
    bool found = false;
    std::vector<std::int64_t> secondSums(subsetCount(second));
    for (std::size_t j = 0; j < secondSums.size(); ++j) secondSums[j] = sumAt(second, j);
    for (std::size_t i = 0; i < subsetCount(first); ++i) {
      for (int t = 0; t < 2; ++t) {
        const std::int64_t want = targets.sum[t] - c.outer - sumAt(first, i);
        const auto [from, to] = std::equal_range(secondSums.begin(), secondSums.end(), want);
        for (auto at = from; at != to; ++at) {
          const std::size_t j = static_cast<std::size_t>(at - secondSums.begin());
          if (c.outerMask == 0 && maskAt(first, i) == 0 && maskAt(second, j) == 0) continue;
          expected.insert(Pair{maskAt(first, i), maskAt(second, j), t});
          ++subsets[t];
          loads[t] +=
              static_cast<std::uint64_t>(c.outerSize + sizeAt(first, i) + sizeAt(second, j));
          if (!found || maskAt(first, i) > exampleMask) exampleMask = maskAt(first, i);
          found = true;
        }
      }
    }
    ASSERT_GT(expected.size(), 1000u);  // the case tells something
    ASSERT_LT(expected.size(), 1000000u);

    // The slices' loads come from the size totals or, without them, one by one.
    for (const bool totals : {true, false}) {
      SCOPED_TRACE(totals ? "with size totals" : "without size totals");
      if (!totals) second.sizesBefore.clear();
      for (const std::uint64_t room : {std::uint64_t{expected.size()}, std::uint64_t{1} << 40,
                                       std::uint64_t{expected.size() - 1}}) {
        SCOPED_TRACE("room " + std::to_string(room));
        GatheredPartners gathered;
        gatherAlone(first, second, c.outerMask, c.outer, c.outerSize, targets, room, gathered);
        for (int t = 0; t < 2; ++t) {
          EXPECT_EQ(gathered.subsets[t], subsets[t]);
          EXPECT_EQ(gathered.loads[t], loads[t]);
        }
        ASSERT_TRUE(gathered.found);
        EXPECT_EQ(gathered.example.firstHalf, exampleMask);
        EXPECT_EQ(gathered.example.outer, c.outerMask);
        EXPECT_EQ(gathered.complete, room >= expected.size());
        if (!gathered.complete) continue;
        std::set<Pair> actual;
        std::size_t count = 0;
        for (const PartnerSlice& slice : gathered.slices) {
          for (std::uint32_t at = slice.at; at < slice.stop; ++at, ++count)
            actual.insert(Pair{maskAt(first, slice.first), maskAt(second, at), slice.target});
        }
        EXPECT_EQ(count, expected.size());  // no subset twice
        EXPECT_TRUE(actual == expected);
      }
    }
  }
}

using SliceSet = std::set<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, int>>;

SliceSet slicesOf(const GatheredPartners& gathered) {
  SliceSet slices;
  for (const PartnerSlice& slice : gathered.slices)
    slices.insert({slice.first, slice.at, slice.stop, slice.target});
  return slices;
}

// Outer subsets walked as a group find, each, what it finds walked alone; the
// room is the whole group's.
TEST(PartnerWalks, AGroupOfOuterSubsetsGathersWhatEachGathersAlone) {
  std::mt19937 random(17);
  SubsetTable first, second;
  listCoarseAndFineHalves(random, 1, 60, first, second);
  const std::int64_t middle =
      sumAt(first, subsetCount(first) / 2) + sumAt(second, subsetCount(second) / 2);
  // The empty outer subset first, whose empty whole subset is left out; the
  // others move the sums by different steps.
  const OuterSubset outers[kMostGroupedOuters] = {{0, 0, 0}, {1, 70, 1}, {6, -40, 2}, {7, 30, 3}};
  for (const TargetSums& targets :
       {TargetSums{{middle - 10, middle + 10}, 2}, TargetSums{{middle, 0}, 1}}) {
    SCOPED_TRACE(targets.count == 2 ? "two targets" : "one target");
    for (int count = 1; count <= kMostGroupedOuters; ++count) {
      SCOPED_TRACE(::testing::Message() << count << " outer subsets");
      GatheredPartners alone[kMostGroupedOuters];
      std::uint64_t total = 0;
      for (int k = 0; k < count; ++k) {
        gatherAlone(first, second, outers[k].mask, outers[k].sum, outers[k].size, targets,
                    std::uint64_t{1} << 40, alone[k]);
        total += alone[k].subsets[0] + alone[k].subsets[1];
      }
      ASSERT_GT(total, 1000u);
      for (const std::uint64_t room : {std::uint64_t{1} << 40, total, total - 1}) {
        SCOPED_TRACE(::testing::Message() << "room " << room);
        GatheredPartners group[kMostGroupedOuters];
        gatherGroupPartners(first, second, outers, count, targets, room, group);
        for (int k = 0; k < count; ++k) {
          SCOPED_TRACE(::testing::Message() << "outer subset " << k);
          for (int t = 0; t < 2; ++t) {
            EXPECT_EQ(group[k].subsets[t], alone[k].subsets[t]);
            EXPECT_EQ(group[k].loads[t], alone[k].loads[t]);
          }
          EXPECT_EQ(group[k].found, alone[k].found);
          EXPECT_EQ(group[k].example.outer, alone[k].example.outer);
          EXPECT_EQ(group[k].example.firstHalf, alone[k].example.firstHalf);
          EXPECT_EQ(group[k].example.secondHalf, alone[k].example.secondHalf);
          EXPECT_EQ(group[k].complete, room >= total);
          if (group[k].complete) {
            EXPECT_TRUE(slicesOf(group[k]) == slicesOf(alone[k]));
          }
        }
      }
    }
  }
}

// Wanted sums below every key, above what a key can hold, and just past the
// least and the greatest sum meet nothing; the greatest sum itself meets
// exactly the two halves whole.
TEST(PartnerWalks, TargetsAtAndBeyondTheEndsOfTheSums) {
  std::mt19937 random(31);
  std::uniform_int_distribution<FixedMass> mass(1, kMost);
  std::vector<FixedMass> w(35, 0);
  for (int i = 1; i <= 34; ++i)
    w[static_cast<std::size_t>(i)] = mass(random) * (i % 3 == 0 ? -1 : 1);
  SubsetTable first, second;
  listSubsets(w.data(), LoadRange{1, 17}, first);
  listSubsets(w.data(), LoadRange{18, 17}, second);
  const std::int64_t least = sumAt(first, 0) + sumAt(second, 0);
  const std::int64_t most =
      sumAt(first, subsetCount(first) - 1) + sumAt(second, subsetCount(second) - 1);
  const std::int64_t far = std::int64_t{1} << 62;
  const struct {
    const char* name;
    TargetSums targets;
    std::uint64_t subsets;
  } cases[] = {
      {"far below and far above", {{-far, far}, 2}, 0},
      {"just past both ends", {{least - 1, most + 1}, 2}, 0},
      {"one target far above", {{far, 0}, 1}, 0},
      {"the greatest sum", {{most, most + 1}, 2}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GatheredPartners gathered;
    gatherAlone(first, second, 0, 0, 0, c.targets, 100, gathered);
    EXPECT_EQ(gathered.subsets[0] + gathered.subsets[1], c.subsets);
    EXPECT_EQ(gathered.found, c.subsets > 0);
    EXPECT_TRUE(gathered.complete);
    EXPECT_EQ(gathered.slices.size(), c.subsets);
    PartnerCount count;
    countPartners(first, second, 0, 0, 0, c.targets, count);
    EXPECT_EQ(count.subsets[0] + count.subsets[1], c.subsets);
    if (c.subsets == 0) continue;
    EXPECT_EQ(gathered.loads[0], 34u - 11u);  // the loads of positive mass
    EXPECT_EQ(gathered.example.firstHalf, maskAt(first, subsetCount(first) - 1));
  }
}

// A slice narrowed to one size holds exactly its subsets of that size, read
// from the keys or from the size column alike.
TEST(PartnerWalks, NarrowsASliceToOneSize) {
  std::mt19937 random(5);
  // Few values, so that slices are long and hold several sizes.
  const std::vector<FixedMass> w = rangeLoads(1, 14, random, 10, 40);
  SubsetTable table;
  listSubsets(w.data(), LoadRange{1, 14}, table);
  for (const bool column : {false, true}) {
    SCOPED_TRACE(column ? "size column" : "keys");
    if (column) addSizeColumn(table);
    ASSERT_EQ(table.sizes.empty(), !column);
    std::size_t at = 0, checked = 0;
    while (at < subsetCount(table)) {
      std::size_t stop = at;
      while (stop < subsetCount(table) && sumAt(table, stop) == sumAt(table, at)) ++stop;
      for (int size = 0; size <= 15; ++size) {
        std::uint32_t begin = static_cast<std::uint32_t>(at),
                      end = static_cast<std::uint32_t>(stop);
        narrowToSize(table, begin, end, size);
        for (std::size_t i = at; i < stop; ++i) {
          const bool inside = i >= begin && i < end;
          ASSERT_EQ(inside, sizeAt(table, i) == size) << "at " << i << ", size " << size;
        }
        if (begin < end) ++checked;
      }
      at = stop;
    }
    EXPECT_GT(checked, 100u);
  }
}

}  // namespace

}  // namespace loadsplit
