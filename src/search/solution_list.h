// Solutions gathered in any order and put in the order of examination: by
// size, then by load numbers (a subset before another when, at the first
// load where they differ, it holds that load). A search that finds its
// solutions out of that order keeps them here, a batch at a time, in 16
// bytes each or, where the loads are few enough, packed in 8, and writes
// each batch through a listing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/load_ranges.h"
#include "listing/listing_sink.h"

namespace loadsplit {

// The most solutions a batch holds: 64 MB of them.
inline constexpr std::size_t kMostBatchSolutions = std::size_t{1} << 22;

// One solution: load j (1..100) is bit 128 - j of (high, low), so load 1 is
// the top bit; the low byte holds the size and, in its top bit, the target.
struct FoundSubset {
  std::uint64_t high = 0;
  std::uint64_t low = 0;
};

inline int sizeOf(const FoundSubset& found) { return static_cast<int>(found.low & 0x7F); }
inline int targetOf(const FoundSubset& found) { return static_cast<int>((found.low >> 7) & 1); }

// Adds load j (1..100) to `found`; sizes and targets are set apart.
inline void addLoad(FoundSubset& found, int load) {
  if (load <= 64) {
    found.high |= std::uint64_t{1} << (64 - load);
  } else {
    found.low |= std::uint64_t{1} << (128 - load);
  }
}

inline bool holdsLoad(const FoundSubset& found, int load) {
  return load <= 64 ? (found.high >> (64 - load)) & 1 : (found.low >> (128 - load)) & 1;
}

// The load numbers of `found`, ascending, out of loads 1..n.
std::vector<int> loadsOf(const FoundSubset& found, int n);

// Sets the size (0..100) and the target (0 or 1) of `found`.
inline void setSizeAndTarget(FoundSubset& found, int size, int target) {
  found.low = (found.low & ~std::uint64_t{0xFF}) | static_cast<std::uint64_t>(size) |
              (static_cast<std::uint64_t>(target) << 7);
}

// True when the enumeration examines a before b.
inline bool examinedBefore(const FoundSubset& a, const FoundSubset& b) {
  if (sizeOf(a) != sizeOf(b)) return sizeOf(a) < sizeOf(b);
  if (a.high != b.high) return a.high > b.high;
  return (a.low >> 8) > (b.low >> 8);
}

// The solution made of the masks of `ranges` (as RangeMasks holds them).
FoundSubset foundOf(const RangeMasks& masks, const LoadRanges& ranges, int size, int target);

// The masks of `ranges` that make up `found`.
RangeMasks masksOf(const FoundSubset& found, const LoadRanges& ranges);

// Up to this many loads a solution also fits one word, PackedSubset.
inline constexpr int kMostPackedLoads = 57;

// One solution of at most kMostPackedLoads loads, whose word ascends in the
// order of examination: the size in the top six bits, then loads 1..n
// complemented (load 1 the highest), then the target in bit 0. Half the
// memory of a FoundSubset, and sorted as plain numbers.
struct PackedSubset {
  std::uint64_t key = 0;
};

inline int targetOf(const PackedSubset& found) { return static_cast<int>(found.key & 1); }

// True when the enumeration examines a before b.
inline bool packedBefore(const PackedSubset& a, const PackedSubset& b) { return a.key < b.key; }

// The packed solution made of the masks of `ranges`, whose loads (1..n with
// n at most kMostPackedLoads) end with the second half.
PackedSubset packedOf(const RangeMasks& masks, const LoadRanges& ranges, int size, int target);

// The masks of `ranges` that make up `found`.
RangeMasks masksOf(const PackedSubset& found, const LoadRanges& ranges);

// The solution made of `masks`, in either form, for code written for both.
inline void makeSolution(FoundSubset& into, const RangeMasks& masks, const LoadRanges& ranges,
                         int size, int target) {
  into = foundOf(masks, ranges, size, target);
}
inline void makeSolution(PackedSubset& into, const RangeMasks& masks, const LoadRanges& ranges,
                         int size, int target) {
  into = packedOf(masks, ranges, size, target);
}

// Puts `found` in the order of examination, in place, on every core.
void sortByExamination(std::vector<FoundSubset>& found);
void sortByExamination(std::vector<PackedSubset>& found);

// Hands `found`, in the order of examination, to `sink`, numbered from
// `number` + 1 on; returns the last number given. Stops early once the sink
// has failed.
std::uint64_t listSolutions(ListingSink& sink, const std::vector<FoundSubset>& found,
                            const LoadRanges& ranges, std::uint64_t number);
std::uint64_t listSolutions(ListingSink& sink, const std::vector<PackedSubset>& found,
                            const LoadRanges& ranges, std::uint64_t number);

// The solutions of one batch: the first `most` (at least 1) found after
// `after`, when `hasAfter`, in the order of examination.
struct SolutionBatch {
  std::size_t most = 1;
  bool hasAfter = false;
  FoundSubset after;
  std::vector<FoundSubset> found;
  bool cut = false;   // some solution after the batch's last was left out
  FoundSubset cutAt;  // then every solution from cutAt on is left out
};

// Starts a batch of at most `most` solutions after the last of `previous`
// (none when previous is null).
void startBatch(SolutionBatch& batch, std::size_t most, const SolutionBatch* previous);

// Takes `found` into the batch unless it falls outside it.
void addToBatch(SolutionBatch& batch, const FoundSubset& found);

// Puts the batch in order and drops what lies past its first `most`. True
// when it holds every solution after `after` (none are left for a next one).
bool finishBatch(SolutionBatch& batch);

// Hands the batch's solutions to `sink`, numbered from `number` + 1 on;
// returns the last number given. Stops early once the sink has failed.
std::uint64_t listBatch(ListingSink& sink, const SolutionBatch& batch, const LoadRanges& ranges,
                        std::uint64_t number);

}  // namespace loadsplit
