// The subset tables held to their definition: every subset of a range, in
// the order of sum, then size, then mask descending, built on one thread or on
// several.

#include "search/subset_table.h"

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

struct Entry {
  std::int64_t sum;
  int size;
  std::uint32_t mask;
};

// Every subset of w[range], sorted as a table is: by sum, size, then mask descending.
std::vector<Entry> sortedSubsets(const std::vector<FixedMass>& w, const LoadRange& range) {
  std::vector<Entry> entries;
  for (std::uint32_t mask = 0; mask < (std::uint32_t{1} << range.count); ++mask) {
    Entry e{0, std::popcount(mask), mask};
    for (int i = 0; i < range.count; ++i) {
      if ((mask >> (range.count - 1 - i)) & 1)
        e.sum += w[static_cast<std::size_t>(range.first + i)];
    }
    entries.push_back(e);
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return std::tie(a.sum, a.size, b.mask) < std::tie(b.sum, b.size, a.mask);
  });
  return entries;
}

TEST(SubsetTable, ListsEverySubsetInTableOrder) {
  const struct {
    const char* name;
    int first, count;
    FixedMass least, most;
  } cases[] = {
      {"no loads", 1, 0, 10, 100},
      {"one load", 3, 1, 10, 100},
      {"few values: ties of sum and size", 1, 12, 10, 30},
      {"mixed signs", 2, 14, -50000, 50000},
      {"the extremes of a FixedMass", 1, 16, -kMost, kMost},
      // From 17 loads on the last loads are merged on several threads.
      {"distinct heavy masses, parallel", 5, 17, 100000000, 2000000000},
      {"few values, parallel: ties across the merged copies", 1, 18, 10, 40},
      {"mixed signs, parallel", 3, 19, -20000000, 20000000},
      {"the extremes, parallel", 1, 20, -kMost, kMost},
      {"zero masses, parallel", 1, 17, 0, 10},
      // From 19 loads on the list the copies come from is itself merged so.
      {"distinct heavy masses, merged twice over", 2, 21, 100000000, 2000000000},
      {"mixed signs, merged twice over", 1, 21, -2000000000, 2000000000},
  };
  std::mt19937 random(4711);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<FixedMass> w = rangeLoads(c.first, c.count, random, c.least, c.most);
    const LoadRange range{c.first, c.count};
    SubsetTable table;
    listSubsets(w.data(), range, table);
    addSizeTotals(table);
    const std::vector<Entry> expected = sortedSubsets(w, range);
    ASSERT_EQ(subsetCount(table), expected.size());
    ASSERT_EQ(table.sizesBefore.size(), expected.size() + 1);
    std::uint32_t loads = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      ASSERT_EQ(sumAt(table, i), expected[i].sum) << "at " << i;
      ASSERT_EQ(sizeAt(table, i), expected[i].size) << "at " << i;
      ASSERT_EQ(maskAt(table, i), expected[i].mask) << "at " << i;
      ASSERT_EQ(table.sizesBefore[i], loads) << "at " << i;
      loads += static_cast<std::uint32_t>(expected[i].size);
      if (expected[i].mask == 0) {
        EXPECT_EQ(table.emptyAt, i);
      }
    }
    EXPECT_EQ(table.sizesBefore.back(), loads);
  }
}

}  // namespace

}  // namespace loadsplit
