// The meet in the middle's writing stage. Within one size, the order of
// examination is the descending order of a subset's masks read side by side
// (outer, first half, second half). In passes, a walk over the outer
// subsets gathers the solutions of a run of cells (a size and an outer
// subset) that fills a pass, which are put in order and written; size by
// size, each outer subset's hits are found and its first-half subsets taken
// in descending order, with the second-half partners of the right size.

#include "search/meet_in_the_middle_writing.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "search/partner_walks.h"
#include "search/solution_list.h"
#include "search/subset_table.h"

namespace loadsplit {

std::int64_t outerSum(const MeetInTheMiddle::State& search, std::uint64_t outer) {
  const LoadRange& range = search.ranges.outer;
  std::int64_t sum = 0;
  for (int i = 0; i < range.count; ++i) {
    if ((outer >> (range.count - 1 - i)) & 1) sum += search.w[range.first + i];
  }
  return sum;
}

namespace {

// Up to 2^20 outer subsets, the sizes at which each has blocks are kept.
constexpr int kRememberedOuterLoads = 20;

// The writing stage, from one outer subset to the next.
struct Writer {
  MeetInTheMiddle::State& search;
  ListingSink& sink;
  std::uint64_t solutions = 0;
  PartnerTable hits{};
  std::uint64_t hitsOuter = 0;  // the outer subset `hits` belong to
  int size = 1;                 // the size and outer subset being written
  std::uint64_t outer = 0;
  // The hits of an outer subset are found again for every size, so the sizes
  // that can have blocks are remembered once known, while that takes little
  // room: leastSize[o] is kUnknown until then.
  std::vector<std::uint8_t> leastSize{}, mostSize{};
};

constexpr std::uint8_t kUnknown = 255, kNoSize = 254;

// Writes the blocks that pair the first-half subset `firstMask`, whose
// partners `hit` tells, with second-half subsets of `secondSize` loads;
// `masks` holds the outer mask.
void writePartners(Writer& writer, const Partners& hit, std::uint32_t firstMask, int secondSize,
                   RangeMasks masks) {
  const SubsetTable& second = writer.search.second;
  std::uint32_t begin[2], end[2];
  for (int t = 0; t < 2; ++t) {
    begin[t] = hit.begin[t];
    end[t] = hit.end[t];
    if (begin[t] < end[t]) narrowToSize(second, begin[t], end[t], secondSize);
  }
  masks.firstHalf = firstMask;
  // The two slices hold different sums, so they never share a mask.
  for (;;) {
    int t;
    if (begin[0] < end[0] && begin[1] < end[1]) {
      t = maskAt(second, begin[0]) > maskAt(second, begin[1]) ? 0 : 1;
    } else if (begin[0] < end[0]) {
      t = 0;
    } else if (begin[1] < end[1]) {
      t = 1;
    } else {
      break;
    }
    masks.secondHalf = maskAt(second, begin[t]);
    ++begin[t];
    ++writer.solutions;
    writer.sink.add(writer.solutions, masks, t);
  }
}

// Finds the hits of `outer` unless they are at hand, and remembers the sizes
// they can give. False when `size` is not among them.
bool prepareHits(Writer& writer, int size, std::uint64_t outer, int outerSize) {
  if (writer.hitsOuter == outer) return true;
  findHits(writer.search.first, writer.search.second, outerSum(writer.search, outer),
           writer.search.targets, writer.hits);
  writer.hitsOuter = outer;
  const int smallest =
      writer.hits.leastLoads == kNoPartners ? kNoSize : outerSize + writer.hits.leastLoads;
  const int largest = outerSize + writer.hits.mostLoads;
  if (writer.leastSize.empty()) return true;
  writer.leastSize[outer] = static_cast<std::uint8_t>(smallest);
  writer.mostSize[outer] = static_cast<std::uint8_t>(largest);
  return size >= smallest && size <= largest;
}

// Writes the blocks of `size` loads whose outer mask is `outer`.
void writeOuterSubset(Writer& writer, int size, std::uint64_t outer) {
  const int outerSize = std::popcount(outer);
  const LoadRanges& ranges = writer.search.ranges;
  if (outerSize > size || size - outerSize > ranges.firstHalf.count + ranges.secondHalf.count)
    return;
  if (!writer.leastSize.empty() && writer.leastSize[outer] != kUnknown &&
      (size < writer.leastSize[outer] || size > writer.mostSize[outer])) {
    return;
  }
  if (!prepareHits(writer, size, outer, outerSize)) return;
  RangeMasks masks;
  masks.outer = outer;
  const int halves = size - outerSize;
  const std::uint8_t* least = writer.hits.least.data();
  const std::uint8_t* most = writer.hits.most.data();
  // In descending order of the first half's masks, the order of examination.
  for (const std::uint32_t mask : writer.hits.withPartners) {
    if (halves < least[mask] || halves > most[mask]) continue;
    if (writer.sink.failed()) return;
    const Partners& hit = writer.hits.hit[mask];
    writePartners(writer, hit, mask, halves - std::popcount(mask), masks);
  }
}

// The solutions of the cell of `size` loads and outer subset `outer`.
std::uint64_t censusCell(const MeetInTheMiddle::State& search, int size, std::uint64_t outer) {
  const int halves = size - std::popcount(outer);
  if (halves < 0 || halves >= static_cast<int>(kCensusColumns)) return 0;
  return search.census[outer * kCensusColumns + static_cast<std::size_t>(halves)];
}

}  // namespace

// Passes serve when every cell of one size and one outer subset fits one.
bool passesServe(const MeetInTheMiddle::State& search) {
  if (search.census.empty()) return false;
  return std::all_of(search.census.begin(), search.census.end(),
                     [&](std::uint64_t cell) { return cell <= search.passRoom; });
}

namespace {

// Writes the listing in passes, each over a run of cells (a size and an
// outer subset) in the order of examination, which holds at most
// search.passRoom solutions: one walk over the outer subsets with solutions
// there gathers them, and they are put in order and written. Where a listing
// does not fit one batch, this walks the tables a few times instead of once
// for every size and outer subset. Returns the solutions written.
template <typename Solution>
std::uint64_t writePassesOf(MeetInTheMiddle::State& search, ListingSink& sink) {
  const std::uint64_t outers = search.outerSubsets;
  std::vector<Solution> found;
  found.reserve(static_cast<std::size_t>(
      std::min<std::uint64_t>(search.passRoom, cappedTo64(search.size.solutions))));
  std::vector<SizedOuter> sized(outers);
  std::vector<SizedOuter> walked;
  std::uint64_t number = 0;
  // The next cell to take: size `size`, outer subset `outer` - 1.
  int size = 1;
  std::uint64_t outer = outers;
  while (size <= search.n && !sink.failed()) {
    for (std::uint64_t o = 0; o < outers; ++o) {
      sized[o] = SizedOuter{OuterSubset{o, outerSum(search, o), std::popcount(o)}, 0, -1};
    }
    std::uint64_t taken = 0;
    while (size <= search.n) {
      if (outer == 0) {
        ++size;
        outer = outers;
        continue;
      }
      const std::uint64_t cell = censusCell(search, size, outer - 1);
      if (taken > 0 && taken + cell > search.passRoom) break;
      --outer;
      if (cell == 0) continue;
      SizedOuter& one = sized[outer];
      const int halves = size - one.outer.size;
      if (one.mostHalves < 0) one.leastHalves = halves;
      one.mostHalves = halves;
      taken += cell;
    }
    if (taken == 0) break;
    walked.clear();
    for (const SizedOuter& one : sized) {
      if (one.mostHalves >= 0) walked.push_back(one);
    }
    found.resize(static_cast<std::size_t>(taken));
    std::size_t filled = 0;
    for (std::size_t k = 0; k < walked.size(); k += kMostGroupedOuters) {
      const int count =
          static_cast<int>(std::min<std::size_t>(kMostGroupedOuters, walked.size() - k));
      filled += gatherGroupSolutions(search.first, search.second, &walked[k], count, search.targets,
                                     search.ranges, found.data() + filled, found.size() - filled);
      if (filled >= found.size()) filled = found.size();
    }
    found.resize(filled);
    sortByExamination(found);
    number = listSolutions(sink, found, search.ranges, number);
  }
  return number;
}

}  // namespace

std::uint64_t writeInPasses(MeetInTheMiddle::State& search, ListingSink& sink) {
  return search.packs ? writePassesOf<PackedSubset>(search, sink)
                      : writePassesOf<FoundSubset>(search, sink);
}

std::uint64_t writeSizeBySize(MeetInTheMiddle::State& search, ListingSink& sink) {
  // Every size looks up the sizes of its slices again.
  addSizeColumn(search.second);
  Writer writer{search, sink};
  writer.hitsOuter = search.outerSubsets;  // none yet
  if (search.ranges.outer.count <= kRememberedOuterLoads) {
    writer.leastSize.assign(search.outerSubsets, kUnknown);
    writer.mostSize.assign(search.outerSubsets, 0);
  }
  for (int size = 1; size <= search.n && !sink.failed(); ++size) {
    for (std::uint64_t outer = search.outerSubsets; outer-- > 0 && !sink.failed();) {
      writer.size = size;
      writer.outer = outer;
      writeOuterSubset(writer, size, outer);
    }
  }
  return writer.solutions;
}

}  // namespace loadsplit
