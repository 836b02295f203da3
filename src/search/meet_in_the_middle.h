// The meet in the middle: the same blocks in the same order and the same
// counts as the enumeration for any masses, in time that
// grows with about 2^(n/2) plus the output. It works in stages: list the two
// halves, find the least deviation, count the listing (so its size is known
// before its first byte), then write it. Memory stays bounded for any n up to
// kMaxLoads: beyond 44 loads the outer loads are enumerated instead of growing
// the tables.
#pragma once

#include <cstdint>
#include <vector>

#include "common/load_ranges.h"
#include "search/partition_search.h"
#include "search/partner_walks.h"
#include "search/search_counts.h"
#include "search/solution_list.h"
#include "search/subset_table.h"

namespace loadsplit {

class MeetInTheMiddle final : public PartitionSearch {
 public:
  // The loads w[1..n] (which outlive the search), split into `ranges`.
  // Beyond seven outer loads a listing of more than `mostGathered`
  // solutions (0: as many as fit in the memory set aside) is found again as
  // it is written rather than gathered; a test lowers it to get there with
  // few loads.
  MeetInTheMiddle(const FixedMass* w, int n, const LoadRanges& ranges,
                  std::size_t mostGathered = 0);

  // Lists the tables, finds the least deviation and counts the listing.
  // Counting stops between two outer subsets once the blocks counted pass
  // `byteBound` bytes. Always true.
  bool prepare(std::uint64_t byteBound, Progress& progress) override;
  const ListingSize& listingSize() const override { return s_.size; }
  SearchCounts write(ListingSink& sink, Progress& progress) override;

  // The sums a first part may have, once prepared.
  const TargetSums& targets() const { return s_.targets; }

  // The tables and counts, which only the search's own source touches.
  struct State {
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
    std::size_t mostGathered = 0;
    SolutionBatch gathered;
    ListingSize size;
  };

 private:
  State s_;
};

}  // namespace loadsplit
