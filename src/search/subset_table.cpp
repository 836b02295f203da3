#include "search/subset_table.h"

#include <algorithm>
#include <limits>

#include "common/parallel.h"

namespace loadsplit {

// Adding one load to a sorted list keeps both the list and its shifted copy
// sorted, so each load costs one merge rather than a sort. The merge ranges from the back, in
// place: the place it writes lies beyond everything still to be read.
void listSubsets(const FixedMass* w, const LoadRange& range, SubsetTable& out) {
  const int count = range.count;
  const std::size_t total = std::size_t{1} << count;
  out.sum.assign(total, 0);
  out.mask.assign(total, 0);
  out.size.assign(total, 0);
  std::int64_t* sum = out.sum.data();
  std::uint32_t* mask = out.mask.data();
  std::uint8_t* size = out.size.data();
  for (int i = 0; i < count; ++i) {
    const std::uint32_t bit = std::uint32_t{1} << (count - 1 - i);
    const std::int64_t add = w[range.first + i];
    const std::size_t length = std::size_t{1} << i;
    // a and b count what is left of the list and of its shifted copy.
    std::size_t a = length, b = length;
    while (a > 0 && b > 0) {
      const std::int64_t sumA = sum[a - 1], sumB = sum[b - 1] + add;
      const int sizeA = size[a - 1], sizeB = size[b - 1] + 1;
      const std::uint32_t maskA = mask[a - 1], maskB = mask[b - 1] | bit;
      // Without branches on the data: which side comes next is unpredictable.
      const bool takeA = sumA != sumB     ? sumA > sumB
                         : sizeA != sizeB ? sizeA > sizeB
                                          : maskA < maskB;
      const std::size_t to = a + b - 1;
      sum[to] = takeA ? sumA : sumB;
      mask[to] = takeA ? maskA : maskB;
      size[to] = static_cast<std::uint8_t>(takeA ? sizeA : sizeB);
      a -= takeA;
      b -= !takeA;
    }
    // What is left of the list already stands where it belongs.
    for (; b > 0; --b) {
      sum[b - 1] += add;
      mask[b - 1] |= bit;
      ++size[b - 1];
    }
  }
  out.emptyAt =
      static_cast<std::size_t>(std::find(out.mask.begin(), out.mask.end(), 0u) - out.mask.begin());
}

// The targets for b fall as the first half's sums rise, so one pointer into the
// second half walks down once.
void addSizeTotals(SubsetTable& table) {
  table.sizesBefore.resize(table.size.size() + 1);
  std::uint32_t total = 0;
  for (std::size_t i = 0; i < table.size.size(); ++i) {
    table.sizesBefore[i] = total;
    total += table.size[i];
  }
  table.sizesBefore[table.size.size()] = total;
}

std::int64_t leastDeviation(const SubsetTable& first, const SubsetTable& second, std::int64_t outer,
                            std::int64_t half, bool skipEmpty, std::int64_t bound) {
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
    if (least <= bound) break;
  }
  return least;
}

namespace {

// Moves `at` down to the first index whose sum is at least `want` (the wanted
// sums only fall, so the walk goes down once over a whole table) and tells
// whether a slice of that sum starts there.
bool walkDownTo(const std::int64_t* sums, std::size_t size, std::int64_t want, std::size_t& at) {
  while (at > 0 && sums[at - 1] >= want) --at;
  return at < size && sums[at] == want;
}

// The end of the slice of equal sums that starts at `at`: galloping, since a
// slice is one subset long for distinct masses and thousands for equal ones.
std::size_t sliceEnd(const std::int64_t* sums, std::size_t size, std::size_t at) {
  const std::int64_t value = sums[at];
  std::size_t low = at + 1, step = 1;
  while (low < size && sums[low] == value) {
    low += step;
    step *= 2;
  }
  // The slice ends in [low - step/2 .. min(low, size)]; the first of those that differs.
  std::size_t from = step > 1 ? low - step / 2 : at + 1;
  std::size_t to = std::min(low, size);
  return static_cast<std::size_t>(std::upper_bound(sums + from, sums + to, value) - sums);
}

}  // namespace

namespace {

// A walk over the first half is cut into parts of at least this many
// subsets: a thread costs about what walking that many does.
constexpr std::size_t kLeastPart = std::size_t{1} << 15;

int partsFor(const SubsetTable& first) {
  const std::size_t parts = first.sum.size() / kLeastPart;
  return static_cast<int>(std::clamp<std::size_t>(parts, 1, workerCount()));
}

// The part `part` of `parts` of the first half: [begin, end).
void partBounds(const SubsetTable& first, int part, int parts, std::size_t& begin,
                std::size_t& end) {
  const std::size_t size = first.sum.size();
  begin = size * static_cast<std::size_t>(part) / static_cast<std::size_t>(parts);
  end = size * static_cast<std::size_t>(part + 1) / static_cast<std::size_t>(parts);
}

// The second-half subsets [at, stop) whose sums meet one target; empty when
// at == stop.
struct Slice {
  std::size_t at = 0, stop = 0;
};

// Walks the part `part` of `parts` of the first half in table order and calls
// visit(i, slices) for each first-half subset i with partners, slices[t]
// telling them per target. The walk down the second half starts where a walk
// over the whole table would stand on arriving at the part, so the parts
// together meet what that one walk meets.
template <typename Visit>
void walkPart(const SubsetTable& first, const SubsetTable& second, std::int64_t outer,
              const TargetSums& targets, int part, int parts, Visit visit) {
  std::size_t begin, end;
  partBounds(first, part, parts, begin, end);
  const std::size_t size = second.sum.size();
  const std::int64_t* sums = second.sum.data();
  std::size_t from[2];  // the first index whose sum is at least the wanted one
  for (int t = 0; t < targets.count && begin < end; ++t) {
    const std::int64_t wanted = targets.sum[t] - outer - first.sum[begin];
    from[t] = static_cast<std::size_t>(std::lower_bound(sums, sums + size, wanted) - sums);
  }
  for (std::size_t i = begin; i < end; ++i) {
    Slice slices[2];
    bool any = false;
    for (int t = 0; t < targets.count; ++t) {
      if (!walkDownTo(sums, size, targets.sum[t] - outer - first.sum[i], from[t])) continue;
      slices[t] = Slice{from[t], sliceEnd(sums, size, from[t])};
      any = true;
    }
    if (any) visit(i, slices);
  }
}

}  // namespace

void findHits(const SubsetTable& first, const SubsetTable& second, std::int64_t outer,
              const TargetSums& targets, PartnerTable& hits) {
  const std::size_t masks = first.sum.size();
  if (hits.least.size() != masks) {
    hits.hit.reset(new Partners[masks]);  // left uninitialised: only hits are read
    hits.least.resize(masks);
    hits.most.resize(masks);
  }
  std::fill(hits.least.begin(), hits.least.end(), kNoPartners);
  std::fill(hits.most.begin(), hits.most.end(), 0);
  const int parts = partsFor(first);
  std::vector<int> leastLoads(static_cast<std::size_t>(parts), kNoPartners);
  std::vector<int> mostLoads(static_cast<std::size_t>(parts), 0);
  runInParallel(parts, [&](int part) {
    int least = kNoPartners, most = 0;
    walkPart(first, second, outer, targets, part, parts, [&](std::size_t i, const Slice slices[2]) {
      Partners hit{{0, 0}, {0, 0}};
      int leastSecond = kNoPartners, mostSecond = -1;
      for (int t = 0; t < targets.count; ++t) {
        if (slices[t].at == slices[t].stop) continue;
        hit.begin[t] = static_cast<std::uint32_t>(slices[t].at);
        hit.end[t] = static_cast<std::uint32_t>(slices[t].stop);
        leastSecond = std::min<int>(leastSecond, second.size[slices[t].at]);
        mostSecond = std::max<int>(mostSecond, second.size[slices[t].stop - 1]);
      }
      const std::uint32_t mask = first.mask[i];
      hits.hit[mask] = hit;
      hits.least[mask] = static_cast<std::uint8_t>(first.size[i] + leastSecond);
      hits.most[mask] = static_cast<std::uint8_t>(first.size[i] + mostSecond);
      least = std::min<int>(least, hits.least[mask]);
      most = std::max<int>(most, hits.most[mask]);
    });
    leastLoads[static_cast<std::size_t>(part)] = least;
    mostLoads[static_cast<std::size_t>(part)] = most;
  });
  hits.leastLoads = *std::min_element(leastLoads.begin(), leastLoads.end());
  hits.mostLoads = *std::max_element(mostLoads.begin(), mostLoads.end());
  // Every size walks the masks again; most have no partners at all.
  hits.withPartners.clear();
  for (std::size_t mask = masks; mask-- > 0;) {
    if (hits.least[mask] <= hits.most[mask])
      hits.withPartners.push_back(static_cast<std::uint32_t>(mask));
  }
}

void countPartners(const SubsetTable& first, const SubsetTable& second, std::uint64_t outerMask,
                   std::int64_t outer, int outerSize, const TargetSums& targets,
                   PartnerCount& count) {
  const int parts = partsFor(first);
  std::vector<PartnerCount> counts(static_cast<std::size_t>(parts));
  runInParallel(parts, [&](int part) {
    PartnerCount& mine = counts[static_cast<std::size_t>(part)];
    walkPart(first, second, outer, targets, part, parts, [&](std::size_t i, const Slice slices[2]) {
      for (int t = 0; t < targets.count; ++t) {
        const std::size_t at = slices[t].at, stop = slices[t].stop;
        std::uint64_t subsets = stop - at;
        // The empty subset, the smallest of its slice, is never examined.
        std::size_t firstNonEmpty = at;
        if (subsets > 0 && outerMask == 0 && first.mask[i] == 0 && second.emptyAt == at) {
          --subsets;
          ++firstNonEmpty;
        }
        if (subsets == 0) continue;
        mine.subsets[t] += subsets;
        mine.loads[t] += subsets * static_cast<std::uint64_t>(outerSize + first.size[i]) +
                         (second.sizesBefore[stop] - second.sizesBefore[at]);
        if (!mine.found) {
          mine.found = true;
          mine.example = RangeMasks{outerMask, first.mask[i], second.mask[firstNonEmpty]};
        }
      }
    });
  });
  // In table order, so that the example is the first a single walk would meet.
  for (const PartnerCount& part : counts) {
    for (int t = 0; t < 2; ++t) {
      count.subsets[t] += part.subsets[t];
      count.loads[t] += part.loads[t];
    }
    if (!count.found && part.found) {
      count.found = true;
      count.example = part.example;
    }
  }
}

void narrowToSize(const SubsetTable& second, std::uint32_t& begin, std::uint32_t& end, int size) {
  const std::uint8_t* sizes = second.size.data();
  // Distinct masses make most slices a single subset.
  if (end - begin == 1) {
    if (sizes[begin] != size) begin = end;
    return;
  }
  begin = static_cast<std::uint32_t>(
      std::partition_point(sizes + begin, sizes + end, [size](int s) { return s < size; }) - sizes);
  end = static_cast<std::uint32_t>(
      std::partition_point(sizes + begin, sizes + end, [size](int s) { return s <= size; }) -
      sizes);
}

}  // namespace loadsplit
