// Within one size, the order of examination is the descending order of a
// subset's masks read side by side (outer, first half, second half), load 1
// as the most significant bit. Both halves are listed once, sorted by sum.
// Finding the least deviation walks the two sorted halves against each other
// for every outer subset; counting then walks them for the targets half -
// least and half + least (or counts in bulk, by four tables). The writing
// stage is in meet_in_the_middle_writing.cpp.

#include "search/meet_in_the_middle.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <numeric>
#include <utility>
#include <vector>

#include "common/parallel.h"
#include "listing/block_sizes.h"
#include "search/branching.h"
#include "search/meet_in_the_middle_writing.h"
#include "search/partner_walks.h"
#include "search/quarter_count.h"
#include "search/solution_list.h"
#include "search/subset_table.h"

namespace loadsplit {

namespace {

// The most solutions gathered while counting (40 MB): beside the tables
// and their size totals, the whole search stays under 256 MB.
constexpr std::size_t kMostGatheredSolutions = std::size_t{5} << 19;

// The most solutions a pass of the writing gathers (96 MB): beside the two
// tables and the listing's buffers, the run stays under 256 MB. It replaces
// the table of hits, which writing without passes would take instead.
constexpr std::size_t kMostPassSolutions = std::size_t{6} << 20;

// Packed, as many solutions take half the memory: the count gathers as
// many as a pass (96 MB beside the tables and their size totals), so that
// a listing of up to 12 million is written with no walk of its own.
constexpr std::size_t kMostPackedSolutions = std::size_t{12} << 20;

// The most subsets one group of outer subsets gathers as slices while
// counting (32 MB of slices at most).
constexpr std::uint64_t kMostGroupSlices = std::uint64_t{1} << 21;

// From this many outer loads on (51 loads), the walks over the outer
// subsets take far longer than the count by four tables; below, the count
// in bulk would only add to a listing that fits.
constexpr int kBulkCountOuterLoads = 7;

// No deviation can undercut the distance from the half to the nearest multiple
// of the masses' greatest common divisor, since every sum is such a multiple.
std::int64_t provenBound(const FixedMass* w, int n, std::int64_t half) {
  std::int64_t divisor = 0;
  for (int i = 1; i <= n; ++i) divisor = std::gcd(divisor, std::int64_t{w[i]});
  if (divisor == 0) return 0;
  const std::int64_t rest = ((half % divisor) + divisor) % divisor;
  return std::min(rest, divisor - rest);
}

// A load that outweighs all the others together, every mass being at least
// 0: a part that holds it weighs at least the half and one that does not at
// most the half, so the least deviation is that of the load alone or of all
// the others, whichever is nearer. No walk then needs to look further.
struct DominantLoad {
  int load = 0;  // 0: none
  std::int64_t least = 0;
};

DominantLoad dominantLoad(const FixedMass* w, int n, std::int64_t half) {
  DominantLoad dominant;
  std::int64_t total = 0;
  int heaviest = 1;
  for (int i = 1; i <= n; ++i) {
    if (w[i] < 0) return dominant;
    total += w[i];
    if (w[i] > w[heaviest]) heaviest = i;
  }
  if (n <= 0 || w[heaviest] < total - w[heaviest]) return dominant;
  dominant.load = heaviest;
  dominant.least = std::min(w[heaviest] - half, half - (total - w[heaviest]));
  return dominant;
}

// The outer subset to start looking from: one whose sum, with an average
// subset of the halves, comes near the half. Beyond 44 loads the sums near
// the half are reached only by outer subsets of a certain weight, which
// counting from mask 0 would take ages to get to; subsets that differ from
// this one in a few of the last outer loads come near it too.
std::uint64_t startingOuterSubset(const MeetInTheMiddle::State& search) {
  const LoadRange& range = search.ranges.outer;
  if (range.count == 0) return 0;
  std::int64_t halves = 0;
  for (int i = search.ranges.firstHalf.first; i <= search.n; ++i) halves += search.w[i];
  const std::int64_t wanted = search.half - halves / 2;
  std::vector<int> order;
  for (int i = 0; i < range.count; ++i) order.push_back(i);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return search.w[range.first + a] > search.w[range.first + b];
  });
  std::uint64_t mask = 0;
  std::int64_t sum = 0;
  for (int i : order) {
    const std::int64_t mass = search.w[range.first + i];
    if (std::llabs(wanted - sum - mass) < std::llabs(wanted - sum)) {
      sum += mass;
      mask |= std::uint64_t{1} << (range.count - 1 - i);
    }
  }
  return mask;
}

void listHalves(MeetInTheMiddle::State& search) {
  // The halves are listed at the same time when they are large.
  const LoadRange* halves[2] = {&search.ranges.firstHalf, &search.ranges.secondHalf};
  SubsetTable* tables[2] = {&search.first, &search.second};
  const bool large = search.ranges.secondHalf.count >= kParallelListingLoads;
  runInParallel(large ? 2 : 1, [&](int part) {
    for (int half = part; half < 2; half += large ? 2 : 1)
      listSubsets(search.w, *halves[half], *tables[half]);
  });
}

// The least deviation over the outer subsets, and in `at` the first outer
// subset that has it. The walk stops at the bound no deviation undercuts, or
// after `mostOuterSubsets` outer subsets, leaving `proven` false when it
// stopped there with the bound unmet.
std::int64_t findLeastDeviation(MeetInTheMiddle::State& search, Progress& progress,
                                std::uint64_t mostOuterSubsets, std::uint64_t& at, bool& proven) {
  std::int64_t bound = provenBound(search.w, search.n, search.half);
  std::int64_t least = std::numeric_limits<std::int64_t>::max();
  at = search.startingOuter;
  proven = true;
  const DominantLoad dominant = dominantLoad(search.w, search.n, search.half);
  if (dominant.load > 0) {
    // The load's part, or the others', within the outer loads.
    const LoadRange& range = search.ranges.outer;
    const std::uint64_t all = search.outerSubsets - 1;
    const std::uint64_t own =
        dominant.load >= range.first && dominant.load < range.first + range.count
            ? std::uint64_t{1} << (range.count - 1 - (dominant.load - range.first))
            : 0;
    for (const std::uint64_t outer : {own, all ^ own}) {
      const std::int64_t here = leastDeviation(search.first, search.second, outerSum(search, outer),
                                               search.half, outer == 0, dominant.least);
      if (here < least) {
        least = here;
        at = outer;
      }
    }
    if (least <= dominant.least) return least;
    bound = std::max(bound, dominant.least);
  }
  // Every outer subset is visited once, in the order of step ^ start.
  for (std::uint64_t step = 0; step < search.outerSubsets && least > bound; ++step) {
    if (step == mostOuterSubsets) {
      proven = false;
      break;
    }
    const std::uint64_t outer = step ^ search.startingOuter;
    const std::int64_t here = leastDeviation(search.first, search.second, outerSum(search, outer),
                                             search.half, outer == 0, bound);
    if (here < least) {
      least = here;
      at = outer;
    }
    progress.update(ProgressStage::kLeastDifference,
                    static_cast<double>(step + 1) / static_cast<double>(search.outerSubsets));
  }
  return least;
}

// One first part made of outer subset `outer` and subsets of the halves
// whose sum meets a target, in `masks`; false where there is none. One walk
// up the first half and down the second, as the least deviation needs one
// part at it and no count.
bool firstPartAt(const MeetInTheMiddle::State& search, std::uint64_t outer,
                 const TargetSums& targets, RangeMasks& masks) {
  const SubsetTable& first = search.first;
  const SubsetTable& second = search.second;
  const std::int64_t outerMass = outerSum(search, outer);
  for (int t = 0; t < targets.count; ++t) {
    std::size_t i = 0, j = subsetCount(second);
    while (i < subsetCount(first) && j > 0) {
      const std::int64_t sum = outerMass + sumAt(first, i) + sumAt(second, j - 1);
      if (sum < targets.sum[t]) {
        ++i;
      } else if (sum > targets.sum[t]) {
        --j;
      } else if (outer == 0 && i == first.emptyAt && j - 1 == second.emptyAt) {
        // The empty subset is never a first part; a second-half subset of
        // the same sum (zero masses) beside it makes one with the same.
        if (j >= 2 && sumAt(second, j - 2) == sumAt(second, j - 1)) {
          masks = RangeMasks{outer, maskAt(first, i), maskAt(second, j - 2)};
          return true;
        }
        ++i;
      } else {
        masks = RangeMasks{outer, maskAt(first, i), maskAt(second, j - 1)};
        return true;
      }
    }
  }
  return false;
}

// The outer subsets a search in another order walks before the next order
// is tried: enough for the halves to reach the bound where that order suits
// the set, few enough that the orders that do not cost little.
constexpr std::uint64_t kLooksInEachOrder = 16;

// The least deviation, and one first part at it, from searches over the
// loads in orders of their own, mapped back to the loads' numbers. With the
// lightest outer, an outer subset shifts a sum too little to keep the halves
// from the half wherever their heavy loads lie close together; with the
// heaviest outer, the light loads in the halves reach any sum near the half
// where heavy loads in them would leave gaps (one load as heavy as the
// others together). Each is walked a few outer subsets at a time; the first
// to meet the bound gives the least, and where neither does, the lightest
// outer are walked to the end.
MeetInTheMiddle::Least leastOverOrders(const MeetInTheMiddle::State& search, Progress& progress) {
  const int outer = search.ranges.outer.count;
  const std::vector<int> orders[2] = {lightestFirst(search.w, search.n, outer),
                                      heaviestFirst(search.w, search.n, outer)};
  MeetInTheMiddle::Least least;
  for (const std::uint64_t looks : {kLooksInEachOrder, ~std::uint64_t{0}}) {
    for (const std::vector<int>& order : orders) {
      const std::vector<FixedMass> reordered = loadsInOrder(search.w, order);
      MeetInTheMiddle reorderedSearch(reordered.data(), search.n, search.ranges);
      least = reorderedSearch.findLeast(progress, looks);
      if (!least.proven) continue;
      for (int& load : least.example) load = order[static_cast<std::size_t>(load)];
      std::sort(least.example.begin(), least.example.end());
      return least;
    }
  }
  return least;
}

// Takes the counts up to outer step `step` into the listing's size. False
// when they pass `byteBound` before the last outer subset: the count stops
// there, incomplete.
bool takeCounts(MeetInTheMiddle::State& search, const BlockSizes& sizes,
                const std::uint64_t subsets[2], const std::uint64_t loads[2], std::uint64_t step,
                std::uint64_t byteBound, Progress& progress) {
  ListingSize& listing = search.size;
  listing.solutions = subsets[0] + subsets[1];
  listing.bytes = listingBytes(sizes, subsets, loads);
  progress.update(ProgressStage::kCounting,
                  static_cast<double>(step + 1) / static_cast<double>(search.outerSubsets));
  if (listing.bytes > byteBound && step + 1 < search.outerSubsets) {
    listing.complete = false;
    return false;
  }
  return true;
}

// The most solutions worth gathering for a listing that fits `byteBound`:
// no more than the bound's bytes hold blocks of the smallest size (more are
// never written, and gathering them would only take memory), nor than the
// room for them.
std::size_t mostGathered(const MeetInTheMiddle::State& search, const BlockSizes& sizes,
                         std::uint64_t byteBound) {
  const std::uint64_t fixed = std::min(sizes.fixed[0], sizes.fixed[1]);
  const std::uint64_t smallest = fixed > static_cast<std::uint64_t>(search.n)
                                     ? fixed - static_cast<std::uint64_t>(search.n)
                                     : 1;
  return static_cast<std::size_t>(
      std::min<std::uint64_t>(search.gatherRoom, byteBound / smallest + 1));
}

// The branches the walk by branching is given before the walks over the
// outer subsets take over: a millisecond where it cannot end them. Where a
// few heavy loads decide the parts, it takes a few thousand.
constexpr std::uint64_t kBranchingSteps = std::uint64_t{1} << 14;

void keepSolution(std::vector<FoundSubset>& found, const FoundSubset& solution, const LoadRanges&) {
  found.push_back(solution);
}
void keepSolution(std::vector<PackedSubset>& found, const FoundSubset& solution,
                  const LoadRanges& ranges) {
  found.emplace_back();
  makeSolution(found.back(), masksOf(solution, ranges), ranges, sizeOf(solution),
               targetOf(solution));
}

// From 51 loads on, where a few heavy loads decide the parts, the walk by
// branching has every solution at once: the listing is counted exactly and
// gathered whole, with no walk over the outer subsets, whose number would
// be the same. False, with nothing gathered, where it has not.
template <typename Solution>
bool gatherByBranching(MeetInTheMiddle::State& search, std::uint64_t byteBound,
                       const BlockSizes& sizes, std::vector<Solution>& found) {
  found.clear();
  BranchedSolutions branched;
  const bool whole = branchForSolutions(
      search.w, search.n, search.targets, mostGathered(search, sizes, byteBound), kBranchingSteps,
      [&](const FoundSubset& solution) { keepSolution(found, solution, search.ranges); }, branched);
  if (!whole) {
    std::vector<Solution>().swap(found);
    return false;
  }
  ListingSize& listing = search.size;
  listing.complete = true;
  listing.solutions = branched.subsets[0] + branched.subsets[1];
  listing.bytes = listingBytes(sizes, branched.subsets, branched.loads);
  if (!found.empty()) {
    listing.example =
        loadsOf(foundOf(masksOf(found.front(), search.ranges), search.ranges, 0, 0), search.n);
  }
  search.gatheredAll = true;
  return true;
}

// Beyond 44 loads the listing is counted from each outer subset's hits, and
// while it fits one batch its solutions are gathered on the way, to be put
// in order and written without finding the hits again for every size.
template <typename Solution>
void countAndGather(MeetInTheMiddle::State& search, std::uint64_t byteBound,
                    const BlockSizes& sizes, Progress& progress, std::vector<Solution>& found) {
  const SubsetTable& first = search.first;
  const SubsetTable& second = search.second;
  ListingSize& listing = search.size;
  std::uint64_t subsets[2] = {0, 0}, loads[2] = {0, 0};
  const std::size_t most = mostGathered(search, sizes, byteBound);
  found.clear();
  // Set aside at once: the memory is taken as it is filled, and growing would
  // hold the old and the new copy at the same time.
  found.reserve(most);
  std::vector<std::uint64_t> census;
  if (search.ranges.outer.count <= kCensusOuterLoads)
    census.assign(search.outerSubsets * kCensusColumns, 0);
  search.gatheredAll = true;
  // The outer subsets are walked a group at a time, and taken one by one in
  // their order, as if walked alone.
  GatheredPartners group[kMostGroupedOuters];
  OuterSubset outers[kMostGroupedOuters];
  for (std::uint64_t step = 0; step < search.outerSubsets;) {
    const int count =
        static_cast<int>(std::min<std::uint64_t>(kMostGroupedOuters, search.outerSubsets - step));
    for (int k = 0; k < count; ++k) {
      const std::uint64_t outer = (step + static_cast<std::uint64_t>(k)) ^ search.startingOuter;
      outers[k] = OuterSubset{outer, outerSum(search, outer), std::popcount(outer)};
    }
    // A group's slices (16 bytes each, one a subset where sums are distinct)
    // stand beside the solutions gathered: past kMostGroupSlices the listing
    // is written in passes instead, and the run stays under 256 MB.
    const std::uint64_t room =
        search.gatheredAll ? std::min<std::uint64_t>(most - found.size(), kMostGroupSlices) : 0;
    gatherGroupPartners(first, second, outers, count, search.targets, room, group);
    for (int k = 0; k < count; ++k, ++step) {
      const GatheredPartners& hits = group[k];
      const std::uint64_t outer = outers[k].mask;
      const int outerSize = outers[k].size;
      for (int t = 0; t < 2; ++t) {
        subsets[t] += hits.subsets[t];
        loads[t] += hits.loads[t];
      }
      if (!census.empty()) {
        std::copy(hits.bySize, hits.bySize + kCensusColumns,
                  census.begin() + static_cast<std::ptrdiff_t>(outer * kCensusColumns));
      }
      if (listing.example.empty() && hits.found) {
        listing.example = loadsOf(foundOf(hits.example, search.ranges, 0, 0), search.n);
      }
      if (search.gatheredAll && !hits.complete) {
        search.gatheredAll = false;
        std::vector<Solution>().swap(found);
      }
      if (search.gatheredAll) {
        for (const PartnerSlice& slice : hits.slices) {
          RangeMasks masks{outer, maskAt(first, slice.first), 0};
          const int firstSize = outerSize + sizeAt(first, slice.first);
          for (std::uint32_t at = slice.at; at < slice.stop; ++at) {
            masks.secondHalf = maskAt(second, at);
            found.emplace_back();
            makeSolution(found.back(), masks, search.ranges, firstSize + sizeAt(second, at),
                         slice.target);
          }
        }
      }
      if (!takeCounts(search, sizes, subsets, loads, step, byteBound, progress)) {
        search.gatheredAll = false;
        std::vector<Solution>().swap(found);
        return;
      }
    }
  }
  if (!search.gatheredAll) search.census = std::move(census);
}

// The blocks and bytes of the listing, outer subset by outer subset, until
// the bytes pass `byteBound`.
void countListing(MeetInTheMiddle::State& search, std::uint64_t byteBound, Progress& progress) {
  // Beyond 44 loads the totals cost more than adding up slices of a few subsets.
  const SubsetTable& second = search.second;
  if (search.ranges.outer.count == 0 || second.repeatedSums > subsetCount(second) / 16) {
    addSizeTotals(search.second);
  }
  BlockSizes sizes;
  measureBlocks(search.w, search.n, search.targets.sum, 2 * search.half, sizes);
  ListingSize& listing = search.size;
  listing.complete = true;
  // With more outer loads the listing is counted in bulk first: one that
  // cannot fit is refused from that count, whatever the number of loads and
  // the size of the disk. One that fits is counted again as it is gathered
  // (and its solutions by size kept for the passes of the writing), unless
  // that walk would serve nothing.
  if (search.ranges.outer.count >= kBulkCountOuterLoads && search.n >= search.branchingLoads) {
    const bool gathered = search.packs
                              ? gatherByBranching(search, byteBound, sizes, search.packed)
                              : gatherByBranching(search, byteBound, sizes, search.gathered);
    if (gathered) return;
  }
  if (search.ranges.outer.count >= kBulkCountOuterLoads) {
    QuarterCount bulk;
    countByQuarters(search.w, search.n, search.targets, sizes, byteBound, progress, bulk);
    const std::uint64_t solutions = bulk.subsets[0] + bulk.subsets[1];
    const bool refused = !bulk.complete || bulk.bytes > byteBound;
    // Beyond the outer loads whose solutions by size the count keeps for
    // the passes, a listing too long to gather is written size by size,
    // and its count walk would add nothing.
    const bool countedForNothing =
        solutions > search.gatherRoom && search.ranges.outer.count > kCensusOuterLoads;
    if (refused || countedForNothing) {
      listing.complete = bulk.complete;
      listing.solutions = solutions < bulk.subsets[0] ? ~std::uint64_t{0} : solutions;
      listing.bytes = bulk.bytes;
      // The search that found the least difference has one at it in hand.
      listing.example = search.given.example;
      return;
    }
  }
  if (search.ranges.outer.count > 0) {
    if (search.packs) {
      countAndGather(search, byteBound, sizes, progress, search.packed);
    } else {
      countAndGather(search, byteBound, sizes, progress, search.gathered);
    }
    return;
  }
  PartnerCount count;
  for (std::uint64_t step = 0; step < search.outerSubsets; ++step) {
    const std::uint64_t outer = step ^ search.startingOuter;
    countPartners(search.first, search.second, outer, outerSum(search, outer), std::popcount(outer),
                  search.targets, count);
    if (!takeCounts(search, sizes, count.subsets, count.loads, step, byteBound, progress)) break;
  }
  if (count.found) listing.example = loadsOf(foundOf(count.example, search.ranges, 0, 0), search.n);
}

}  // namespace

MeetInTheMiddle::MeetInTheMiddle(const FixedMass* w, int n, const LoadRanges& ranges,
                                 std::size_t batchSolutions, bool packs, int branchingLoads) {
  s_.packs = packs && n <= kMostPackedLoads;
  s_.branchingLoads = branchingLoads;
  const std::size_t gatherRoom = s_.packs ? kMostPackedSolutions : kMostGatheredSolutions;
  const std::size_t passRoom = s_.packs ? kMostPackedSolutions : kMostPassSolutions;
  s_.gatherRoom = batchSolutions > 0 ? batchSolutions : gatherRoom;
  s_.passRoom = batchSolutions > 0 ? batchSolutions : passRoom;
  s_.w = w;
  s_.n = n;
  s_.ranges = ranges;
  s_.outerSubsets = std::uint64_t{1} << ranges.outer.count;
}

bool MeetInTheMiddle::prepare(std::uint64_t byteBound, Progress& progress) {
  State& search = s_;
  const FixedMass* w = search.w;
  const int n = search.n;
  const LoadRanges& ranges = search.ranges;
  search.size = ListingSize();
  search.size.known = true;
  search.size.complete = true;
  search.writes = false;
  search.gatheredAll = false;
  search.gathered.clear();
  search.packed.clear();
  search.census.clear();
  if (!halfOfTotal(w, n, search.half)) return true;

  progress.start();
  if (ranges.outer.count > 0 && !search.leastGiven) {
    search.given = leastOverOrders(search, progress);
    search.leastGiven = true;
  }
  listHalves(search);
  search.startingOuter = startingOuterSubset(search);
  if (search.leastGiven) {
    search.least = search.given.deviation;
  } else {
    std::uint64_t at = 0;
    bool proven = true;
    search.least = findLeastDeviation(search, progress, ~std::uint64_t{0}, at, proven);
  }
  // The best deviation starts at twice the half and only a tie with it is kept.
  search.writes = search.least <= 2 * search.half;
  if (search.writes) {
    search.targets = targetsAt(search.half, search.least);
    search.size.least = search.least;
    countListing(search, byteBound, progress);
    if (search.size.example.empty() && search.leastGiven)
      search.size.example = search.given.example;
    // Only counting needs the size totals; the writing stage's hits need the memory.
    TableColumn<std::uint32_t>().swap(search.second.sizesBefore);
  }
  return true;
}

MeetInTheMiddle::Least MeetInTheMiddle::findLeast(Progress& progress,
                                                  std::uint64_t mostOuterSubsets) {
  State& search = s_;
  Least least;
  if (!halfOfTotal(search.w, search.n, search.half)) return least;
  listHalves(search);
  search.startingOuter = startingOuterSubset(search);
  std::uint64_t at = 0;
  least.deviation = findLeastDeviation(search, progress, mostOuterSubsets, at, least.proven);
  least.writes = least.proven && least.deviation <= 2 * search.half;
  if (least.writes) {
    const TargetSums targets = targetsAt(search.half, least.deviation);
    RangeMasks example;
    if (firstPartAt(search, at, targets, example))
      least.example = loadsOf(foundOf(example, search.ranges, 0, 0), search.n);
  }
  search.first = SubsetTable();
  search.second = SubsetTable();
  return least;
}

SearchCounts MeetInTheMiddle::write(ListingSink& sink, Progress& progress) {
  State& search = s_;
  SearchCounts counts;
  if (search.n <= 0) return counts;
  counts.viewed = viewedAfter(search.n);
  if (!search.writes) {
    progress.finish();
    return counts;
  }
  const ListingShape shape{search.w,        search.n,
                           search.ranges,   {search.targets.sum[0], search.targets.sum[1]},
                           2 * search.half, cappedTo64(search.size.bytes)};
  // Gathered solutions are put in order, and the tables let go, while the
  // blocks' pieces are formatted and the files' space is set aside.
  runInParallel(search.gatheredAll ? 2 : 1, [&](int part) {
    if (part == 1) {
      if (search.packs) {
        sortByExamination(search.packed);
      } else {
        sortByExamination(search.gathered);
      }
      // The tables have done their work; their memory goes to the listing.
      search.first = SubsetTable();
      search.second = SubsetTable();
      return;
    }
    sink.begin(shape);
  });
  if (search.gatheredAll) {
    counts.solutions = search.packs ? listSolutions(sink, search.packed, search.ranges, 0)
                                    : listSolutions(sink, search.gathered, search.ranges, 0);
    std::vector<FoundSubset>().swap(search.gathered);
    std::vector<PackedSubset>().swap(search.packed);
    sink.end();
    progress.finish();
    return counts;
  }
  if (passesServe(search)) {
    counts.solutions = writeInPasses(search, sink);
    sink.end();
    progress.finish();
    return counts;
  }
  counts.solutions = writeSizeBySize(search, sink);
  sink.end();
  progress.finish();
  return counts;
}

}  // namespace loadsplit
