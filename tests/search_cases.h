// Test support shared by the searches' tests: random loads of every kind
// that shapes a listing (ties, zero masses, duplicates, mixed signs, zero and
// negative totals, odd totals), the plain enumeration's scratch text to hold
// a search to, and a readable account of where two texts part.
#pragma once

#include <random>
#include <string>
#include <vector>

#include "common/common.h"
#include "search/partition_search.h"
#include "search/search_counts.h"

namespace loadsplit {

enum class LoadsKind {
  kThreeDecimals,  // 1..900 kg with three decimals, as generated
  kFewValues,      // a handful of small masses: many duplicates and ties
  kWithZeros,      // some loads of FixedMass 0
  kMixedSigns,
  kZeroTotal,  // mixed signs that cancel exactly
  kNegativeTotal,
  kOddUnits,  // any whole units, so the total may be odd
  // Two scales, the heavy loads first: 800 to 900 kg, then 1 g to 1 kg, so
  // that subsets of the first loads alone are far from the half.
  kHeavyFirst,
  // A few heavy keys, multiples of one mass, first among loads of 10 to 70 kg.
  kKeysFirst,
  // Loads of 1 to 25 g and wide ones up to 300 kg, then one load about as
  // heavy as all of them together, a little lighter or heavier.
  kOneHeavyLast,
};

struct LoadsKindRange {
  LoadsKind kind;
  const char* name;
  int maxLoads;  // ties multiply the blocks, so the heavy kinds stay smaller
};

inline constexpr LoadsKindRange kLoadsKinds[] = {
    {LoadsKind::kThreeDecimals, "three decimals", 20},
    {LoadsKind::kFewValues, "few values", 15},
    {LoadsKind::kWithZeros, "with zeros", 16},
    {LoadsKind::kMixedSigns, "mixed signs", 17},
    {LoadsKind::kZeroTotal, "zero total", 15},
    {LoadsKind::kNegativeTotal, "negative total", 18},
    {LoadsKind::kOddUnits, "odd units", 18},
    {LoadsKind::kHeavyFirst, "heavy loads first", 16},
    {LoadsKind::kKeysFirst, "heavy keys first", 16},
    {LoadsKind::kOneHeavyLast, "one heavy load last", 18},
};

// Loads at the edges of what shapes a listing: no loads, zeros, ties of the
// full set, totals of zero and below, the extremes of a FixedMass, far-apart
// and heavy masses.
struct EdgeLoads {
  const char* name;
  std::vector<FixedMass> w;  // w[0] = 0, then w[1..n]
};
std::vector<EdgeLoads> edgeCaseLoads();

// w[0..n], w[0] = 0, of the given kind.
std::vector<FixedMass> makeLoads(LoadsKind kind, int n, std::mt19937& random);

// Checks that `size.example` is what a refusal may show: where the listing
// has a block, one first part at the least deviation, as load numbers of
// w[1..n], ascending.
void expectOptimalExample(const std::vector<FixedMass>& w, const ListingSize& size);

// The largest FixedMass.
inline constexpr FixedMass kMost = 2147483640;

// w[0..first+count-1]: loads before a range and the range's masses, drawn
// from least to most in steps of 10.
std::vector<FixedMass> rangeLoads(int first, int count, std::mt19937& random, FixedMass least,
                                  FixedMass most);

// "loads: w1 w2 ...".
std::string describeLoads(const std::vector<FixedMass>& w);

// The enumeration's scratch text over w[1..n] and its counts, written in the
// current folder.
struct EnumeratedListing {
  SearchCounts counts;
  std::string scratch;
};
EnumeratedListing enumerateListing(const std::vector<FixedMass>& w);

// Hands the listing of `search`, prepared, to a sink over a fresh file
// "scratch" in the current folder and fills `bytes` with what the file then
// holds; returns the search's counts.
SearchCounts writeListing(FileSystem& files, PartitionSearch& search, std::string& bytes);

// Where two texts part, with a little of each, for a failure message.
std::string whereTheyDiffer(const std::string& expected, const std::string& actual);

}  // namespace loadsplit
