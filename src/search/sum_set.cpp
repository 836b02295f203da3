/*
 * Holds numbers as bits grouped in sorted stretches, where number x is bit x - low of its stretch,
 * counted from that stretch's first word. A set is built in order: spreadLayout plans the
 * stretches, allocateBits places and zeroes their words, then orShifted and insert turn bits on.
 * contains and largestAtMost read the result. Lookups rest on a binary search by low end, so they
 * hold only while the stretches stay sorted and disjoint.
 */
#include "search/sum_set.h"

#include <algorithm>

namespace loadsplit {

namespace {

// Filling a gap of a few words costs less than keeping a stretch apart.
constexpr std::int64_t kJoinGap = 256;

// Rounds up: 64 bits take one word, 65 take two.
std::size_t wordsFor(std::int64_t bits) { return static_cast<std::size_t>((bits + 63) / 64); }

// The first stretch that starts above x.
std::vector<SumStretch>::const_iterator startingAbove(const std::vector<SumStretch>& stretches,
                                                      std::int64_t x) {
  return std::upper_bound(stretches.begin(), stretches.end(), x,
                          [](std::int64_t v, const SumStretch& s) { return v < s.low; });
}

// The stretch that holds x, or nullptr.
const SumStretch* stretchOf(const std::vector<SumStretch>& stretches, std::int64_t x) {
  // Stretches are sorted and disjoint, so only the one just before the first that starts above x
  // can hold x.
  auto after = startingAbove(stretches, x);
  if (after == stretches.begin()) return nullptr;
  const SumStretch& s = *(after - 1);
  return x < s.low + s.count ? &s : nullptr;
}

// dst[dstBit + i] |= src[srcBit + i] for i in [0, count). Both ranges of bits
// lie within a stretch; the spare word after every stretch makes reading and
// writing a whole word past its last bit safe.
void orBits(std::uint64_t* dst, std::int64_t dstBit, const std::uint64_t* src, std::int64_t srcBit,
            std::int64_t count) {
  // Each pass moves up to 64 bits, gathered from two source words and spread over two target
  // words. From source bit 70, the low 58 bits come from word 1 and the other 6 from word 2.
  while (count > 0) {
    const std::size_t sw = static_cast<std::size_t>(srcBit >> 6);
    const int ss = static_cast<int>(srcBit & 63);
    std::uint64_t v = src[sw] >> ss;
    // An aligned source needs no second word, and shifting by 64 would be undefined.
    if (ss != 0) v |= src[sw + 1] << (64 - ss);
    const int take = count < 64 ? static_cast<int>(count) : 64;
    // Cuts source bits past the range, which would otherwise turn on numbers that were not asked
    // for.
    if (take < 64) v &= (std::uint64_t{1} << take) - 1;
    const std::size_t dw = static_cast<std::size_t>(dstBit >> 6);
    const int ds = static_cast<int>(dstBit & 63);
    dst[dw] |= v << ds;
    if (ds != 0) dst[dw + 1] |= v >> (64 - ds);
    srcBit += take;
    dstBit += take;
    count -= take;
  }
}

}  // namespace

std::int64_t layoutBits(const std::vector<SumStretch>& stretches) {
  std::int64_t bits = 0;
  for (const SumStretch& s : stretches) bits += s.count;
  return bits;
}

void spreadLayout(const std::vector<SumStretch>& from, std::int64_t shift, std::int64_t low,
                  std::int64_t high, std::size_t mostStretches, std::vector<SumStretch>& to) {
  // Both copies are sorted; merged, they give the stretches in order.
  std::vector<SumStretch> pieces;
  pieces.reserve(2 * from.size());
  std::size_t a = 0, b = 0;
  while (a < from.size() || b < from.size()) {
    // Taking the lower start first keeps the pieces sorted, also after clipping to [low, high].
    const bool takeA = b == from.size() || (a < from.size() && from[a].low <= from[b].low + shift);
    SumStretch s = takeA ? from[a++] : from[b++];
    if (!takeA) s.low += shift;
    std::int64_t first = std::max(s.low, low), last = std::min(s.low + s.count - 1, high);
    if (first > last) continue;
    // After a stretch 0..9, a piece starting at 266 or lower is joined and one at 267 starts a new
    // stretch.
    if (!pieces.empty() && first <= pieces.back().low + pieces.back().count + kJoinGap) {
      SumStretch& back = pieces.back();
      // The new piece may end inside the previous one, so the end must not move back.
      back.count = std::max(back.count, last - back.low + 1);
    } else {
      pieces.push_back(SumStretch{first, last - first + 1, 0});
    }
  }
  // A limit of zero means no limit.
  if (pieces.size() > mostStretches && mostStretches > 0) {
    // Join every gap up to the one that leaves no more than mostStretches.
    std::vector<std::int64_t> gaps;
    gaps.reserve(pieces.size() - 1);
    for (std::size_t i = 1; i < pieces.size(); ++i)
      gaps.push_back(pieces[i].low - (pieces[i - 1].low + pieces[i - 1].count));
    // Each join removes one stretch. With gaps 300, 900, 400, 900 between five pieces and a limit
    // of 3, two joins are due, the second smallest gap is 400, and three stretches remain. Gaps
    // equal to the widest are joined too, so fewer may remain.
    const std::size_t joins = pieces.size() - mostStretches;
    std::nth_element(gaps.begin(), gaps.begin() + static_cast<std::ptrdiff_t>(joins - 1),
                     gaps.end());
    const std::int64_t widest = gaps[joins - 1];
    std::vector<SumStretch> joined;
    for (const SumStretch& s : pieces) {
      if (!joined.empty() && s.low - (joined.back().low + joined.back().count) <= widest) {
        joined.back().count = s.low + s.count - joined.back().low;
      } else {
        joined.push_back(s);
      }
    }
    pieces.swap(joined);
  }
  // `from` is no longer read here, so `to` may be the same vector.
  to.swap(pieces);
}

void allocateBits(SumSet& set) {
  std::size_t words = 0;
  // 130 numbers take three words and the spare one, so the next stretch starts four words on.
  for (SumStretch& s : set.stretches) {
    s.word = words;
    words += wordsFor(s.count) + 1;
  }
  set.words.assign(words, 0);
}

// Bits are copied from low to high, so `from` must be another set: with a positive shift, bits
// just written could be read and moved again.
void orShifted(SumSet& set, const SumSet& from, std::int64_t shift) {
  const std::vector<SumStretch>& source = from.stretches;
  for (const SumStretch& d : set.stretches) {
    // The numbers of `from` that land in d: [begin, end).
    const std::int64_t begin = d.low - shift, end = d.low + d.count - shift;
    auto s = startingAbove(source, begin);
    // The stretch starting at or before begin may still reach into the range.
    if (s != source.begin()) --s;
    for (; s != source.end() && s->low < end; ++s) {
      const std::int64_t first = std::max(begin, s->low);
      const std::int64_t last = std::min(end, s->low + s->count);
      if (first >= last) continue;
      orBits(set.words.data() + d.word, first + shift - d.low, from.words.data() + s->word,
             first - s->low, last - first);
    }
  }
}

void insert(SumSet& set, std::int64_t x) {
  const SumStretch* s = stretchOf(set.stretches, x);
  // A number outside the layout is dropped without notice.
  if (s == nullptr) return;
  const std::int64_t bit = x - s->low;
  set.words[s->word + static_cast<std::size_t>(bit >> 6)] |= std::uint64_t{1} << (bit & 63);
}

bool contains(const SumSet& set, std::int64_t x) {
  const SumStretch* s = stretchOf(set.stretches, x);
  if (s == nullptr) return false;
  const std::int64_t bit = x - s->low;
  return (set.words[s->word + static_cast<std::size_t>(bit >> 6)] >> (bit & 63)) & 1;
}

std::int64_t largestAtMost(const SumSet& set, std::int64_t x) {
  const std::vector<SumStretch>& all = set.stretches;
  auto after = startingAbove(all, x);
  while (after != all.begin()) {
    const SumStretch& s = *--after;
    // x may lie past the end of this stretch; then its last number is the first candidate.
    std::int64_t bit = std::min(x - s.low, s.count - 1);
    while (bit >= 0) {
      const std::uint64_t word = set.words[s.word + static_cast<std::size_t>(bit >> 6)];
      // Keeps the bits up to and including this one: for bit 5 the shift is 58, leaving the six
      // lowest.
      const std::uint64_t below = word & (~std::uint64_t{0} >> (63 - (bit & 63)));
      if (below != 0) {
        int top = 63;
        while (((below >> top) & 1) == 0) --top;
        return s.low + (bit & ~std::int64_t{63}) + top;
      }
      // Goes to the last bit of the word before, from 70 to 63, and to -1 from the first word,
      // which ends the stretch.
      bit = (bit & ~std::int64_t{63}) - 1;
    }
  }
  return -1;
}

// Swapping with empty vectors gives the memory back, where vector's own clear() would keep the
// capacity.
void clear(SumSet& set) {
  std::vector<SumStretch>().swap(set.stretches);
  std::vector<std::uint64_t>().swap(set.words);
}

}  // namespace loadsplit
