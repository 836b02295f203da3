// A batch is put in the order of examination whatever the order its
// solutions came in: small batches by one sort, large ones by buckets
// sorted on every core, which must agree with one sort to the solution.

#include "search/solution_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace loadsplit {
namespace {

struct Shuffled {
  const char* name;
  std::size_t count;
  int loads;         // loads drawn from 1..loads
  int heldLoads;     // at most this many loads a solution
  bool sharedStart;  // every solution holds loads 1 to 8: one first digit
};

constexpr Shuffled kShuffled[] = {
    {"a few, one sort", 200, 30, 15, false},
    {"many of 46 loads", 150000, 46, 46, false},
    {"many of 100 loads", 100000, 100, 100, false},
    {"many sharing their first loads", 60000, 60, 30, true},
    {"many of few loads, with repeats", 80000, 12, 4, false},
};

std::vector<FoundSubset> drawSolutions(const Shuffled& shape, std::mt19937& random) {
  std::vector<FoundSubset> found;
  std::uniform_int_distribution<int> load(1, shape.loads);
  std::uniform_int_distribution<int> held(1, shape.heldLoads);
  for (std::size_t i = 0; i < shape.count; ++i) {
    FoundSubset one;
    int size = 0;
    if (shape.sharedStart) {
      for (int j = 1; j <= 8; ++j) addLoad(one, j);
    }
    for (int k = held(random); k > 0; --k) addLoad(one, load(random));
    for (int j = 1; j <= 100; ++j) size += holdsLoad(one, j) ? 1 : 0;
    setSizeAndTarget(one, size, static_cast<int>(i & 1));
    found.push_back(one);
  }
  return found;
}

TEST(SolutionBatch, IsPutInTheOrderOfExaminationAsOneSortWould) {
  std::mt19937 random(7);
  for (const Shuffled& shape : kShuffled) {
    SCOPED_TRACE(shape.name);
    SolutionBatch batch;
    startBatch(batch, shape.count, nullptr);
    batch.found = drawSolutions(shape, random);
    std::vector<FoundSubset> expected = batch.found;
    std::stable_sort(expected.begin(), expected.end(), examinedBefore);

    EXPECT_TRUE(finishBatch(batch));
    ASSERT_EQ(batch.found.size(), expected.size());
    // Solutions that differ only in their target are equal in the order,
    // so only what the order tells is compared.
    for (std::size_t i = 0; i < expected.size(); ++i) {
      ASSERT_FALSE(examinedBefore(batch.found[i], expected[i]) ||
                   examinedBefore(expected[i], batch.found[i]))
          << "at " << i;
    }
  }
}

TEST(SolutionBatch, KeepsItsFirstSolutionsAndTellsWhereItWasCut) {
  std::mt19937 random(11);
  const Shuffled shape{"cut", 50000, 40, 20, false};
  SolutionBatch batch;
  startBatch(batch, 1000, nullptr);
  batch.found = drawSolutions(shape, random);
  std::vector<FoundSubset> expected = batch.found;
  std::sort(expected.begin(), expected.end(), examinedBefore);

  EXPECT_FALSE(finishBatch(batch));
  ASSERT_EQ(batch.found.size(), 1000u);
  EXPECT_FALSE(examinedBefore(batch.found.back(), expected[999]) ||
               examinedBefore(expected[999], batch.found.back()));
  EXPECT_FALSE(examinedBefore(batch.cutAt, expected[1000]) ||
               examinedBefore(expected[1000], batch.cutAt));
}

}  // namespace
}  // namespace loadsplit
