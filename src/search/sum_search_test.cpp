// The search by sums is held to the enumeration on small random sets of every
// kind, with its blocks of loads and its batches of solutions made small so
// that every path of the walk and of the listing is taken; on many loads, to
// what can be worked out by hand.

#include "search/sum_search.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "search_cases.h"
#include "temp_dir.h"

namespace loadsplit {

using namespace testing;  // the test folders and files

namespace {

// The system's own file system, for the helpers here; a test's fixture has its own.
SystemFileSystem files;

using SumSearchTest = TempDirTest;

struct Shape {
  int blockLoads;              // 0: as memory chooses
  std::size_t batchSolutions;  // 0: the default
};

constexpr Shape kShapes[] = {{0, 0}, {3, 0}, {1, 2}, {8, 5}};

void expectSameAsEnumeration(const std::vector<FixedMass>& w, const Shape& shape) {
  const int n = static_cast<int>(w.size()) - 1;
  SumSearch search(w.data(), n, SumSearchBounds{shape.blockLoads, shape.batchSolutions});
  std::int64_t total = 0;
  for (int i = 1; i <= n; ++i) total += w[i];
  if (total > 0 && total % 2 != 0) {
    EXPECT_FALSE(search.prepare(~std::uint64_t{0}, noProgress()))
        << "an odd total is left to another search";
    return;
  }
  ASSERT_TRUE(search.prepare(~std::uint64_t{0}, noProgress()));
  const ListingSize predicted = search.listingSize();
  std::string written;
  const SearchCounts counts = writeListing(files, search, written);
  const EnumeratedListing expected = enumerateListing(w);
  EXPECT_EQ(counts.viewed, expected.counts.viewed);
  EXPECT_EQ(counts.solutions, expected.counts.solutions);
  EXPECT_TRUE(written == expected.scratch) << whereTheyDiffer(expected.scratch, written);
  EXPECT_TRUE(predicted.known && predicted.complete);
  EXPECT_EQ(predicted.solutions, expected.counts.solutions);
  EXPECT_EQ(predicted.bytes, expected.scratch.size());
}

TEST_F(SumSearchTest, WritesWhatTheEnumerationWritesOnRandomInstances) {
  std::mt19937 random(1917);
  for (const LoadsKindRange& kind : kLoadsKinds) {
    for (int n = 0; n <= kind.maxLoads; ++n) {
      const int repeats = n <= 10 ? 6 : 2;
      for (int r = 0; r < repeats; ++r) {
        const std::vector<FixedMass> w = makeLoads(kind.kind, n, random);
        const Shape& shape = kShapes[static_cast<std::size_t>(r + n) % std::size(kShapes)];
        SCOPED_TRACE(std::string(kind.name) + ", n = " + std::to_string(n) + ", blocks of " +
                     std::to_string(shape.blockLoads) + ", batches of " +
                     std::to_string(shape.batchSolutions) + ", " + describeLoads(w));
        expectSameAsEnumeration(w, shape);
        if (HasFailure()) return;  // one instance tells enough
      }
    }
  }
}

TEST_F(SumSearchTest, WritesWhatTheEnumerationWritesOnEdgeCases) {
  for (const EdgeLoads& c : edgeCaseLoads()) {
    for (const Shape& shape : kShapes) {
      SCOPED_TRACE(std::string(c.name) + ", blocks of " + std::to_string(shape.blockLoads) +
                   ", batches of " + std::to_string(shape.batchSolutions));
      expectSameAsEnumeration(c.w, shape);
    }
  }
}

// Masses whose sums fill a range no table holds are left to another search,
// at once.
TEST_F(SumSearchTest, DeclinesSetsWhoseSumsNoTableHolds) {
  std::mt19937 random(5);
  std::vector<FixedMass> w(61, 0);
  for (int i = 1; i <= 60; ++i)
    w[i] = std::uniform_int_distribution<FixedMass>(100000000, 2140000000)(random) / 10 * 10;
  SumSearch search(w.data(), 60);
  EXPECT_FALSE(search.prepare(~std::uint64_t{0}, noProgress()));
}

// One heavy load and 99 light ones: the heavy one against all the others, two
// blocks, whatever the light masses are.
TEST_F(SumSearchTest, OneHeavyLoadAmongManyGivesTwoBlocks) {
  std::mt19937 random(8);
  for (int n : {45, 64, 100}) {
    SCOPED_TRACE(n);
    std::vector<FixedMass> w(static_cast<std::size_t>(n) + 1, 0);
    w[1] = 9000000;
    std::int64_t light = 0;
    for (int i = 2; i <= n; ++i) {
      w[i] = std::uniform_int_distribution<FixedMass>(1, 5000)(random) * 10;
      light += w[i];
    }
    SumSearch search(w.data(), n);
    ASSERT_TRUE(search.prepare(~std::uint64_t{0}, noProgress()));
    EXPECT_EQ(search.listingSize().least, (9000000 - light) / 2);
    EXPECT_TRUE(search.listingSize().complete);
    EXPECT_EQ(search.listingSize().solutions, 2u);
    // Either side of the one division.
    std::vector<int> others(static_cast<std::size_t>(n) - 1);
    std::iota(others.begin(), others.end(), 2);
    EXPECT_TRUE(search.listingSize().example == std::vector<int>{1} ||
                search.listingSize().example == others);
  }
}

// Every subset is examined, so V is 2^n, exact where no counter holds it.
TEST(ViewedText, IsTwoToTheNAtAnyNumberOfLoads) {
  const struct {
    int n;
    std::uint64_t viewed;
    const char* text;
  } cases[] = {{0, 1, "1"},
               {4, 16, "16"},
               {63, std::uint64_t{1} << 63, "9223372036854775808"},
               {64, ~std::uint64_t{0}, "18446744073709551616"},
               {100, ~std::uint64_t{0}, "1267650600228229401496703205376"}};
  for (const auto& c : cases) {
    EXPECT_EQ(viewedText(c.viewed, c.n), c.text) << c.n;
    EXPECT_EQ(c.viewed, viewedAfter(c.n)) << c.n;
  }
}

// Listings past any disk are counted at once, exactly, past 64 bits too,
// with an optimal division to show.
TEST_F(SumSearchTest, HugeListingsAreCountedAtOnceWithAnOptimalExample) {
  const struct {
    const char* name;
    std::vector<FixedMass> w;
    const char* solutions;
  } cases[] = {
      // 100 choose 50.
      {"100 equal loads", std::vector<FixedMass>(101, 70000), "100891344545564193334812497256"},
      {"masses 1..100 kg",
       [] {
         std::vector<FixedMass> w(101, 0);
         std::iota(w.begin() + 1, w.end(), 1);
         for (FixedMass& m : w) m *= 10000;
         return w;
       }(),
       "1731024005948725016633786324"},
      // 40 choose 20.
      {"40 equal loads", std::vector<FixedMass>(41, 70000), "137846528820"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<FixedMass> w = c.w;
    w[0] = 0;
    const int n = static_cast<int>(w.size()) - 1;
    SumSearch search(w.data(), n);
    ASSERT_TRUE(search.prepare(~std::uint64_t{0}, noProgress()));
    EXPECT_EQ(search.listingSize().least, 0);
    EXPECT_TRUE(search.listingSize().complete);
    EXPECT_EQ(decimalText(search.listingSize().solutions), c.solutions);
    std::int64_t sum = 0, total = 0;
    for (int load : search.listingSize().example) sum += w[static_cast<std::size_t>(load)];
    for (int i = 1; i <= n; ++i) total += w[i];
    EXPECT_EQ(2 * sum, total);
  }
}

}  // namespace

}  // namespace loadsplit
