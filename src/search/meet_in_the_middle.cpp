// The fast search, by meeting in the middle. The loads fall into three runs:
// the outer loads 1..p, the first half p+1..p+q and the second half p+q+1..n.
// A subset is the three masks side by side, load 1 as the most significant
// bit; within one size the order of examination is the descending order of
// that number, so outer mask, first-half mask and second-half mask descending
// in turn. Both halves are listed once, sorted by sum; the outer loads exist
// only so that the halves never outgrow their limit, and are enumerated.
//
// Stage 1 finds the least deviation over all non-empty subsets by walking the
// two sorted halves against each other. Stage 2 then, size by size, takes each
// outer subset and each first-half subset in descending order, and writes the
// second-half subsets of the right size whose sums hit one of the two targets
// half - least and half + least, in descending order.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

#include "search/partition_search.h"
#include "search/progress.h"
#include "search/solution_block.h"

namespace {

// The subsets of one run of loads, sorted by sum, then size, then mask
// descending, so that the subsets with one sum and one size form a slice in
// the order of examination. Bit count-1-i of a mask is the run's load i.
struct SortedSubsets {
  std::vector<std::int64_t> sum;
  std::vector<std::uint32_t> mask;
  std::size_t emptyAt = 0;  // where the empty subset stands
};

bool comesBefore(std::int64_t sumA, std::uint32_t maskA, std::int64_t sumB, std::uint32_t maskB) {
  if (sumA != sumB) return sumA < sumB;
  int sizeA = std::popcount(maskA), sizeB = std::popcount(maskB);
  if (sizeA != sizeB) return sizeA < sizeB;
  return maskA > maskB;
}

// Lists the subsets of the loads w[first..first+count-1]. Adding one load to
// a sorted list keeps both the list and its shifted copy sorted, so each load
// costs one merge rather than a sort.
void listSubsets(const FixedMass* w, int first, int count, SortedSubsets& out) {
  const std::size_t total = std::size_t{1} << count;
  out.sum.assign(1, 0);
  out.mask.assign(1, 0);
  out.sum.reserve(total);
  out.mask.reserve(total);
  std::vector<std::int64_t> sum;
  std::vector<std::uint32_t> mask;
  sum.reserve(total);
  mask.reserve(total);
  for (int i = 0; i < count; ++i) {
    const std::uint32_t bit = std::uint32_t{1} << (count - 1 - i);
    const std::int64_t add = w[first + i];
    const std::size_t size = out.sum.size();
    sum.clear();
    mask.clear();
    std::size_t a = 0, b = 0;
    while (a < size || b < size) {
      bool takeA = b == size || (a < size && comesBefore(out.sum[a], out.mask[a], out.sum[b] + add,
                                                         out.mask[b] | bit));
      if (takeA) {
        sum.push_back(out.sum[a]);
        mask.push_back(out.mask[a]);
        ++a;
      } else {
        sum.push_back(out.sum[b] + add);
        mask.push_back(out.mask[b] | bit);
        ++b;
      }
    }
    out.sum.swap(sum);
    out.mask.swap(mask);
  }
  out.emptyAt =
      static_cast<std::size_t>(std::find(out.mask.begin(), out.mask.end(), 0u) - out.mask.begin());
}

// The least |outer + a + b - half| over the first-half subsets a and the
// second-half subsets b, leaving out a and b both empty when `skipEmpty`.
// Targets for b fall as the first half's sums rise, so one pointer into the
// second half walks down once.
std::int64_t leastDeviation(const SortedSubsets& first, const SortedSubsets& second,
                            std::int64_t outer, std::int64_t half, bool skipEmpty) {
  std::int64_t least = std::numeric_limits<std::int64_t>::max();
  const std::int64_t size = static_cast<std::int64_t>(second.sum.size());
  const std::int64_t emptyAt = static_cast<std::int64_t>(second.emptyAt);
  std::int64_t above = size;  // the first index whose sum is at least the target
  for (std::size_t i = 0; i < first.sum.size(); ++i) {
    const std::int64_t target = half - outer - first.sum[i];
    while (above > 0 && second.sum[above - 1] >= target) --above;
    std::int64_t up = above, down = above - 1;
    if (skipEmpty && first.mask[i] == 0) {
      if (up == emptyAt) ++up;
      if (down == emptyAt) --down;
    }
    if (up < size) least = std::min(least, second.sum[up] - target);
    if (down >= 0) least = std::min(least, target - second.sum[down]);
    if (least == 0) break;
  }
  return least;
}

// A first-half subset with second-half partners: the slices [begin, end) of
// the second half whose sums meet the low and the high target.
struct Hit {
  std::uint32_t mask;
  std::uint32_t begin[2];
  std::uint32_t end[2];
};

// Collects the hits for the given outer sum, in descending mask order.
void findHits(const SortedSubsets& first, const SortedSubsets& second, std::int64_t outer,
              const std::int64_t targets[2], int targetCount, std::vector<Hit>& hits) {
  hits.clear();
  const std::size_t size = second.sum.size();
  std::size_t from[2] = {size, size}, to[2] = {size, size};
  for (std::size_t i = 0; i < first.sum.size(); ++i) {
    Hit hit{first.mask[i], {0, 0}, {0, 0}};
    bool any = false;
    for (int t = 0; t < targetCount; ++t) {
      const std::int64_t want = targets[t] - outer - first.sum[i];
      while (to[t] > 0 && second.sum[to[t] - 1] > want) --to[t];
      if (from[t] > to[t]) from[t] = to[t];
      while (from[t] > 0 && second.sum[from[t] - 1] >= want) --from[t];
      hit.begin[t] = static_cast<std::uint32_t>(from[t]);
      hit.end[t] = static_cast<std::uint32_t>(to[t]);
      any = any || from[t] < to[t];
    }
    if (any) hits.push_back(hit);
  }
  std::sort(hits.begin(), hits.end(), [](const Hit& x, const Hit& y) { return x.mask > y.mask; });
}

// The part of the slice [begin, end) whose subsets have `size` loads.
void sliceOfSize(const SortedSubsets& second, std::uint32_t& begin, std::uint32_t& end, int size) {
  const std::uint32_t* masks = second.mask.data();
  auto smaller = [size](std::uint32_t m) { return std::popcount(m) < size; };
  auto notLarger = [size](std::uint32_t m) { return std::popcount(m) <= size; };
  begin =
      static_cast<std::uint32_t>(std::partition_point(masks + begin, masks + end, smaller) - masks);
  end = static_cast<std::uint32_t>(std::partition_point(masks + begin, masks + end, notLarger) -
                                   masks);
}

// Sets inFirst[from + i] for the loads of a run's mask, bit count-1-i for load i.
void markRun(unsigned char* inFirst, int from, int count, std::uint64_t mask) {
  for (int i = 0; i < count; ++i) {
    inFirst[from + i] = static_cast<unsigned char>((mask >> (count - 1 - i)) & 1);
  }
}

// Blocks are gathered into one text of about this size before they are written.
constexpr std::size_t kBatchBytes = std::size_t{1} << 16;

}  // namespace

SearchCounts meetInTheMiddle(const FixedMass* w, int n, TextFileWriter& scratch, int maxHalfLoads) {
  SearchCounts counts;
  if (n <= 0) return counts;
  counts.viewed = n < 64 ? std::uint64_t{1} << n : std::numeric_limits<std::uint64_t>::max();

  std::int64_t total = 0;
  for (int i = 1; i <= n; ++i) total += w[i];
  const std::int64_t half = total / 2;
  // No deviation is negative, so a negative total leaves nothing to write.
  if (2 * half < 0) return counts;

  // The outer masks are 64-bit: a small cap gives way before they overflow.
  maxHalfLoads = std::clamp(maxHalfLoads, 1, kMaxHalfLoads);
  while (n - 2 * maxHalfLoads > 62) ++maxHalfLoads;
  const int secondCount = std::min((n + 1) / 2, maxHalfLoads);
  const int firstCount = std::min(n - secondCount, maxHalfLoads);
  const int outerCount = n - firstCount - secondCount;
  const int firstFrom = outerCount + 1, secondFrom = outerCount + firstCount + 1;
  const std::uint64_t outerSubsets = std::uint64_t{1} << outerCount;

  ProgressLine progress;
  startProgress(progress);

  SortedSubsets first, second;
  listSubsets(w, firstFrom, firstCount, first);
  listSubsets(w, secondFrom, secondCount, second);

  auto outerSum = [&](std::uint64_t outer) {
    std::int64_t sum = 0;
    for (int i = 0; i < outerCount; ++i) {
      if ((outer >> (outerCount - 1 - i)) & 1) sum += w[1 + i];
    }
    return sum;
  };

  std::int64_t least = std::numeric_limits<std::int64_t>::max();
  for (std::uint64_t outer = 0; outer < outerSubsets && least != 0; ++outer) {
    least = std::min(least, leastDeviation(first, second, outerSum(outer), half, outer == 0));
    updateProgress(progress, ProgressStage::kLeastDifference,
                   static_cast<double>(outer + 1) / static_cast<double>(outerSubsets));
  }
  // The best deviation starts at twice the half and only a tie with it is kept.
  if (least > 2 * half) {
    finishProgress(progress);
    return counts;
  }

  const std::int64_t targets[2] = {half - least, half + least};
  const int targetCount = least == 0 ? 1 : 2;
  LoadLines lines;
  prepareLoadLines(w, n, lines);
  std::vector<unsigned char> inFirst(static_cast<std::size_t>(n) + 1, 0);
  std::vector<Hit> hits;
  std::uint64_t hitsOuter = outerSubsets;  // the outer subset `hits` belong to; none yet
  std::string batch;
  batch.reserve(kBatchBytes + 4096);
  std::uint64_t steps = 0;

  for (int k = 1; k <= n; ++k) {
    for (std::uint64_t o = outerSubsets; o-- > 0;) {
      const int outerSize = std::popcount(o);
      if (outerSize > k || k - outerSize > firstCount + secondCount) continue;
      const std::int64_t sumOuter = outerSum(o);
      if (hitsOuter != o) {
        findHits(first, second, sumOuter, targets, targetCount, hits);
        hitsOuter = o;
      }
      markRun(inFirst.data(), 1, outerCount, o);
      // Sizes are about equally costly to look through, whatever they write.
      auto tick = [&] {
        if ((++steps & 0xFFF) != 0) return;
        double inSize = static_cast<double>(outerSubsets - o) / static_cast<double>(outerSubsets);
        updateProgress(progress, ProgressStage::kWritingSolutions, (k - 1 + inSize) / n);
      };
      for (const Hit& hit : hits) {
        tick();
        const int secondSize = k - outerSize - std::popcount(hit.mask);
        if (secondSize < 0 || secondSize > secondCount) continue;
        std::uint32_t begin[2], end[2];
        bool any = false;
        for (int t = 0; t < 2; ++t) {
          begin[t] = hit.begin[t];
          end[t] = hit.end[t];
          if (begin[t] < end[t]) sliceOfSize(second, begin[t], end[t], secondSize);
          any = any || begin[t] < end[t];
        }
        if (!any) continue;
        markRun(inFirst.data(), firstFrom, firstCount, hit.mask);
        // The two slices hold different sums, so they never share a mask.
        for (;;) {
          int t;
          if (begin[0] < end[0] && begin[1] < end[1]) {
            t = second.mask[begin[0]] > second.mask[begin[1]] ? 0 : 1;
          } else if (begin[0] < end[0]) {
            t = 0;
          } else if (begin[1] < end[1]) {
            t = 1;
          } else {
            break;
          }
          markRun(inFirst.data(), secondFrom, secondCount, second.mask[begin[t]]);
          ++begin[t];
          tick();
          ++counts.solutions;
          appendSolution(batch, lines, n, inFirst.data(), counts.solutions, targets[t], 2 * half);
          if (batch.size() >= kBatchBytes) {
            scratch.write(batch);
            batch.clear();
          }
        }
      }
    }
  }
  scratch.write(batch);
  finishProgress(progress);
  return counts;
}
