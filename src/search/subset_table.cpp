#include "search/subset_table.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
#include <vector>

#include "common/parallel.h"
#include "search/subset_walks.h"

namespace loadsplit {

namespace {

// A table's keys: of 22 loads of at most 2^31 in magnitude
// the sums span under 2^36, which leaves the 27 low bits to size and mask.
static_assert(kMaxHalfLoads <= 22, "a key holds the sum, size and mask of at most 22 loads");
// Sets the fields of `table` that tell how its keys are laid out for the
// range's loads: the mask at the bottom, the size above it, the sum on top.
void setKeyLayout(const FixedMass* w, const LoadRange& range, SubsetTable& table) {
  table.sizeShift = range.count;
  table.sumShift = range.count + 5;
  table.leastSum = 0;
  for (int i = 0; i < range.count; ++i)
    table.leastSum += std::min<FixedMass>(w[range.first + i], 0);
  table.maskBits = (std::uint64_t{1} << range.count) - 1;
}

// What adding load i of the range does to a key without it: the sum grows by
// its mass, the size by one, and its bit leaves the complement of the mask.
// Added as unsigned numbers, a negative mass wraps back into range.
std::uint64_t loadDelta(const FixedMass* w, const LoadRange& range, const SubsetTable& layout,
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
void mergeLoadByLoad(const FixedMass* w, const LoadRange& range, const SubsetTable& layout,
                     int loads, std::uint64_t* key) {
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
void listKeys(const FixedMass* w, const LoadRange& range, const SubsetTable& layout, int loads,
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
  setKeyLayout(w, range, out);
  const SubsetTable& layout = out;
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

// A prefix sum of the sizes, in parts on the cores: each part adds up its
// own, then writes its totals from where the parts before it end.
void addSizeTotals(SubsetTable& table) {
  const std::size_t total = subsetCount(table);
  table.sizesBefore.resize(total + 1);
  const int parts = partsFor(total);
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

}  // namespace loadsplit
