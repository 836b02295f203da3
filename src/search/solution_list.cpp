#include "search/solution_list.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <utility>
#include <vector>

#include "common/parallel.h"

namespace loadsplit {

namespace {

// Below this many solutions one sort on one thread costs less than sharing it out.
constexpr std::size_t kLeastSharedSort = std::size_t{1} << 14;

// The first sorting digit: the size, then the first eight loads held, so
// that digits ascend in the order of examination.
constexpr std::size_t kDigits = std::size_t{101} << 8;

std::size_t digitOf(const FoundSubset& found) {
  return (static_cast<std::size_t>(sizeOf(found)) << 8) |
         (0xFF - static_cast<std::size_t>(found.high >> 56));
}

// The first sorting digit of a packed solution: its size, then its first
// eight loads, complemented as the word holds them.
constexpr std::size_t kPackedDigits = std::size_t{1} << 14;

std::size_t digitOf(const PackedSubset& found) { return found.key >> (64 - 14); }

bool before(const FoundSubset& a, const FoundSubset& b) { return examinedBefore(a, b); }
bool before(const PackedSubset& a, const PackedSubset& b) { return packedBefore(a, b); }

// Sorts `found` in the order of examination: the solutions are moved in place
// into the buckets of their first digit (below `digits`), and the buckets are
// sorted on every core, so the sort takes no memory beside the solutions but
// the buckets' bounds.
template <typename Solution>
void sortInBuckets(std::vector<Solution>& found, std::size_t digits) {
  auto inOrder = [](const Solution& a, const Solution& b) { return before(a, b); };
  if (found.size() < kLeastSharedSort) {
    std::sort(found.begin(), found.end(), inOrder);
    return;
  }
  std::vector<std::size_t> next(digits + 1, 0), end(digits, 0);
  for (const Solution& one : found) ++next[digitOf(one) + 1];
  for (std::size_t d = 0; d < digits; ++d) {
    next[d + 1] += next[d];
    end[d] = next[d + 1];
  }
  std::vector<std::pair<std::size_t, std::size_t>> buckets;
  for (std::size_t d = 0; d < digits; ++d) {
    const std::size_t begin = d == 0 ? 0 : end[d - 1];
    // Each solution taken out of place goes to the next free place of its
    // bucket, and whatever stood there is taken on in turn.
    while (next[d] < end[d]) {
      Solution moving = found[next[d]];
      std::size_t digit = digitOf(moving);
      while (digit != d) {
        std::swap(moving, found[next[digit]++]);
        digit = digitOf(moving);
      }
      found[next[d]++] = moving;
    }
    if (end[d] - begin > 1) buckets.emplace_back(begin, end[d]);
  }
  std::atomic<std::size_t> taken{0};
  runInParallel(workerCount(), [&](int) {
    for (std::size_t b = taken++; b < buckets.size(); b = taken++) {
      std::sort(found.begin() + static_cast<std::ptrdiff_t>(buckets[b].first),
                found.begin() + static_cast<std::ptrdiff_t>(buckets[b].second), inOrder);
    }
  });
}

template <typename Solution>
std::uint64_t listInOrder(ListingSink& sink, const std::vector<Solution>& found,
                          const LoadRanges& ranges, std::uint64_t number) {
  for (const Solution& one : found) {
    if (sink.failed()) break;
    sink.add(++number, masksOf(one, ranges), targetOf(one));
  }
  return number;
}

// The loads of `ranges`, which end with the second half.
int loadCount(const LoadRanges& ranges) {
  return ranges.secondHalf.first + ranges.secondHalf.count - 1;
}

// Bits `count` (up to 62) of the loads first..first+count-1, load `first` the
// most significant, as a range's mask holds them.
std::uint64_t loadBits(const FoundSubset& found, int first, int count) {
  if (count == 0) return 0;
  // Load j is bit 128 - j; the range's lowest bit is load first + count - 1.
  const int shift = 128 - (first + count - 1);
  std::uint64_t bits;
  if (shift >= 64) {
    bits = found.high >> (shift - 64);
  } else {
    // The low byte holds no loads, and no load lies below bit 28.
    bits = (found.low >> shift) | (shift == 0 ? 0 : found.high << (64 - shift));
  }
  return count >= 64 ? bits : bits & ((std::uint64_t{1} << count) - 1);
}

// The range's mask moved into place: its bit m is load first + count - 1 - m,
// which is bit 129 - first - count + m.
void addRange(FoundSubset& found, std::uint64_t mask, const LoadRange& range) {
  if (range.count == 0 || mask == 0) return;
  const int shift = 129 - range.first - range.count;  // at least 28
  if (shift >= 64) {
    found.high |= mask << (shift - 64);
  } else {
    found.low |= mask << shift;
    found.high |= mask >> (64 - shift);
  }
}

}  // namespace

std::vector<int> loadsOf(const FoundSubset& found, int n) {
  std::vector<int> loads;
  for (int load = 1; load <= n; ++load) {
    if (holdsLoad(found, load)) loads.push_back(load);
  }
  return loads;
}

FoundSubset foundOf(const RangeMasks& masks, const LoadRanges& ranges, int size, int target) {
  FoundSubset found;
  addRange(found, masks.outer, ranges.outer);
  addRange(found, masks.firstHalf, ranges.firstHalf);
  addRange(found, masks.secondHalf, ranges.secondHalf);
  setSizeAndTarget(found, size, target);
  return found;
}

RangeMasks masksOf(const FoundSubset& found, const LoadRanges& ranges) {
  RangeMasks masks;
  masks.outer = loadBits(found, ranges.outer.first, ranges.outer.count);
  masks.firstHalf = loadBits(found, ranges.firstHalf.first, ranges.firstHalf.count);
  masks.secondHalf = loadBits(found, ranges.secondHalf.first, ranges.secondHalf.count);
  return masks;
}

PackedSubset packedOf(const RangeMasks& masks, const LoadRanges& ranges, int size, int target) {
  // Load j is bit n - j of the loads; a range's bit m is load first + count - 1 - m.
  const int n = loadCount(ranges);
  std::uint64_t loads = 0;
  for (const auto& [mask, range] :
       {std::pair{masks.outer, ranges.outer}, std::pair{masks.firstHalf, ranges.firstHalf},
        std::pair{masks.secondHalf, ranges.secondHalf}}) {
    if (range.count > 0) loads |= mask << (n - range.first - range.count + 1);
  }
  const std::uint64_t all = n == 0 ? 0 : ~std::uint64_t{0} >> (64 - n);
  return PackedSubset{(static_cast<std::uint64_t>(size) << 58) | ((~loads & all) << 1) |
                      static_cast<std::uint64_t>(target)};
}

RangeMasks masksOf(const PackedSubset& found, const LoadRanges& ranges) {
  const int n = loadCount(ranges);
  const std::uint64_t all = n == 0 ? 0 : ~std::uint64_t{0} >> (64 - n);
  const std::uint64_t loads = ~(found.key >> 1) & all;
  auto rangeMask = [&](const LoadRange& range) -> std::uint64_t {
    if (range.count == 0) return 0;
    return (loads >> (n - range.first - range.count + 1)) &
           (~std::uint64_t{0} >> (64 - range.count));
  };
  return RangeMasks{rangeMask(ranges.outer), rangeMask(ranges.firstHalf),
                    rangeMask(ranges.secondHalf)};
}

void sortByExamination(std::vector<FoundSubset>& found) { sortInBuckets(found, kDigits); }
void sortByExamination(std::vector<PackedSubset>& found) { sortInBuckets(found, kPackedDigits); }

std::uint64_t listSolutions(ListingSink& sink, const std::vector<FoundSubset>& found,
                            const LoadRanges& ranges, std::uint64_t number) {
  return listInOrder(sink, found, ranges, number);
}

std::uint64_t listSolutions(ListingSink& sink, const std::vector<PackedSubset>& found,
                            const LoadRanges& ranges, std::uint64_t number) {
  return listInOrder(sink, found, ranges, number);
}

void startBatch(SolutionBatch& batch, std::size_t most, const SolutionBatch* previous) {
  batch.most = std::max<std::size_t>(most, 1);
  batch.hasAfter = previous != nullptr && !previous->found.empty();
  if (batch.hasAfter) batch.after = previous->found.back();
  batch.found.clear();
  batch.cut = false;
}

void addToBatch(SolutionBatch& batch, const FoundSubset& found) {
  if (batch.hasAfter && !examinedBefore(batch.after, found)) return;
  if (batch.cut && !examinedBefore(found, batch.cutAt)) return;
  batch.found.push_back(found);
  if (batch.found.size() < 2 * batch.most) return;
  // Keep the first `most`; the rest, and all that comes after them, wait.
  auto keep = batch.found.begin() + static_cast<std::ptrdiff_t>(batch.most);
  std::nth_element(batch.found.begin(), keep, batch.found.end(), examinedBefore);
  batch.cutAt = *keep;
  batch.cut = true;
  batch.found.erase(keep, batch.found.end());
}

bool finishBatch(SolutionBatch& batch) {
  sortByExamination(batch.found);
  if (batch.found.size() > batch.most) {
    batch.cutAt = batch.found[batch.most];
    batch.cut = true;
    batch.found.resize(batch.most);
  }
  return !batch.cut;
}

std::uint64_t listBatch(ListingSink& sink, const SolutionBatch& batch, const LoadRanges& ranges,
                        std::uint64_t number) {
  return listSolutions(sink, batch.found, ranges, number);
}

}  // namespace loadsplit
