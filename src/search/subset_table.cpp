#include "search/subset_table.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
#include <vector>

#include "common/parallel.h"

namespace loadsplit {

namespace {

// A walk over a table is cut into parts of at least this many subsets: a
// thread costs about what walking that many does.
constexpr std::size_t kLeastPart = std::size_t{1} << 15;

int partsFor(std::size_t subsets) {
  const std::size_t parts = subsets / kLeastPart;
  return static_cast<int>(std::clamp<std::size_t>(parts, 1, workerCount()));
}

int partsFor(const SubsetTable& first) { return partsFor(subsetCount(first)); }

// The part `part` of `parts` of `total` subsets: [begin, end).
void partBounds(std::size_t total, int part, int parts, std::size_t& begin, std::size_t& end) {
  begin = total * static_cast<std::size_t>(part) / static_cast<std::size_t>(parts);
  end = total * static_cast<std::size_t>(part + 1) / static_cast<std::size_t>(parts);
}

void partBounds(const SubsetTable& first, int part, int parts, std::size_t& begin,
                std::size_t& end) {
  partBounds(subsetCount(first), part, parts, begin, end);
}

// A table's keys: of 22 loads of at most 2^31 in magnitude
// the sums span under 2^36, which leaves the 27 low bits to size and mask.
static_assert(kMaxHalfLoads <= 22, "a key holds the sum, size and mask of at most 22 loads");
struct KeyLayout {
  int sizeShift = 0;  // the size stands above the count bits of the mask
  int sumShift = 5;   // the sum above the five bits of the size
  std::int64_t leastSum = 0;
  std::uint64_t maskBits = 0;
};

KeyLayout keyLayout(const FixedMass* w, const LoadRange& range) {
  KeyLayout layout;
  layout.sizeShift = range.count;
  layout.sumShift = range.count + 5;
  for (int i = 0; i < range.count; ++i)
    layout.leastSum += std::min<FixedMass>(w[range.first + i], 0);
  layout.maskBits = (std::uint64_t{1} << range.count) - 1;
  return layout;
}

// What adding load i of the range does to a key without it: the sum grows by
// its mass, the size by one, and its bit leaves the complement of the mask.
// Added as unsigned numbers, a negative mass wraps back into range.
std::uint64_t loadDelta(const FixedMass* w, const LoadRange& range, const KeyLayout& layout,
                        int i) {
  const std::uint64_t mass =
      static_cast<std::uint64_t>(static_cast<std::int64_t>(w[range.first + i]));
  return (mass << layout.sumShift) + (std::uint64_t{1} << layout.sizeShift) -
         (std::uint64_t{1} << (range.count - 1 - i));
}

// Lists the subsets of the range's first `loads` loads as keys, sorted, in
// key[0 .. 2^loads). Adding one load to a sorted list keeps both the list and
// its shifted copy sorted, so each load costs one merge rather than a sort.
// The merge ranges from the back, in place: the place it writes lies beyond
// everything still to be read.
void mergeLoadByLoad(const FixedMass* w, const LoadRange& range, const KeyLayout& layout, int loads,
                     std::uint64_t* key) {
  key[0] = (static_cast<std::uint64_t>(-layout.leastSum) << layout.sumShift) | layout.maskBits;
  for (int i = 0; i < loads; ++i) {
    const std::uint64_t delta = loadDelta(w, range, layout, i);
    const std::size_t length = std::size_t{1} << i;
    // a and b count what is left of the list and of its shifted copy.
    std::size_t a = length, b = length;
    while (a > 0 && b > 0) {
      const std::uint64_t keyA = key[a - 1], keyB = key[b - 1] + delta;
      // Without branches on the data: which side comes next is unpredictable.
      const bool takeA = keyA > keyB;
      key[a + b - 1] = takeA ? keyA : keyB;
      a -= takeA;
      b -= !takeA;
    }
    // What is left of the list already stands where it belongs.
    for (; b > 0; --b) key[b - 1] += delta;
  }
}

// The last loads of a large range are added at once, on every core: the
// table is the merge of 2^kLastLoads shifted copies of the list of the others.
constexpr int kLastLoads = 2;
constexpr int kShiftedCopies = 1 << kLastLoads;
static_assert(kShiftedCopies == 4, "the merge of the shifted copies is a tournament of four");

// No key reaches this: the size field of a key never has all five bits set.
constexpr std::uint64_t kExhausted = ~std::uint64_t{0};

// Merges the shifted copies of `base` (length `length`, sorted) into `key`,
// cut by value into `parts` parts that each merge their own stretch.
void mergeShiftedCopies(const std::uint64_t* base, std::size_t length,
                        const std::uint64_t (&delta)[kShiftedCopies], int parts,
                        std::uint64_t* key) {
  // A part starts at the base's matching quantile moved by a middle copy's
  // shift: the parts need not be even, only in order.
  auto startOf = [&](int part, int copy) -> std::size_t {
    if (part == 0) return 0;
    if (part == parts) return length;
    const std::uint64_t from =
        base[length * static_cast<std::size_t>(part) / static_cast<std::size_t>(parts)] +
        delta[kShiftedCopies / 2];
    return static_cast<std::size_t>(
        std::partition_point(base, base + length,
                             [&](std::uint64_t k) { return k + delta[copy] < from; }) -
        base);
  };
  runInParallel(parts, [&](int part) {
    std::size_t to = 0, left = 0;
    std::size_t at[kShiftedCopies], stop[kShiftedCopies];
    for (int c = 0; c < kShiftedCopies; ++c) {
      at[c] = startOf(part, c);
      stop[c] = startOf(part + 1, c);
      to += at[c];
      left += stop[c] - at[c];
    }
    // Each copy's place and end, and its next key (kExhausted past its
    // stretch), named apart so that they stay in registers: the merge waits
    // on them from one key to the next.
    const std::uint64_t *at0 = base + at[0], *at1 = base + at[1], *at2 = base + at[2],
                        *at3 = base + at[3];
    const std::uint64_t *end0 = base + stop[0], *end1 = base + stop[1], *end2 = base + stop[2],
                        *end3 = base + stop[3];
    const std::uint64_t d0 = delta[0], d1 = delta[1], d2 = delta[2], d3 = delta[3];
    auto headOf = [](const std::uint64_t* p, const std::uint64_t* end, std::uint64_t d) {
      return p < end ? *p + d : kExhausted;
    };
    std::uint64_t h0 = headOf(at0, end0, d0), h1 = headOf(at1, end1, d1),
                  h2 = headOf(at2, end2, d2), h3 = headOf(at3, end3, d3);
    std::uint64_t* out = key + to;
    // Which copy comes next is unpredictable: the least head is found by a
    // tournament of selects rather than branches. Keys are distinct, so no
    // tie needs an order.
    for (; left > 0; --left) {
      const bool low1 = h1 < h0;
      const std::uint64_t least01 = low1 ? h1 : h0;
      const bool low3 = h3 < h2;
      const std::uint64_t least23 = low3 ? h3 : h2;
      const bool right = least23 < least01;
      *out++ = right ? least23 : least01;
      at0 += static_cast<std::size_t>(!right & !low1);
      at1 += static_cast<std::size_t>(!right & low1);
      at2 += static_cast<std::size_t>(right & !low3);
      at3 += static_cast<std::size_t>(right & low3);
      h0 = headOf(at0, end0, d0);
      h1 = headOf(at1, end1, d1);
      h2 = headOf(at2, end2, d2);
      h3 = headOf(at3, end3, d3);
    }
  });
}

// Lists the subsets of the range's first `loads` loads as keys, sorted, in
// key[0 .. 2^loads). From kParallelListingLoads on, the list of all but the last
// two is listed the same way and merged as four shifted copies on `parts`
// threads, so that only a list of at most 16 loads is built on one thread.
void listKeys(const FixedMass* w, const LoadRange& range, const KeyLayout& layout, int loads,
              int parts, std::uint64_t* key) {
  if (loads < kParallelListingLoads) {
    mergeLoadByLoad(w, range, layout, loads, key);
    return;
  }
  const int first = loads - kLastLoads;
  TableColumn<std::uint64_t> base(std::size_t{1} << first);
  listKeys(w, range, layout, first, parts, base.data());
  std::uint64_t delta[kShiftedCopies];
  // Copy c holds the last loads whose bits c has, the first of them the highest bit.
  for (int c = 0; c < kShiftedCopies; ++c) {
    delta[c] = 0;
    for (int j = 0; j < kLastLoads; ++j) {
      if ((c >> (kLastLoads - 1 - j)) & 1) delta[c] += loadDelta(w, range, layout, first + j);
    }
  }
  mergeShiftedCopies(base.data(), base.size(), delta, parts, key);
}

}  // namespace

void listSubsets(const FixedMass* w, const LoadRange& range, SubsetTable& out) {
  const int count = range.count;
  const std::size_t total = std::size_t{1} << count;
  const KeyLayout layout = keyLayout(w, range);
  out.sizeShift = layout.sizeShift;
  out.sumShift = layout.sumShift;
  out.leastSum = layout.leastSum;
  out.maskBits = layout.maskBits;
  out.key.resize(total);
  std::uint64_t* key = out.key.data();
  const int parts = count >= kParallelListingLoads ? workerCount() : 1;
  listKeys(w, range, layout, count, parts, key);
  // The empty subset's key is the one the lists start from.
  const std::uint64_t emptyKey =
      (static_cast<std::uint64_t>(-layout.leastSum) << layout.sumShift) | layout.maskBits;
  out.emptyAt = static_cast<std::size_t>(std::lower_bound(key, key + total, emptyKey) - key);
  // Read without writing: taking no fresh memory, this costs little beside the merge.
  std::vector<std::size_t> repeated(static_cast<std::size_t>(parts), 0);
  const int sumShift = layout.sumShift;
  runInParallel(parts, [&](int part) {
    std::size_t begin, end;
    partBounds(total, part, parts, begin, end);
    std::size_t same = 0;
    for (std::size_t i = begin + 1; i < end; ++i)
      same += static_cast<std::size_t>((key[i] >> sumShift) == (key[i - 1] >> sumShift));
    repeated[static_cast<std::size_t>(part)] = same;
  });
  out.repeatedSums = 0;
  for (const std::size_t r : repeated) out.repeatedSums += r;
  out.sizesBefore.clear();
  out.sizes.clear();
}

// The targets for b fall as the first half's sums rise, so one pointer into the
// second half walks down once.
void addSizeTotals(SubsetTable& table) {
  const std::size_t total = subsetCount(table);
  table.sizesBefore.resize(total + 1);
  const int parts = partsFor(total);
  // Each part adds up its own sizes, then writes its totals from where the
  // parts before it end.
  std::vector<std::uint32_t> partTotal(static_cast<std::size_t>(parts) + 1, 0);
  const std::uint64_t* key = table.key.data();
  const int sizeShift = table.sizeShift;
  auto size = [&](std::size_t i) { return static_cast<std::uint32_t>((key[i] >> sizeShift) & 31); };
  std::uint32_t* before = table.sizesBefore.data();
  runInParallel(parts, [&](int part) {
    std::size_t begin, end;
    partBounds(total, part, parts, begin, end);
    std::uint32_t sum = 0;
    for (std::size_t i = begin; i < end; ++i) sum += size(i);
    partTotal[static_cast<std::size_t>(part) + 1] = sum;
  });
  for (int part = 0; part < parts; ++part) partTotal[part + 1] += partTotal[part];
  runInParallel(parts, [&](int part) {
    std::size_t begin, end;
    partBounds(total, part, parts, begin, end);
    std::uint32_t sum = partTotal[static_cast<std::size_t>(part)];
    for (std::size_t i = begin; i < end; ++i) {
      before[i] = sum;
      sum += size(i);
    }
  });
  before[total] = partTotal[static_cast<std::size_t>(parts)];
}

void addSizeColumn(SubsetTable& table) {
  const std::size_t total = subsetCount(table);
  table.sizes.resize(total);
  const int parts = partsFor(total);
  runInParallel(parts, [&](int part) {
    std::size_t begin, end;
    partBounds(total, part, parts, begin, end);
    for (std::size_t i = begin; i < end; ++i)
      table.sizes[i] = static_cast<std::uint8_t>(sizeAt(table, i));
  });
}

std::int64_t leastDeviation(const SubsetTable& first, const SubsetTable& second, std::int64_t outer,
                            std::int64_t half, bool skipEmpty, std::int64_t bound) {
  std::int64_t least = std::numeric_limits<std::int64_t>::max();
  const std::int64_t size = static_cast<std::int64_t>(subsetCount(second));
  const std::int64_t emptyAt = static_cast<std::int64_t>(second.emptyAt);
  auto secondSum = [&](std::int64_t j) { return sumAt(second, static_cast<std::size_t>(j)); };
  std::int64_t above = size;  // the first index whose sum is at least the target
  for (std::size_t i = 0; i < subsetCount(first); ++i) {
    const std::int64_t target = half - outer - sumAt(first, i);
    while (above > 0 && secondSum(above - 1) >= target) --above;
    std::int64_t up = above, down = above - 1;
    if (skipEmpty && maskAt(first, i) == 0) {
      if (up == emptyAt) ++up;
      if (down == emptyAt) --down;
    }
    if (up < size) least = std::min(least, secondSum(up) - target);
    if (down >= 0) least = std::min(least, target - secondSum(down));
    if (least <= bound) break;
  }
  return least;
}

namespace {

// How many places walkDownTo looks ahead at once.
constexpr std::size_t kLookahead = 4;

// The second half as the walks take it: its keys, and the sum fields they
// hold, counted from its least sum. The keys of one sum field f lie in
// [f * unit, (f + 1) * unit); no key holds a field above `most`.
struct KeyWalk {
  const std::uint64_t* keys = nullptr;
  std::size_t size = 0;
  std::uint64_t unit = 0, most = 0;
};

KeyWalk keyWalk(const SubsetTable& table) {
  return KeyWalk{table.key.data(), subsetCount(table), std::uint64_t{1} << table.sumShift,
                 ~std::uint64_t{0} >> table.sumShift};
}

// The first index whose sum field is at least `field`.
std::size_t firstAtLeast(const KeyWalk& walk, std::int64_t field) {
  if (field < 0) return 0;
  if (static_cast<std::uint64_t>(field) > walk.most) return walk.size;
  return static_cast<std::size_t>(std::lower_bound(walk.keys, walk.keys + walk.size,
                                                   static_cast<std::uint64_t>(field) * walk.unit) -
                                  walk.keys);
}

// walkDownTo's way past the places it looks ahead at, and near the start.
void walkDownFar(const std::uint64_t* keys, std::uint64_t want, std::size_t& at) {
  while (at > 0 && keys[at - 1] >= want) --at;
}

// Moves `at` down to the first index whose sum field is at least `field` and
// tells whether a slice of exactly that field starts there. The fields only
// fall along a walk, so it goes down once over a whole table.
inline bool walkDownTo(const KeyWalk& walk, std::int64_t field, std::size_t& at) {
  // Below every sum: so are the fields of every later subset, which meet nothing.
  if (field < 0) return false;
  // Above what a key holds: `at` stands at the end, where firstAtLeast put it.
  if (static_cast<std::uint64_t>(field) > walk.most) return false;
  // A multiplication rather than a shift by a count in a register, which the
  // walk has few of.
  const std::uint64_t want = static_cast<std::uint64_t>(field) * walk.unit;
  const std::uint64_t* keys = walk.keys;
  // Most steps move it by none, one or two places, which the data make
  // unpredictable. The keys are sorted, so the places to pass among the next
  // few are those at least the wanted one, counted without branches: the
  // loads do not wait on one another, and the walk waits on one load per
  // subset, not one per place. Kept this short, it is inlined into the walks.
  if (at >= kLookahead) {
    const std::uint64_t* next = keys + (at - kLookahead);
    const std::size_t steps =
        static_cast<std::size_t>(next[0] >= want) + static_cast<std::size_t>(next[1] >= want) +
        static_cast<std::size_t>(next[2] >= want) + static_cast<std::size_t>(next[3] >= want);
    at -= steps;
    if (steps == kLookahead) walkDownFar(keys, want, at);
  } else {
    walkDownFar(keys, want, at);
  }
  return at < walk.size && keys[at] - want < walk.unit;
}

// walkDownTo for the second of two targets, whose wanted field is `field`
// and whose walk stands at `at`; the first's walk, to `lowerField`, has just
// moved to `lowerAt`. The targets differ by twice the least deviation, and
// where the sums are sparse no key falls between them: the second walk then
// takes the first one's place, which the key there already tells, rather
// than waiting on loads of its own. Elsewhere it walks as walkDownTo does.
inline bool walkBeside(const KeyWalk& walk, std::int64_t lowerField, std::size_t lowerAt,
                       std::int64_t field, std::size_t& at) {
  // The lower walk's place is exact only where its field lies among the keys'.
  if (lowerField >= 0 && field >= lowerField && lowerAt < walk.size &&
      static_cast<std::uint64_t>(field) <= walk.most) {
    const std::uint64_t want = static_cast<std::uint64_t>(field) * walk.unit;
    if (walk.keys[lowerAt] >= want) {
      at = lowerAt;
      return walk.keys[at] - want < walk.unit;
    }
  }
  return walkDownTo(walk, field, at);
}

// The end of the slice of equal sums that starts at `at`: galloping, since a
// slice is one subset long for distinct masses and thousands for equal ones.
std::size_t sliceEnd(const std::uint64_t* keys, std::size_t size, int sumShift, std::size_t at) {
  const std::uint64_t value = keys[at] >> sumShift;
  std::size_t low = at + 1, step = 1;
  while (low < size && (keys[low] >> sumShift) == value) {
    low += step;
    step *= 2;
  }
  // The slice ends in [low - step/2 .. min(low, size)]; the first of those that differs.
  std::size_t from = step > 1 ? low - step / 2 : at + 1;
  std::size_t to = std::min(low, size);
  return static_cast<std::size_t>(
      std::partition_point(keys + from, keys + to,
                           [&](std::uint64_t k) { return (k >> sumShift) == value; }) -
      keys);
}

}  // namespace

namespace {

// The loads of the subsets [at, stop) of `table`.
std::uint64_t sliceLoads(const SubsetTable& table, std::size_t at, std::size_t stop) {
  if (!table.sizesBefore.empty()) return table.sizesBefore[stop] - table.sizesBefore[at];
  std::uint64_t loads = 0;
  for (std::size_t i = at; i < stop; ++i) loads += static_cast<std::uint64_t>(sizeAt(table, i));
  return loads;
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
        std::uint64_t subsets = stop - at;
        // The empty subset, the smallest of its slice, is never examined.
        std::size_t firstNonEmpty = at;
        if (subsets > 0 && outerMask == 0 && maskAt(first, i) == 0 && second.emptyAt == at) {
          --subsets;
          ++firstNonEmpty;
        }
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
                     // The empty subset, the smallest of its slice, is never examined.
                     if (outer.mask == 0 && firstMask == 0 && second.emptyAt == at) ++at;
                     if (at == stop) continue;
                     const std::uint64_t subsets = stop - at;
                     here.subsets[t] += subsets;
                     here.loads[t] +=
                         subsets * static_cast<std::uint64_t>(outer.size + sizeAt(first, i)) +
                         sliceLoads(second, at, stop);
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
