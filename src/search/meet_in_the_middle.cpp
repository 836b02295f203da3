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
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/progress.h"
#include "search/partition_search.h"
#include "search/solution_block.h"

namespace {

// The subsets of one run of loads, sorted by sum, then size, then mask
// descending, so that the subsets with one sum and one size form a slice in
// the order of examination. Bit count-1-i of a mask is the run's load i.
struct SortedSubsets {
  std::vector<std::int64_t> sum;
  std::vector<std::uint32_t> mask;
  std::vector<std::uint8_t> size;  // loads in the subset
  std::size_t emptyAt = 0;         // where the empty subset stands
};

// Lists the subsets of the loads w[first..first+count-1]. Adding one load to
// a sorted list keeps both the list and its shifted copy sorted, so each load
// costs one merge rather than a sort. The merge runs from the back, in place:
// the place it writes lies beyond everything still to be read.
void listSubsets(const FixedMass* w, int first, int count, SortedSubsets& out) {
  const std::size_t total = std::size_t{1} << count;
  out.sum.assign(total, 0);
  out.mask.assign(total, 0);
  out.size.assign(total, 0);
  std::int64_t* sum = out.sum.data();
  std::uint32_t* mask = out.mask.data();
  std::uint8_t* size = out.size.data();
  for (int i = 0; i < count; ++i) {
    const std::uint32_t bit = std::uint32_t{1} << (count - 1 - i);
    const std::int64_t add = w[first + i];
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
// the second half whose sums meet the low and the high target, and the range
// of sizes found in them.
struct Hit {
  std::uint32_t mask;
  std::uint32_t begin[2];
  std::uint32_t end[2];
  std::uint8_t firstSize;
  std::uint8_t leastSecondSize;
  std::uint8_t mostSecondSize;
};

// Collects the hits for the given outer sum, in descending mask order.
void findHits(const SortedSubsets& first, const SortedSubsets& second, std::int64_t outer,
              const std::int64_t targets[2], int targetCount, std::vector<Hit>& hits) {
  hits.clear();
  const std::size_t size = second.sum.size();
  const std::int64_t* sums = second.sum.data();
  std::size_t from[2] = {size, size};  // the first index whose sum is at least the wanted one
  for (std::size_t i = 0; i < first.sum.size(); ++i) {
    Hit hit{first.mask[i], {0, 0}, {0, 0}, first.size[i], 255, 0};
    for (int t = 0; t < targetCount; ++t) {
      const std::int64_t want = targets[t] - outer - first.sum[i];
      std::size_t at = from[t];
      while (at > 0 && sums[at - 1] >= want) --at;
      from[t] = at;
      if (at == size || sums[at] != want) continue;
      std::size_t end = at + 1;
      while (end < size && sums[end] == want) ++end;
      hit.begin[t] = static_cast<std::uint32_t>(at);
      hit.end[t] = static_cast<std::uint32_t>(end);
      hit.leastSecondSize = std::min(hit.leastSecondSize, second.size[at]);
      hit.mostSecondSize = std::max(hit.mostSecondSize, second.size[end - 1]);
    }
    if (hit.leastSecondSize <= hit.mostSecondSize) hits.push_back(hit);
  }
  std::sort(hits.begin(), hits.end(), [](const Hit& x, const Hit& y) { return x.mask > y.mask; });
}

// Narrows the slice [begin, end) to its subsets of `size` loads.
void narrowToSize(const SortedSubsets& second, std::uint32_t& begin, std::uint32_t& end, int size) {
  const std::uint8_t* sizes = second.size.data();
  begin = static_cast<std::uint32_t>(
      std::partition_point(sizes + begin, sizes + end, [size](int s) { return s < size; }) - sizes);
  end = static_cast<std::uint32_t>(
      std::partition_point(sizes + begin, sizes + end, [size](int s) { return s <= size; }) -
      sizes);
}

// A text with each "\n" as the CR LF it becomes on disk; blocks are
// assembled in that form and handed to the scratch file verbatim.
std::string onDisk(std::string_view text) {
  std::string out;
  appendOnDisk(out, text);
  return out;
}

// Up to 2^20 outer subsets, the sizes at which each has blocks are kept.
constexpr int kRememberedOuterLoads = 20;

// Blocks are assembled from whole pieces: per group of up to kChunkLoads
// consecutive loads, the lines it gives for each mask of the group are
// formatted once.
constexpr int kChunkLoads = 8;

// One group of loads within a run: bits shift..shift+width-1 of the run's
// mask. For group mask m, text[at[2m], at[2m+1]) holds the first-part lines
// of the loads in m and text[at[2m+1], at[2m+2]) the second-part lines of
// the others.
struct ChunkLines {
  int shift = 0;
  std::uint64_t bits = 0;
  std::string text;
  std::vector<std::uint32_t> at;
};

// Adds the groups of the loads from..from+count-1, whose lines on disk are
// first[load] and second[load].
void addChunks(const std::vector<std::string>& first, const std::vector<std::string>& second,
               int from, int count, std::vector<ChunkLines>& chunks) {
  for (int start = 0; start < count; start += kChunkLoads) {
    ChunkLines chunk;
    const int width = std::min(kChunkLoads, count - start);
    chunk.shift = count - start - width;
    chunk.bits = (std::uint64_t{1} << width) - 1;
    chunk.at.reserve(2 * (chunk.bits + 1) + 1);
    for (std::uint32_t m = 0; m <= chunk.bits; ++m) {
      for (int part = 0; part < 2; ++part) {
        chunk.at.push_back(static_cast<std::uint32_t>(chunk.text.size()));
        for (int i = 0; i < width; ++i) {
          const bool chosen = (m >> (width - 1 - i)) & 1;
          const int load = from + start + i;
          if (part == 0 && chosen) chunk.text += first[load];
          if (part == 1 && !chosen) chunk.text += second[load];
        }
      }
    }
    chunk.at.push_back(static_cast<std::uint32_t>(chunk.text.size()));
    chunks.push_back(std::move(chunk));
  }
}

// Where blocks are assembled: a batch handed to the scratch file whole. The
// system takes large writes at less cost, but fresh memory costs too: the
// first batches are small and reuse their memory, and only a large output
// moves on to batches of kBatchBytes.
constexpr std::size_t kBatchBytes = std::size_t{1} << 20;
constexpr std::size_t kFirstBatchBytes = std::size_t{1} << 16;
constexpr int kFirstBatches = 64;

// Everything a block is made of, formatted before the first block.
struct BlockPieces {
  std::string before;        // "Решение "
  std::string after;         // " : " and the first heading
  std::string firstMass[2];  // the first part's mass line, per target
  std::string secondHeading;
  std::string secondMass[2];          // the second part's mass line and the empty line
  std::vector<ChunkLines> chunks[3];  // outer loads, first half, second half
  std::size_t longest = 0;            // no block is longer
};

void preparePieces(const FixedMass* w, int n, const int from[3], const int count[3],
                   const std::int64_t targets[2], std::int64_t twoHalves, BlockPieces& pieces) {
  LoadLines lines;
  prepareLoadLines(w, n, lines);
  pieces.before = onDisk(texts::kSolutionBefore.view());
  pieces.after = onDisk(texts::kSolutionAfter.view()) + onDisk(texts::kFirstPart.view());
  pieces.secondHeading = onDisk(texts::kSecondPart.view());
  for (int t = 0; t < 2; ++t) {
    std::string line(texts::kFirstMass.view());
    appendKilograms(line, targets[t]);
    pieces.firstMass[t] = onDisk(line + "\n");
    line.assign(texts::kSecondMass.view());
    appendKilograms(line, twoHalves - targets[t]);
    pieces.secondMass[t] = onDisk(line + "\n\n");
  }
  std::size_t longest = pieces.before.size() + 20 + pieces.after.size() +
                        pieces.secondHeading.size() +
                        std::max(pieces.firstMass[0].size(), pieces.firstMass[1].size()) +
                        std::max(pieces.secondMass[0].size(), pieces.secondMass[1].size());
  std::vector<std::string> first(static_cast<std::size_t>(n) + 1), second(first.size());
  for (int i = 1; i <= n; ++i) {
    first[i] = onDisk(lines.first[i]);
    second[i] = onDisk(lines.second[i]);
    longest += std::max(first[i].size(), second[i].size());
  }
  pieces.longest = longest;
  for (int run = 0; run < 3; ++run) {
    addChunks(first, second, from[run], count[run], pieces.chunks[run]);
  }
}

char* appendPiece(char* out, std::string_view piece) {
  std::memcpy(out, piece.data(), piece.size());
  return out + piece.size();
}

// Assembles the block of the subset with run masks masks[0..2] at `out`
// (room for pieces.longest bytes) and returns its end.
char* appendBlock(char* out, const BlockPieces& pieces, std::uint64_t number,
                  const std::uint64_t masks[3], int target) {
  out = appendPiece(out, pieces.before);
  out = std::to_chars(out, out + 20, number).ptr;
  out = appendPiece(out, pieces.after);
  for (int part = 0; part < 2; ++part) {
    for (int run = 0; run < 3; ++run) {
      for (const ChunkLines& chunk : pieces.chunks[run]) {
        const std::uint64_t m = (masks[run] >> chunk.shift) & chunk.bits;
        const std::uint32_t begin = chunk.at[2 * m + part], end = chunk.at[2 * m + part + 1];
        std::memcpy(out, chunk.text.data() + begin, end - begin);
        out += end - begin;
      }
    }
    if (part == 0) {
      out = appendPiece(out, pieces.firstMass[target]);
      out = appendPiece(out, pieces.secondHeading);
    }
  }
  return appendPiece(out, pieces.secondMass[target]);
}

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
  const int from[3] = {1, outerCount + 1, outerCount + firstCount + 1};
  const int count[3] = {outerCount, firstCount, secondCount};
  const std::uint64_t outerSubsets = std::uint64_t{1} << outerCount;

  ProgressLine progress;
  startProgress(progress);

  SortedSubsets first, second;
  listSubsets(w, from[1], firstCount, first);
  listSubsets(w, from[2], secondCount, second);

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
  BlockPieces pieces;
  preparePieces(w, n, from, count, targets, 2 * half, pieces);
  // Left uninitialised: a small run touches only the memory it writes.
  std::unique_ptr<char[]> batch(new char[kBatchBytes + pieces.longest]);
  char* const batchStart = batch.get();
  std::size_t batchBytes = kFirstBatchBytes;
  int batches = 0;
  char* next = batchStart;
  std::vector<Hit> hits;
  std::uint64_t hitsOuter = outerSubsets;  // the outer subset `hits` belong to; none yet
  std::uint64_t steps = 0;
  // The hits of an outer subset are found again for every size, so the sizes
  // that can have blocks are remembered once known, while that takes little room.
  constexpr std::uint8_t kUnknown = 255, kNone = 254;
  const bool remember = outerCount <= kRememberedOuterLoads;
  std::vector<std::uint8_t> leastSize(remember ? outerSubsets : 0, kUnknown);
  std::vector<std::uint8_t> mostSize(remember ? outerSubsets : 0, 0);

  for (int k = 1; k <= n; ++k) {
    for (std::uint64_t o = outerSubsets; o-- > 0;) {
      // Sizes are about equally costly to look through, whatever they write.
      // Finding hits is costly, so it is always followed by a look at the clock.
      auto tick = [&](bool now) {
        if ((++steps & 0xFFF) != 0 && !now) return;
        double inSize = static_cast<double>(outerSubsets - o) / static_cast<double>(outerSubsets);
        updateProgress(progress, ProgressStage::kWritingSolutions, (k - 1 + inSize) / n);
      };
      tick(false);
      const int outerSize = std::popcount(o);
      if (outerSize > k || k - outerSize > firstCount + secondCount) continue;
      if (remember && leastSize[o] != kUnknown && (k < leastSize[o] || k > mostSize[o])) continue;
      if (hitsOuter != o) {
        findHits(first, second, outerSum(o), targets, targetCount, hits);
        hitsOuter = o;
        tick(true);
        if (remember) {
          int smallest = kNone, largest = 0;
          for (const Hit& hit : hits) {
            smallest = std::min(smallest, outerSize + hit.firstSize + hit.leastSecondSize);
            largest = std::max(largest, outerSize + hit.firstSize + hit.mostSecondSize);
          }
          leastSize[o] = static_cast<std::uint8_t>(smallest);
          mostSize[o] = static_cast<std::uint8_t>(largest);
          if (k < smallest || k > largest) continue;
        }
      }
      std::uint64_t masks[3] = {o, 0, 0};
      for (const Hit& hit : hits) {
        tick(false);
        const int secondSize = k - outerSize - hit.firstSize;
        if (secondSize < hit.leastSecondSize || secondSize > hit.mostSecondSize) continue;
        std::uint32_t begin[2], end[2];
        for (int t = 0; t < 2; ++t) {
          begin[t] = hit.begin[t];
          end[t] = hit.end[t];
          if (begin[t] < end[t]) narrowToSize(second, begin[t], end[t], secondSize);
        }
        masks[1] = hit.mask;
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
          masks[2] = second.mask[begin[t]];
          ++begin[t];
          tick(false);
          ++counts.solutions;
          next = appendBlock(next, pieces, counts.solutions, masks, t);
          if (static_cast<std::size_t>(next - batchStart) >= batchBytes) {
            scratch.writeVerbatim(std::string_view(batchStart, next - batchStart));
            next = batchStart;
            if (++batches == kFirstBatches) batchBytes = kBatchBytes;
          }
        }
      }
    }
  }
  scratch.writeVerbatim(std::string_view(batchStart, next - batchStart));
  finishProgress(progress);
  return counts;
}
