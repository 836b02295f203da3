// A batch is put in the order of examination whatever the order its
// solutions came in: small batches by one sort, large ones by buckets
// sorted on every core, which must agree with one sort to the solution. A
// packed solution gives back what it packed and sorts as the full form does.

#include "search/solution_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <random>
#include <vector>

#include "common/load_ranges.h"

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

struct PackedShape {
  const char* name;
  int n;
  int halfCap;  // as splitIntoRanges takes it
  std::size_t count;
};

constexpr PackedShape kPackedShapes[] = {
    {"a few of 13 loads, one sort", 13, 3, 300},
    {"30 loads, no outer ones", 30, 22, 20000},
    {"52 loads, in buckets", 52, 22, 100000},
    {"the most loads packed", kMostPackedLoads, 22, 60000},
};

struct DrawnSolution {
  RangeMasks masks;
  int size;
  int target;
};

std::vector<DrawnSolution> drawMasks(const PackedShape& shape, const LoadRanges& ranges,
                                     std::mt19937_64& random) {
  auto draw = [&](const LoadRange& range) -> std::uint64_t {
    return range.count == 0 ? 0 : random() >> (64 - range.count);
  };
  std::vector<DrawnSolution> drawn;
  for (std::size_t i = 0; i < shape.count; ++i) {
    DrawnSolution one{{draw(ranges.outer), draw(ranges.firstHalf), draw(ranges.secondHalf)},
                      0,
                      static_cast<int>(random() & 1)};
    one.size = std::popcount(one.masks.outer) + std::popcount(one.masks.firstHalf) +
               std::popcount(one.masks.secondHalf);
    drawn.push_back(one);
  }
  return drawn;
}

TEST(PackedSubset, GivesBackItsMasksAndTarget) {
  std::mt19937_64 random(19);
  for (const PackedShape& shape : kPackedShapes) {
    SCOPED_TRACE(shape.name);
    const LoadRanges ranges = splitIntoRanges(shape.n, shape.halfCap);
    for (const DrawnSolution& one : drawMasks(shape, ranges, random)) {
      const PackedSubset packed = packedOf(one.masks, ranges, one.size, one.target);
      const RangeMasks back = masksOf(packed, ranges);
      ASSERT_EQ(back.outer, one.masks.outer);
      ASSERT_EQ(back.firstHalf, one.masks.firstHalf);
      ASSERT_EQ(back.secondHalf, one.masks.secondHalf);
      ASSERT_EQ(targetOf(packed), one.target);
    }
  }
}

TEST(PackedSubset, IsPutInTheOrderTheFullFormIsPutIn) {
  std::mt19937_64 random(23);
  for (const PackedShape& shape : kPackedShapes) {
    SCOPED_TRACE(shape.name);
    const LoadRanges ranges = splitIntoRanges(shape.n, shape.halfCap);
    std::vector<FoundSubset> full;
    std::vector<PackedSubset> packed;
    for (const DrawnSolution& one : drawMasks(shape, ranges, random)) {
      full.push_back(foundOf(one.masks, ranges, one.size, one.target));
      packed.push_back(packedOf(one.masks, ranges, one.size, one.target));
    }
    std::stable_sort(full.begin(), full.end(), examinedBefore);
    sortByExamination(packed);
    ASSERT_EQ(packed.size(), full.size());
    for (std::size_t i = 0; i < full.size(); ++i) {
      const RangeMasks want = masksOf(full[i], ranges), got = masksOf(packed[i], ranges);
      ASSERT_TRUE(want.outer == got.outer && want.firstHalf == got.firstHalf &&
                  want.secondHalf == got.secondHalf)
          << "at " << i;
    }
  }
}

}  // namespace
}  // namespace loadsplit
