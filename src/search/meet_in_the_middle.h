// The meet in the middle: the same blocks in the same order and the same
// counts as the enumeration for any masses, in time that
// grows with about 2^(n/2) plus the output. It works in stages: list the two
// halves, find the least deviation, count the listing (so its size is known
// before its first byte), then write it. Memory stays bounded for any n up to
// kMaxLoads: beyond 44 loads the outer loads are enumerated instead of growing
// the tables.
#pragma once

#include <cstddef>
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
  // Beyond 44 loads at most `batchSolutions` solutions are held at once (0:
  // as many as keep the run's memory in bounds); a test lowers it to reach
  // the batches and passes with few loads. Up to kMostPackedLoads loads the
  // solutions held take a word each, unless `packs` is false (for a test of
  // the form larger sets take). With 7 outer loads or more (51 loads) and
  // from `branchingLoads` loads on (45 unless a test lowers it), the
  // solutions are first sought by branching (branching.h), and the walks
  // over the outer subsets are left for where it gives up.
  MeetInTheMiddle(const FixedMass* w, int n, const LoadRanges& ranges,
                  std::size_t batchSolutions = 0, bool packs = true,
                  int branchingLoads = kMostHalvesLoads + 1);

  // Lists the tables, finds the least deviation and counts the listing.
  // Counting stops between two outer subsets once the blocks counted pass
  // `byteBound` bytes. The least deviation is the same in any order of the
  // loads: beyond 44 loads it is found by searches over the loads in orders
  // of their own (the lightest outer, then the heaviest), whose outer
  // subsets come near the half, and with it one first part at it for a
  // listing whose count meets none. Always true.
  bool prepare(std::uint64_t byteBound, Progress& progress) override;
  const ListingSize& listingSize() const override { return s_.size; }
  SearchCounts write(ListingSink& sink, Progress& progress) override;

  // The sums a first part may have, once prepared.
  const TargetSums& targets() const { return s_.targets; }

  // The least deviation as prepare() finds it, without counting: `proven`
  // false when the walk stopped short of the bound no deviation undercuts
  // (nothing else is then told); `writes` false when no subset reaches it
  // (no loads, a negative total); else the deviation and one first part that
  // has it, as this search's load numbers.
  struct Least {
    bool proven = true;
    bool writes = false;
    std::int64_t deviation = 0;
    std::vector<int> example;
  };
  // Lists the tables, finds the least deviation and one first part at it,
  // walking at most `mostOuterSubsets` outer subsets, and lets the tables go.
  Least findLeast(Progress& progress, std::uint64_t mostOuterSubsets = ~std::uint64_t{0});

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
    // Found with the loads in another order, where the outer loads of this
    // one would have kept the walk from the half (see prepare()).
    bool leastGiven = false;
    Least given;
    TargetSums targets;
    SubsetTable first, second;
    // Beyond 44 loads: the listing's solutions, when they fit one batch,
    // packed (in `packed`) when `packs`, else in `gathered`.
    bool packs = false;
    int branchingLoads = 0;
    bool gatheredAll = false;
    std::vector<FoundSubset> gathered;
    std::vector<PackedSubset> packed;
    std::size_t gatherRoom = 0;  // the most solutions gathered while counting
    std::size_t passRoom = 0;    // the most a pass of the writing gathers
    // census[outer * (kMostHalvesLoads + 1) + s]: the solutions with the outer
    // subset `outer` whose halves hold s loads, once every outer subset is
    // counted (and when there are few enough outer subsets to keep it).
    std::vector<std::uint64_t> census;
    ListingSize size;
  };

 private:
  State s_;
};

}  // namespace loadsplit
