// A set of whole numbers from 0 up (sums of loads counted in the masses'
// common divisor) held as bits over a few disjoint stretches, so that a set
// whose members gather in far-apart places (a heavy load with or without the
// light ones) costs the places, not the range between them. Stretches are
// kept sorted by their low end, never overlap or touch, and every bit outside
// [0, count) of a stretch is zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace loadsplit {

struct SumStretch {
  std::int64_t low = 0;    // the first number the stretch holds
  std::int64_t count = 0;  // how many numbers from low on it holds (at least 1)
  std::size_t word = 0;    // where its bits start in SumSet::words
};

struct SumSet {
  std::vector<SumStretch> stretches;
  std::vector<std::uint64_t> words;  // each stretch's bits, then a spare word
};

// The numbers a layout of stretches covers.
std::int64_t layoutBits(const std::vector<SumStretch>& stretches);

// Fills `to` with stretches covering (from ∪ (from + shift)) ∩ [low, high]:
// a layout only (words are not touched). Stretches closer than a few words
// are joined, and while there are more than `mostStretches` the closest are
// joined, so the layout may cover more than that union, never less. Empty
// when nothing is left in [low, high].
void spreadLayout(const std::vector<SumStretch>& from, std::int64_t shift, std::int64_t low,
                  std::int64_t high, std::size_t mostStretches, std::vector<SumStretch>& to);

// Gives the set's stretches their words, all bits zero.
void allocateBits(SumSet& set);

// Adds to `set`, within its stretches, the members of `from` moved up by
// `shift`: set[x] |= from[x - shift].
void orShifted(SumSet& set, const SumSet& from, std::int64_t shift);

// Adds the one number x, which must lie in a stretch of `set`.
void insert(SumSet& set, std::int64_t x);

bool contains(const SumSet& set, std::int64_t x);

// The largest member no larger than x, or -1 when there is none.
std::int64_t largestAtMost(const SumSet& set, std::int64_t x);

// Frees the set's memory.
void clear(SumSet& set);

}  // namespace loadsplit
