// The primitives the walks over the subset tables are made of: cutting a
// walk into parts for the cores, and moving down the second half's sorted
// keys to the slice of a wanted sum, alone or beside another walk. Used by
// the table's own building and by the partner walks; nothing here allocates.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "common/parallel.h"
#include "search/subset_table.h"

namespace loadsplit {

// A walk over a table is cut into parts of at least this many subsets: a
// thread costs about what walking that many does.
inline constexpr std::size_t kLeastPart = std::size_t{1} << 15;

inline int partsFor(std::size_t subsets) {
  const std::size_t parts = subsets / kLeastPart;
  return static_cast<int>(std::clamp<std::size_t>(parts, 1, workerCount()));
}

inline int partsFor(const SubsetTable& first) { return partsFor(subsetCount(first)); }

// The part `part` of `parts` of `total` subsets: [begin, end).
inline void partBounds(std::size_t total, int part, int parts, std::size_t& begin,
                       std::size_t& end) {
  begin = total * static_cast<std::size_t>(part) / static_cast<std::size_t>(parts);
  end = total * static_cast<std::size_t>(part + 1) / static_cast<std::size_t>(parts);
}

inline void partBounds(const SubsetTable& first, int part, int parts, std::size_t& begin,
                       std::size_t& end) {
  partBounds(subsetCount(first), part, parts, begin, end);
}

// How many places walkDownTo looks ahead at once.
inline constexpr std::size_t kLookahead = 4;

// The second half as the walks take it: its keys, and the sum fields they
// hold, counted from its least sum. The keys of one sum field f lie in
// [f * unit, (f + 1) * unit); no key holds a field above `most`.
struct KeyWalk {
  const std::uint64_t* keys = nullptr;
  std::size_t size = 0;
  std::uint64_t unit = 0, most = 0;
};

inline KeyWalk keyWalk(const SubsetTable& table) {
  return KeyWalk{table.key.data(), subsetCount(table), std::uint64_t{1} << table.sumShift,
                 ~std::uint64_t{0} >> table.sumShift};
}

// The first index whose sum field is at least `field`.
inline std::size_t firstAtLeast(const KeyWalk& walk, std::int64_t field) {
  if (field < 0) return 0;
  if (static_cast<std::uint64_t>(field) > walk.most) return walk.size;
  return static_cast<std::size_t>(std::lower_bound(walk.keys, walk.keys + walk.size,
                                                   static_cast<std::uint64_t>(field) * walk.unit) -
                                  walk.keys);
}

// walkDownTo's way past the places it looks ahead at, and near the start.
inline void walkDownFar(const std::uint64_t* keys, std::uint64_t want, std::size_t& at) {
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
inline std::size_t sliceEnd(const std::uint64_t* keys, std::size_t size, int sumShift,
                            std::size_t at) {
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

// The first subset of the slice of `second` that starts at `at` (not empty)
// and pairs with an outer subset of mask `outerMask` and a first-half subset
// of mask `firstMask` into one that is examined: the empty subset, the
// smallest of its slice, never is.
inline std::size_t firstExamined(const SubsetTable& second, std::uint64_t outerMask,
                                 std::uint32_t firstMask, std::size_t at) {
  return outerMask == 0 && firstMask == 0 && second.emptyAt == at ? at + 1 : at;
}

}  // namespace loadsplit
