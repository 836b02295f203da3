// Within one size, the order of examination is the descending order of a
// subset's masks read side by side (outer, first half, second half), load 1
// as the most significant bit. Both halves are listed once, sorted by sum.
// The search runs in two stages. Finding the least deviation walks the two
// sorted halves against each other for every outer subset. Writing then, size
// by size, takes each outer subset and each first-half subset in descending
// order, and writes the second-half subsets of the right size whose sums hit
// one of the two targets half - least and half + least, in descending order.

#include "search/meet_in_the_middle.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

#include "common/progress.h"
#include "search/solution_block.h"
#include "search/subset_table.h"

namespace {

// Up to 2^20 outer subsets, the sizes at which each has blocks are kept.
constexpr int kRememberedOuterLoads = 20;

// What the stages share: the loads, their runs and the two subset tables.
struct HalfTables {
  const FixedMass* w;
  int n;
  LoadRuns runs;
  std::uint64_t outerSubsets;
  SubsetTable first, second;
};

std::int64_t outerSum(const HalfTables& tables, std::uint64_t outer) {
  const LoadRun& run = tables.runs.outer;
  std::int64_t sum = 0;
  for (int i = 0; i < run.count; ++i) {
    if ((outer >> (run.count - 1 - i)) & 1) sum += tables.w[run.first + i];
  }
  return sum;
}

std::int64_t findLeastDeviation(const HalfTables& tables, std::int64_t half,
                                ProgressLine& progress) {
  std::int64_t least = std::numeric_limits<std::int64_t>::max();
  for (std::uint64_t outer = 0; outer < tables.outerSubsets && least != 0; ++outer) {
    least = std::min(least, leastDeviation(tables.first, tables.second, outerSum(tables, outer),
                                           half, outer == 0));
    updateProgress(progress, ProgressStage::kLeastDifference,
                   static_cast<double>(outer + 1) / static_cast<double>(tables.outerSubsets));
  }
  return least;
}

// The writing stage, from one outer subset to the next.
struct Writer {
  const HalfTables& tables;
  Targets targets;
  FileWriter& scratch;
  ProgressLine& progress;
  BlockPieces pieces{};
  BlockBatch batch{};
  std::uint64_t solutions = 0;
  std::vector<Hit> hits{};
  std::uint64_t hitsOuter = 0;  // the outer subset `hits` belong to
  std::uint64_t steps = 0;
  // The hits of an outer subset are found again for every size, so the sizes
  // that can have blocks are remembered once known, while that takes little
  // room: leastSize[o] is kUnknown until then.
  std::vector<std::uint8_t> leastSize{}, mostSize{};
};

constexpr std::uint8_t kUnknown = 255, kNoSize = 254;

// Sizes are about equally costly to look through, whatever they write; a step
// that found hits is costly and always takes a look at the clock.
void tick(Writer& writer, int size, std::uint64_t outer, bool costly) {
  if ((++writer.steps & 0xFFF) != 0 && !costly) return;
  const double subsets = static_cast<double>(writer.tables.outerSubsets);
  const double inSize = static_cast<double>(writer.tables.outerSubsets - outer) / subsets;
  updateProgress(writer.progress, ProgressStage::kWritingSolutions,
                 (size - 1 + inSize) / writer.tables.n);
}

// Writes the blocks of `size` loads that pair the first-half subset of `hit`
// with second-half subsets; `masks` holds the outer mask.
void writeHit(Writer& writer, int size, const Hit& hit, int secondSize, RunMasks masks) {
  const SubsetTable& second = writer.tables.second;
  std::uint32_t begin[2], end[2];
  for (int t = 0; t < 2; ++t) {
    begin[t] = hit.begin[t];
    end[t] = hit.end[t];
    if (begin[t] < end[t]) narrowToSize(second, begin[t], end[t], secondSize);
  }
  masks.firstHalf = hit.mask;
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
    masks.secondHalf = second.mask[begin[t]];
    ++begin[t];
    tick(writer, size, masks.outer, false);
    ++writer.solutions;
    addBlock(writer.batch, writer.pieces, writer.solutions, masks, t, writer.scratch);
  }
}

// Finds the hits of `outer` unless they are at hand, and remembers the sizes
// they can give. False when `size` is not among them.
bool prepareHits(Writer& writer, int size, std::uint64_t outer, int outerSize) {
  if (writer.hitsOuter == outer) return true;
  findHits(writer.tables.first, writer.tables.second, outerSum(writer.tables, outer),
           writer.targets, writer.hits);
  writer.hitsOuter = outer;
  tick(writer, size, outer, true);
  if (writer.leastSize.empty()) return true;
  int smallest = kNoSize, largest = 0;
  for (const Hit& hit : writer.hits) {
    smallest = std::min(smallest, outerSize + hit.firstSize + hit.leastSecondSize);
    largest = std::max(largest, outerSize + hit.firstSize + hit.mostSecondSize);
  }
  writer.leastSize[outer] = static_cast<std::uint8_t>(smallest);
  writer.mostSize[outer] = static_cast<std::uint8_t>(largest);
  return size >= smallest && size <= largest;
}

// Writes the blocks of `size` loads whose outer mask is `outer`.
void writeOuterSubset(Writer& writer, int size, std::uint64_t outer) {
  tick(writer, size, outer, false);
  const int outerSize = std::popcount(outer);
  const LoadRuns& runs = writer.tables.runs;
  if (outerSize > size || size - outerSize > runs.firstHalf.count + runs.secondHalf.count) return;
  if (!writer.leastSize.empty() && writer.leastSize[outer] != kUnknown &&
      (size < writer.leastSize[outer] || size > writer.mostSize[outer])) {
    return;
  }
  if (!prepareHits(writer, size, outer, outerSize)) return;
  RunMasks masks;
  masks.outer = outer;
  for (const Hit& hit : writer.hits) {
    tick(writer, size, outer, false);
    const int secondSize = size - outerSize - hit.firstSize;
    if (secondSize < hit.leastSecondSize || secondSize > hit.mostSecondSize) continue;
    writeHit(writer, size, hit, secondSize, masks);
  }
}

// Writes every block whose deviation is `least`, in the order of examination,
// and returns how many.
std::uint64_t writeSolutions(const HalfTables& tables, std::int64_t half, std::int64_t least,
                             FileWriter& scratch, ProgressLine& progress) {
  Writer writer{tables, Targets{{half - least, half + least}, least == 0 ? 1 : 2}, scratch,
                progress};
  prepareBlockPieces(tables.w, tables.n, tables.runs, writer.targets.sum, 2 * half, writer.pieces);
  startBatch(writer.batch, writer.pieces);
  writer.hitsOuter = tables.outerSubsets;  // none yet
  if (tables.runs.outer.count <= kRememberedOuterLoads) {
    writer.leastSize.assign(tables.outerSubsets, kUnknown);
    writer.mostSize.assign(tables.outerSubsets, 0);
  }
  for (int size = 1; size <= tables.n; ++size) {
    for (std::uint64_t outer = tables.outerSubsets; outer-- > 0;) {
      writeOuterSubset(writer, size, outer);
    }
  }
  flushBatch(writer.batch, scratch);
  return writer.solutions;
}

}  // namespace

SearchCounts meetInTheMiddle(const FixedMass* w, int n, FileWriter& scratch) {
  return meetInTheMiddle(w, n, scratch, splitIntoRuns(n));
}

SearchCounts meetInTheMiddle(const FixedMass* w, int n, FileWriter& scratch, const LoadRuns& runs) {
  SearchCounts counts;
  if (n <= 0) return counts;
  counts.viewed = n < 64 ? std::uint64_t{1} << n : std::numeric_limits<std::uint64_t>::max();
  std::int64_t total = 0;
  for (int i = 1; i <= n; ++i) total += w[i];
  const std::int64_t half = total / 2;
  // No deviation is negative, so a negative total leaves nothing to write.
  if (2 * half < 0) return counts;

  ProgressLine progress;
  startProgress(progress);
  HalfTables tables{w, n, runs, std::uint64_t{1} << runs.outer.count, {}, {}};
  listSubsets(w, runs.firstHalf, tables.first);
  listSubsets(w, runs.secondHalf, tables.second);
  const std::int64_t least = findLeastDeviation(tables, half, progress);
  // The best deviation starts at twice the half and only a tie with it is kept.
  if (least <= 2 * half) counts.solutions = writeSolutions(tables, half, least, scratch, progress);
  finishProgress(progress);
  return counts;
}
