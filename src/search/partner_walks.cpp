#include "search/partner_walks.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
#include <vector>

#include "common/parallel.h"
#include "search/subset_walks.h"

namespace loadsplit {

namespace {

// leastDeviation over the first-half subsets [begin, end), stopping once
// it reaches `bound` or `reached` is set by another part that did.
std::int64_t leastDeviationOver(const SubsetTable& first, const SubsetTable& second,
                                std::int64_t outer, std::int64_t half, bool skipEmpty,
                                std::int64_t bound, std::size_t begin, std::size_t end,
                                std::atomic<bool>& reached) {
  std::int64_t least = std::numeric_limits<std::int64_t>::max();
  if (begin >= end) return least;
  const std::int64_t size = static_cast<std::int64_t>(subsetCount(second));
  const std::int64_t emptyAt = static_cast<std::int64_t>(second.emptyAt);
  auto secondSum = [&](std::int64_t j) { return sumAt(second, static_cast<std::size_t>(j)); };
  // The first index whose sum is at least the first target: the targets
  // only fall from there, as the first half's sums rise.
  std::int64_t low = 0, above = size;
  const std::int64_t first0 = half - outer - sumAt(first, begin);
  while (low < above) {
    const std::int64_t middle = low + (above - low) / 2;
    if (secondSum(middle) >= first0) {
      above = middle;
    } else {
      low = middle + 1;
    }
  }
  for (std::size_t i = begin; i < end; ++i) {
    const std::int64_t target = half - outer - sumAt(first, i);
    while (above > 0 && secondSum(above - 1) >= target) --above;
    std::int64_t up = above, down = above - 1;
    if (skipEmpty && maskAt(first, i) == 0) {
      if (up == emptyAt) ++up;
      if (down == emptyAt) --down;
    }
    if (up < size) least = std::min(least, secondSum(up) - target);
    if (down >= 0) least = std::min(least, target - secondSum(down));
    if (least <= bound) {
      reached.store(true, std::memory_order_relaxed);
      break;
    }
    // Checked now and then: a look per subset would cost more than it saves.
    if ((i & 4095) == 0 && reached.load(std::memory_order_relaxed)) break;
  }
  return least;
}

}  // namespace

std::int64_t leastDeviation(const SubsetTable& first, const SubsetTable& second, std::int64_t outer,
                            std::int64_t half, bool skipEmpty, std::int64_t bound) {
  // Every deviation is at least `bound`, so a part that stops there, early,
  // leaves the least the same whatever the others had reached.
  const int parts = partsFor(first);
  std::vector<std::int64_t> least(static_cast<std::size_t>(parts),
                                  std::numeric_limits<std::int64_t>::max());
  std::atomic<bool> reached{false};
  runInParallel(parts, [&](int part) {
    std::size_t begin, end;
    partBounds(first, part, parts, begin, end);
    least[static_cast<std::size_t>(part)] =
        leastDeviationOver(first, second, outer, half, skipEmpty, bound, begin, end, reached);
  });
  return *std::min_element(least.begin(), least.end());
}

namespace {

// The loads of the subsets [at, stop) of `table`.
std::uint64_t sliceLoads(const SubsetTable& table, std::size_t at, std::size_t stop) {
  if (!table.sizesBefore.empty()) return table.sizesBefore[stop] - table.sizesBefore[at];
  std::uint64_t loads = 0;
  for (std::size_t i = at; i < stop; ++i) loads += static_cast<std::uint64_t>(sizeAt(table, i));
  return loads;
}

// The first place in [at, stop) of `second`, whose sizes ascend there, where
// the size passes `size`.
std::size_t pastSize(const SubsetTable& second, std::size_t at, std::size_t stop, int size) {
  while (at < stop) {
    const std::size_t middle = at + (stop - at) / 2;
    if (sizeAt(second, middle) <= size) {
      at = middle + 1;
    } else {
      stop = middle;
    }
  }
  return at;
}

// Adds the subsets [at, stop) of `second`, a slice of one sum, to bySize by
// their size and `firstSize` together.
void countBySize(const SubsetTable& second, std::size_t at, std::size_t stop, int firstSize,
                 std::uint64_t* bySize) {
  while (at < stop) {
    const int size = sizeAt(second, at);
    // Distinct masses make most slices a single subset.
    const std::size_t end = at + 1 == stop ? stop : pastSize(second, at + 1, stop, size);
    bySize[firstSize + size] += end - at;
    at = end;
  }
}

// The second-half subsets [at, stop) whose sums meet one target; empty when
// at == stop.
struct Slice {
  std::size_t at = 0, stop = 0;
};

// Walks the first-half subsets [begin, end) once and, for each, takes the
// walks of kOuters outer subsets and kTargets targets down the second half,
// walk k = kTargets * outer + target to the field bases[k] - its sum field.
// Where any walk meets a slice it calls visit(i, slices), slices[k] telling
// what walk k met (empty when at == stop). Each walk starts where a walk over
// the whole table would stand on arriving at `begin`. A walk waits on its own
// loads, one after another; taken side by side, the waits of the outer
// subsets overlap.
template <int kOuters, int kTargets, typename Visit>
void walkTogetherFor(const SubsetTable& first, const SubsetTable& second, const std::int64_t* bases,
                     std::size_t begin, std::size_t end, Visit visit) {
  constexpr int kWalks = kOuters * kTargets;
  const KeyWalk walk = keyWalk(second);
  const std::uint64_t* firstKeys = first.key.data();
  const int firstShift = first.sumShift;
  const int shift = second.sumShift;
  std::size_t from[kWalks];
  std::int64_t base[kWalks];
  const std::int64_t firstField = static_cast<std::int64_t>(firstKeys[begin] >> firstShift);
  for (int k = 0; k < kWalks; ++k) {
    base[k] = bases[k];
    from[k] = firstAtLeast(walk, base[k] - firstField);
  }
  for (std::size_t i = begin; i < end; ++i) {
    const std::int64_t field = static_cast<std::int64_t>(firstKeys[i] >> firstShift);
    bool hit[kWalks];
    bool any = false;
    for (int o = 0; o < kOuters; ++o) {
      const int k = kTargets * o;
      hit[k] = walkDownTo(walk, base[k] - field, from[k]);
      if (kTargets == 2) {
        hit[k + 1] = walkBeside(walk, base[k] - field, from[k], base[k + 1] - field, from[k + 1]);
      }
      any |= hit[k] | hit[kTargets * o + kTargets - 1];
    }
    if (!any) continue;
    Slice slices[kWalks];
    for (int k = 0; k < kWalks; ++k) {
      if (hit[k]) slices[k] = Slice{from[k], sliceEnd(walk.keys, walk.size, shift, from[k])};
    }
    visit(i, static_cast<const Slice*>(slices));
  }
}

template <int kTargets, typename Visit>
void walkTogetherForTargets(const SubsetTable& first, const SubsetTable& second,
                            const std::int64_t* bases, int outers, std::size_t begin,
                            std::size_t end, Visit visit) {
  switch (outers) {
    case 1:
      return walkTogetherFor<1, kTargets>(first, second, bases, begin, end, visit);
    case 2:
      return walkTogetherFor<2, kTargets>(first, second, bases, begin, end, visit);
    case 3:
      return walkTogetherFor<3, kTargets>(first, second, bases, begin, end, visit);
    default:
      return walkTogetherFor<4, kTargets>(first, second, bases, begin, end, visit);
  }
}

// walkTogetherFor for `outers` (1 to kMostGroupedOuters) outer subsets and
// `targets` (1 or 2) targets.
template <typename Visit>
void walkTogether(const SubsetTable& first, const SubsetTable& second, const std::int64_t* bases,
                  int outers, int targets, std::size_t begin, std::size_t end, Visit visit) {
  static_assert(kMostGroupedOuters == 4, "walkTogetherForTargets takes up to four outer subsets");
  if (begin >= end) return;
  if (targets == 2) {
    walkTogetherForTargets<2>(first, second, bases, outers, begin, end, visit);
  } else {
    walkTogetherForTargets<1>(first, second, bases, outers, begin, end, visit);
  }
}

// Walks the part `part` of `parts` of the first half in table order for one
// outer subset of sum `outer` and calls visit(i, slices) for each first-half
// subset i with partners, slices[t] telling them per target. The parts
// together meet what one walk over the whole table meets.
template <typename Visit>
void walkPart(const SubsetTable& first, const SubsetTable& second, std::int64_t outer,
              const TargetSums& targets, int part, int parts, Visit visit) {
  std::size_t begin, end;
  partBounds(first, part, parts, begin, end);
  std::int64_t bases[2];
  for (int t = 0; t < targets.count; ++t)
    bases[t] = targets.sum[t] - outer - first.leastSum - second.leastSum;
  walkTogether(first, second, bases, 1, targets.count, begin, end, visit);
}

}  // namespace

void findHits(const SubsetTable& first, const SubsetTable& second, std::int64_t outer,
              const TargetSums& targets, PartnerTable& hits) {
  const std::size_t masks = subsetCount(first);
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
        leastSecond = std::min<int>(leastSecond, sizeAt(second, slices[t].at));
        mostSecond = std::max<int>(mostSecond, sizeAt(second, slices[t].stop - 1));
      }
      const std::uint32_t mask = maskAt(first, i);
      hits.hit[mask] = hit;
      hits.least[mask] = static_cast<std::uint8_t>(sizeAt(first, i) + leastSecond);
      hits.most[mask] = static_cast<std::uint8_t>(sizeAt(first, i) + mostSecond);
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
        if (at == stop) continue;
        const std::size_t firstNonEmpty = firstExamined(second, outerMask, maskAt(first, i), at);
        const std::uint64_t subsets = stop - firstNonEmpty;
        if (subsets == 0) continue;
        mine.subsets[t] += subsets;
        mine.loads[t] += subsets * static_cast<std::uint64_t>(outerSize + sizeAt(first, i)) +
                         sliceLoads(second, at, stop);
        if (!mine.found) {
          mine.found = true;
          mine.example = RangeMasks{outerMask, maskAt(first, i), maskAt(second, firstNonEmpty)};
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

void gatherGroupPartners(const SubsetTable& first, const SubsetTable& second,
                         const OuterSubset* outers, int count, const TargetSums& targets,
                         std::uint64_t room, GatheredPartners* gathered) {
  constexpr int kMostWalks = 2 * kMostGroupedOuters;
  // Walk k = targets.count * outer + target goes down the second half for
  // one outer subset and one target.
  std::int64_t bases[kMostWalks];
  for (int o = 0; o < count; ++o) {
    gathered[o] = GatheredPartners();
    for (int t = 0; t < targets.count; ++t)
      bases[targets.count * o + t] =
          targets.sum[t] - outers[o].sum - first.leastSum - second.leastSum;
  }
  const int parts = partsFor(first);
  // mine[part * count + o]: what part `part` found for outer subset o.
  std::vector<GatheredPartners> mine(static_cast<std::size_t>(parts * count));
  // The subsets taken so far by all parts; once one would pass the room, none are.
  std::atomic<std::uint64_t> taken{0};
  std::atomic<bool> overflow{false};
  runInParallel(parts, [&](int part) {
    GatheredPartners* own = &mine[static_cast<std::size_t>(part * count)];
    std::size_t begin, end;
    partBounds(first, part, parts, begin, end);
    walkTogether(first, second, bases, count, targets.count, begin, end,
                 [&](std::size_t i, const Slice* slices) {
                   const std::uint32_t firstMask = maskAt(first, i);
                   for (int k = 0; k < count * targets.count; ++k) {
                     std::size_t at = slices[k].at;
                     const std::size_t stop = slices[k].stop;
                     if (at == stop) continue;
                     const int t = k % targets.count;
                     const OuterSubset& outer = outers[k / targets.count];
                     GatheredPartners& here = own[k / targets.count];
                     at = firstExamined(second, outer.mask, firstMask, at);
                     if (at == stop) continue;
                     const std::uint64_t subsets = stop - at;
                     here.subsets[t] += subsets;
                     here.loads[t] +=
                         subsets * static_cast<std::uint64_t>(outer.size + sizeAt(first, i)) +
                         sliceLoads(second, at, stop);
                     countBySize(second, at, stop, sizeAt(first, i), here.bySize);
                     if (!here.found || firstMask > here.example.firstHalf) {
                       here.found = true;
                       here.example = RangeMasks{outer.mask, firstMask, maskAt(second, at)};
                     }
                     if (overflow.load(std::memory_order_relaxed)) continue;
                     if (taken.fetch_add(subsets, std::memory_order_relaxed) + subsets > room) {
                       overflow.store(true, std::memory_order_relaxed);
                       continue;
                     }
                     here.slices.push_back(PartnerSlice{static_cast<std::uint32_t>(i),
                                                        static_cast<std::uint32_t>(at),
                                                        static_cast<std::uint32_t>(stop), t});
                   }
                 });
  });
  const bool complete = !overflow.load();
  for (int o = 0; o < count; ++o) {
    GatheredPartners& whole = gathered[o];
    whole.complete = complete;
    for (int part = 0; part < parts; ++part) {
      GatheredPartners& piece = mine[static_cast<std::size_t>(part * count + o)];
      for (int t = 0; t < 2; ++t) {
        whole.subsets[t] += piece.subsets[t];
        whole.loads[t] += piece.loads[t];
      }
      for (int size = 0; size <= kMostHalvesLoads; ++size) whole.bySize[size] += piece.bySize[size];
      if (piece.found && (!whole.found || piece.example.firstHalf > whole.example.firstHalf)) {
        whole.found = true;
        whole.example = piece.example;
      }
      if (complete)
        whole.slices.insert(whole.slices.end(), piece.slices.begin(), piece.slices.end());
      std::vector<PartnerSlice>().swap(piece.slices);
    }
  }
}

namespace {

template <typename Solution>
std::size_t gatherGroupInto(const SubsetTable& first, const SubsetTable& second,
                            const SizedOuter* outers, int count, const TargetSums& targets,
                            const LoadRanges& ranges, Solution* into, std::size_t room) {
  constexpr int kMostWalks = 2 * kMostGroupedOuters;
  std::int64_t bases[kMostWalks];
  for (int o = 0; o < count; ++o) {
    for (int t = 0; t < targets.count; ++t)
      bases[targets.count * o + t] =
          targets.sum[t] - outers[o].outer.sum - first.leastSum - second.leastSum;
  }
  // The parts claim their places in `into` slice by slice; hits are sparse,
  // so they seldom meet on the counter.
  std::atomic<std::size_t> filled{0};
  const int parts = partsFor(first);
  runInParallel(parts, [&](int part) {
    std::size_t begin, end;
    partBounds(first, part, parts, begin, end);
    walkTogether(
        first, second, bases, count, targets.count, begin, end,
        [&](std::size_t i, const Slice* slices) {
          const std::uint32_t firstMask = maskAt(first, i);
          const int firstSize = sizeAt(first, i);
          for (int k = 0; k < count * targets.count; ++k) {
            if (slices[k].at == slices[k].stop) continue;
            const SizedOuter& sized = outers[k / targets.count];
            const int least = sized.leastHalves - firstSize, most = sized.mostHalves - firstSize;
            std::size_t at = firstExamined(second, sized.outer.mask, firstMask, slices[k].at);
            std::size_t stop = slices[k].stop;
            if (at < stop && sizeAt(second, at) < least) at = pastSize(second, at, stop, least - 1);
            if (at < stop && sizeAt(second, stop - 1) > most)
              stop = pastSize(second, at, stop, most);
            if (at >= stop) continue;
            std::size_t place = filled.fetch_add(stop - at, std::memory_order_relaxed);
            RangeMasks masks{sized.outer.mask, firstMask, 0};
            for (std::size_t j = at; j < stop && place < room; ++j, ++place) {
              masks.secondHalf = maskAt(second, j);
              makeSolution(into[place], masks, ranges,
                           sized.outer.size + firstSize + sizeAt(second, j), k % targets.count);
            }
          }
        });
  });
  return filled.load();
}

}  // namespace

std::size_t gatherGroupSolutions(const SubsetTable& first, const SubsetTable& second,
                                 const SizedOuter* outers, int count, const TargetSums& targets,
                                 const LoadRanges& ranges, FoundSubset* into, std::size_t room) {
  return gatherGroupInto(first, second, outers, count, targets, ranges, into, room);
}

std::size_t gatherGroupSolutions(const SubsetTable& first, const SubsetTable& second,
                                 const SizedOuter* outers, int count, const TargetSums& targets,
                                 const LoadRanges& ranges, PackedSubset* into, std::size_t room) {
  return gatherGroupInto(first, second, outers, count, targets, ranges, into, room);
}

void narrowToSize(const SubsetTable& second, std::uint32_t& begin, std::uint32_t& end, int size) {
  if (!second.sizes.empty()) {
    const std::uint8_t* sizes = second.sizes.data();
    // Distinct masses make most slices a single subset.
    if (end - begin == 1) {
      if (sizes[begin] != size) begin = end;
      return;
    }
    begin = static_cast<std::uint32_t>(
        std::partition_point(sizes + begin, sizes + end, [size](int s) { return s < size; }) -
        sizes);
    end = static_cast<std::uint32_t>(
        std::partition_point(sizes + begin, sizes + end, [size](int s) { return s <= size; }) -
        sizes);
    return;
  }
  const std::uint64_t* keys = second.key.data();
  const int shift = second.sizeShift;
  auto sizeOf = [shift](std::uint64_t k) { return static_cast<int>((k >> shift) & 31); };
  if (end - begin == 1) {
    if (sizeOf(keys[begin]) != size) begin = end;
    return;
  }
  begin = static_cast<std::uint32_t>(
      std::partition_point(keys + begin, keys + end,
                           [&](std::uint64_t k) { return sizeOf(k) < size; }) -
      keys);
  end = static_cast<std::uint32_t>(
      std::partition_point(keys + begin, keys + end,
                           [&](std::uint64_t k) { return sizeOf(k) <= size; }) -
      keys);
}

}  // namespace loadsplit
