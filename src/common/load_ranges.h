// How the meet in the middle sees the loads: three ranges of consecutive
// loads, the outer loads 1..p, the first half p+1..p+q and the second half p+q+1..n.
// A subset is one mask per range; bit count-1-i of a range's mask is the range's
// load i, so load 1 is the most significant bit of the outer mask. Each half
// holds at most kMaxHalfLoads loads; the outer loads exist only so that the
// halves never outgrow it, and are enumerated one subset at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "common/common.h"

namespace loadsplit {

// The most loads in each half: 2^22 subsets keep a half's keys at 32 MB (the
// second half's columns of sizes add 20 MB at most), and up to 44 loads need
// no outer loads.
inline constexpr int kMaxHalfLoads = 22;

// The loads first..first+count-1.
struct LoadRange {
  int first = 1;
  int count = 0;
};

struct LoadRanges {
  LoadRange outer;
  LoadRange firstHalf;
  LoadRange secondHalf;
};

// One subset of the loads as the masks of its three ranges.
struct RangeMasks {
  std::uint64_t outer = 0;
  std::uint64_t firstHalf = 0;
  std::uint64_t secondHalf = 0;
};

// Splits loads 1..n (n >= 0) into ranges whose halves hold at most
// `maxHalfLoads` loads (clamped to 1..kMaxHalfLoads), the second half taking
// the larger share. A small cap brings in the outer loads sooner, for the same
// output; it gives way where the outer masks would outgrow 64 bits.
LoadRanges splitIntoRanges(int n, int maxHalfLoads = kMaxHalfLoads);

// An order of the loads w[1..n] with the `count` lightest (by absolute mass,
// ties by number) first, the others after them in their own order: order[i]
// is the load at position i, order[0] is 0. A search that counts the same in
// any order takes light loads for its outer ones, whose subsets all stay
// near the half.
std::vector<int> lightestFirst(const FixedMass* w, int n, int count);

// The same with the `count` heaviest first: a search whose outer loads are
// heavy keeps the light ones in its halves, whose sums then lie close
// together wherever the outer subset leaves the half.
std::vector<int> heaviestFirst(const FixedMass* w, int n, int count);

// w[0..n] in `order` (as lightestFirst gives it), w[0] staying 0.
std::vector<FixedMass> loadsInOrder(const FixedMass* w, const std::vector<int>& order);

}  // namespace loadsplit
