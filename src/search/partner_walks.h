// The walks that pair the two halves' subset tables: the least deviation
// from the half, the first-half subsets whose second-half partners hit a
// target sum (for the writing), and the count and the gathering of those
// partners for the listing's size. Every walk ranges over the tables in
// their order, so what it finds comes in the order of examination.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/load_ranges.h"
#include "search/solution_list.h"
#include "search/subset_table.h"

namespace loadsplit {

// The least |outer + a + b - half| over the first-half subsets a and the
// second-half subsets b, leaving out a and b both empty when `skipEmpty`. The
// walk stops early once it reaches `bound`, which no deviation can undercut,
// and is shared among the cores when the tables are large; the least is the
// same either way.
std::int64_t leastDeviation(const SubsetTable& first, const SubsetTable& second, std::int64_t outer,
                            std::int64_t half, bool skipEmpty, std::int64_t bound = 0);

// The target sums of the whole subsets that are written: half - least and,
// unless least is 0, half + least.
struct TargetSums {
  std::int64_t sum[2] = {0, 0};
  int count = 0;
};

// The targets of the first parts at `least` from `half`.
inline TargetSums targetsAt(std::int64_t half, std::int64_t least) {
  return TargetSums{{half - least, half + least}, least == 0 ? 1 : 2};
}

// A first-half subset's second-half partners: the slices [begin, end) of the
// second half whose sums meet each target (empty when begin == end).
struct Partners {
  std::uint32_t begin[2];
  std::uint32_t end[2];
};

// The first-half subsets with partners for one outer subset, by mask. Mask m
// has partners when least[m] <= most[m]: its subsets with them hold from
// least[m] to most[m] loads of the two halves, and hit[m] tells the slices
// (its other entries are left as they were). `withPartners` lists those
// masks in descending order. leastLoads and mostLoads are the least and most
// over every mask; kNoPartners and 0 when no mask has partners.
struct PartnerTable {
  std::unique_ptr<Partners[]> hit;
  std::vector<std::uint8_t> least, most;
  std::vector<std::uint32_t> withPartners;
  int leastLoads = 0, mostLoads = 0;
};

inline constexpr std::uint8_t kNoPartners = 255;

// Fills `hits` for an outer subset of sum `outer`, sharing the walk among
// the cores when the tables are large.
void findHits(const SubsetTable& first, const SubsetTable& second, std::int64_t outer,
              const TargetSums& targets, PartnerTable& hits);

// The whole subsets that hit the targets, per target: how many, and how many
// loads their first parts hold together.
struct PartnerCount {
  std::uint64_t subsets[2] = {0, 0};
  std::uint64_t loads[2] = {0, 0};
  bool found = false;  // `example` holds one of the subsets
  RangeMasks example;
};

// Adds to `count` the subsets made of an outer subset (mask `outerMask`, sum
// `outer`, `outerSize` loads), a first-half and a second-half subset, whose
// sums hit a target; the empty subset never counts. `second` wants its size
// totals (addSizeTotals) where its slices are long. The walk is shared among
// the cores when the tables are large; the sums and the example are those of
// a walk in table order.
void countPartners(const SubsetTable& first, const SubsetTable& second, std::uint64_t outerMask,
                   std::int64_t outer, int outerSize, const TargetSums& targets,
                   PartnerCount& count);

// One first-half subset's partners for one target: the second-half subsets
// [at, stop), the empty subset already left out.
struct PartnerSlice {
  std::uint32_t first = 0;  // the first-half subset's index in its table
  std::uint32_t at = 0, stop = 0;
  int target = 0;
};

// The most loads the two halves hold together.
inline constexpr int kMostHalvesLoads = 2 * kMaxHalfLoads;

// The whole subsets made with one outer subset that hit the targets, counted
// as countPartners counts them, and their slices while they fit the room.
struct GatheredPartners {
  std::uint64_t subsets[2] = {0, 0};
  std::uint64_t loads[2] = {0, 0};
  // bySize[s]: the subsets counted whose two halves hold s loads together.
  std::uint64_t bySize[kMostHalvesLoads + 1] = {};
  bool found = false;  // `example` holds the one of the largest first-half mask
  RangeMasks example;
  bool complete = true;              // `slices` holds every subset counted
  std::vector<PartnerSlice> slices;  // in no particular order
};

// An outer subset whose partners are gathered: its mask, sum and loads.
struct OuterSubset {
  std::uint64_t mask = 0;
  std::int64_t sum = 0;
  int size = 0;
};

// The most outer subsets gatherGroupPartners walks together.
inline constexpr int kMostGroupedOuters = 4;

// Fills gathered[k] for the outer subset outers[k], k < count (1 to
// kMostGroupedOuters), in one walk over the first half that reads it once for
// the group. The group's slices are kept while together they hold at most
// `room` subsets; past that, complete is false in every gathered[k] and the
// slices are of no use, while the counts and examples stay the same. `second`
// wants its size totals where its slices are long. The walk is shared among
// the cores when the tables are large.
void gatherGroupPartners(const SubsetTable& first, const SubsetTable& second,
                         const OuterSubset* outers, int count, const TargetSums& targets,
                         std::uint64_t room, GatheredPartners* gathered);

// An outer subset whose solutions are gathered for the writing, for the
// subsets of the halves that hold leastHalves to mostHalves loads together.
struct SizedOuter {
  OuterSubset outer;
  int leastHalves = 0, mostHalves = -1;
};

// Puts into[0..room) the solutions of `ranges` made of outers[k] (k < count,
// 1 to kMostGroupedOuters) and subsets of the halves of its sizes, that hit
// a target, the empty subset left out, in no particular order; returns how
// many there are, those past `room` left out. One walk over the first half
// for the group, shared among the cores.
std::size_t gatherGroupSolutions(const SubsetTable& first, const SubsetTable& second,
                                 const SizedOuter* outers, int count, const TargetSums& targets,
                                 const LoadRanges& ranges, FoundSubset* into, std::size_t room);
// The same, packed, for at most kMostPackedLoads loads.
std::size_t gatherGroupSolutions(const SubsetTable& first, const SubsetTable& second,
                                 const SizedOuter* outers, int count, const TargetSums& targets,
                                 const LoadRanges& ranges, PackedSubset* into, std::size_t room);

// Narrows the slice [begin, end) of `second` to its subsets of `size` loads.
void narrowToSize(const SubsetTable& second, std::uint32_t& begin, std::uint32_t& end, int size);

}  // namespace loadsplit
