// The fast search, by meeting in the middle: the same blocks in the same
// order and the same counts as the enumeration for any masses, in time that
// grows with about 2^(n/2) plus the output. It works in stages: list the two
// halves, find the least deviation, count the listing (so its size is known
// before its first byte), then write it. Memory stays bounded for any n up to
// kMaxLoads: beyond 44 loads the outer loads are enumerated instead of growing
// the tables. On a terminal a stage longer than about a second shows a
// progress line on standard error.
#pragma once

#include <cstdint>
#include <vector>

#include "common/progress.h"
#include "search/load_ranges.h"
#include "search/search_counts.h"
#include "search/solution_list.h"
#include "search/subset_table.h"

namespace loadsplit {

// A prepared search: its tables, the least deviation and the listing's size.
struct FastSearch {
  const FixedMass* w = nullptr;
  int n = 0;
  LoadRanges ranges;
  std::uint64_t outerSubsets = 1;
  std::uint64_t startingOuter = 0;  // the outer subset the early stages look at first
  std::int64_t half = 0;
  bool writes = false;  // some subset reaches the best deviation
  std::int64_t least = 0;
  TargetSums targets;
  SubsetTable first, second;
  // Beyond 44 loads: the listing's solutions, when they fit one batch.
  bool gatheredAll = false;
  SolutionBatch gathered;
  ListingSize size;
  ProgressLine progress;
};

// Lists the tables of w[1..n], split into `ranges`, finds the least deviation and
// counts the listing. Counting stops between two outer subsets once the blocks
// counted pass `byteBound` bytes; size.complete then tells it stopped early.
void prepareFastSearch(const FixedMass* w, int n, const LoadRanges& ranges, std::uint64_t byteBound,
                       FastSearch& search);

// Writes the blocks of a prepared search to `files`, stopping at the first
// write to the first file that fails, and returns the counts.
SearchCounts writeFastSearch(FastSearch& search, const ListingFiles& files);

}  // namespace loadsplit
