// The search by reachable sums, for any number of loads whose sums stay in a
// few hundred million steps of their common divisor. Its least deviation
// comes from the set of sums subsets can reach; its listing from a walk
// that, load by load, follows only the choices the remaining loads can still
// complete to a target sum, so its work grows with the solutions, not with
// the subsets. Its tables are kept under a fixed memory bound; a run whose
// tables would pass it is left to the other searches.
#pragma once

#include <cstdint>
#include <vector>

#include "search/partition_search.h"
#include "search/partner_walks.h"
#include "search/search_counts.h"
#include "search/subset_table.h"
#include "search/sum_set.h"

namespace loadsplit {

// Bounds a test may lower to reach blocks of several loads and listings of
// several batches on few loads: 0 chooses the block size by memory, and
// kMostBatchSolutions.
struct SumSearchBounds {
  int blockLoads = 0;
  std::size_t batchSolutions = 0;
};

class SumSearch final : public PartitionSearch {
 public:
  // The loads w[1..n], which outlive the search.
  SumSearch(const FixedMass* w, int n, SumSearchBounds bounds = {});

  // Finds the least deviation and counts the listing in full (`byteBound`
  // plays no part: the count costs little). False, with nothing to show,
  // when the tables would pass their memory bound (or the counting its
  // bound on the places it remembers), and for an odd positive total.
  bool prepare(std::uint64_t byteBound, Progress& progress) override;
  const ListingSize& listingSize() const override { return s_.size; }
  SearchCounts write(ListingSink& sink, Progress& progress) override;

  // The walk's tables, which only the search's own source touches.
  struct State {
    const FixedMass* w = nullptr;
    int n = 0;
    std::int64_t half = 0;
    std::int64_t least = 0;
    bool writes = false;  // some subset reaches the best deviation
    TargetSums targets;
    // The walk counts in steps of the masses' greatest common divisor: load i
    // moves it down by step[i] when chosen (a positive mass) or when left out
    // (a negative one); a walk ends at 0. start[t] is where target t begins.
    std::vector<std::int64_t> step;
    std::vector<bool> negative;
    std::int64_t start[2] = {0, 0};
    // The loads are taken in blocks: block j holds the loads from
    // blockFirst[j] to blockFirst[j + 1] - 1, and reach[j] the places from
    // which those loads and all after them can end the walk at 0.
    std::vector<int> blockFirst;
    std::vector<SumSet> reach;
    ListingSize size;
    SumSearchBounds bounds;
    Progress* progress = nullptr;  // the stage at work reports here
  };

 private:
  State s_;
};

}  // namespace loadsplit
