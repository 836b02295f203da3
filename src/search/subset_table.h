// The subset tables of the fast search and the walks over them. A table lists
// every subset of one half of the loads, sorted by sum, then size, then mask
// descending, so that the subsets of one sum and one size form a slice in the
// order of examination. Walks find the least deviation, the first-half subsets
// whose partners hit a target sum, and a slice's subsets of one size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "common/common.h"
#include "platform/memory.h"
#include "common/load_ranges.h"

namespace loadsplit {

// Ranges of this many loads are listed on several threads, and two such
// halves at the same time; smaller ones cost less than a thread.
inline constexpr int kParallelListingLoads = 17;

// Columns of this many bytes or more ask for large pages.
inline constexpr std::size_t kLargeColumnBytes = std::size_t{4} << 20;

// Gives a vector's new elements no value: a table's columns are written whole
// right after they grow, by several threads at once, and on some systems
// taking fresh memory for the first time costs more than the walks over it,
// which large pages cut down.
template <typename T>
struct UnsetAllocator {
  using value_type = T;
  UnsetAllocator() = default;
  template <typename U>
  UnsetAllocator(const UnsetAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) {
    T* memory = std::allocator<T>().allocate(n);
    if (n * sizeof(T) >= kLargeColumnBytes) adviseLargePages(memory, n * sizeof(T));
    return memory;
  }
  void deallocate(T* p, std::size_t n) noexcept { std::allocator<T>().deallocate(p, n); }
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  template <typename U>
  bool operator==(const UnsetAllocator<U>&) const noexcept {
    return true;
  }
};

template <typename T>
using TableColumn = std::vector<T, UnsetAllocator<T>>;

// Each subset is one 64-bit key whose order is the table's: from the top,
// its sum above the least sum of the range, its size, and the complement of
// its mask. One column serves every walk; sumAt, maskAt and sizeAt read it.
struct SubsetTable {
  TableColumn<std::uint64_t> key;
  int sizeShift = 0;          // the size stands above the count bits of the mask
  int sumShift = 5;           // the sum above the five bits of the size
  std::int64_t leastSum = 0;  // the sum a key's sum field counts from
  std::uint64_t maskBits = 0;
  std::size_t emptyAt = 0;  // where the empty subset stands
  // About how many subsets share their sum with the one before: slices are
  // long where this is a large share of the table.
  std::size_t repeatedSums = 0;
  // sizesBefore[i]: the loads of the subsets before i, once addSizeTotals ran;
  // without them the loads of a slice are added up one by one.
  TableColumn<std::uint32_t> sizesBefore;
  // The subsets' sizes apart, once addSizeColumn ran: the writing looks a
  // slice's sizes up at random places far more often than it writes a block,
  // and a byte a subset stays in the cache where the keys do not.
  TableColumn<std::uint8_t> sizes;
};

inline std::size_t subsetCount(const SubsetTable& table) { return table.key.size(); }

inline std::int64_t sumAt(const SubsetTable& table, std::size_t i) {
  return static_cast<std::int64_t>(table.key[i] >> table.sumShift) + table.leastSum;
}

// The subset's mask, as in a RangeMasks.
inline std::uint32_t maskAt(const SubsetTable& table, std::size_t i) {
  return static_cast<std::uint32_t>(~table.key[i] & table.maskBits);
}

// The loads in the subset.
inline int sizeAt(const SubsetTable& table, std::size_t i) {
  return static_cast<int>((table.key[i] >> table.sizeShift) & 31);
}

// Fills `table` with the 2^count subsets of the range's loads w[first..].
void listSubsets(const FixedMass* w, const LoadRange& range, SubsetTable& table);

// Fills table.sizesBefore, so that the loads of a slice are counted at once.
void addSizeTotals(SubsetTable& table);

// Fills table.sizes, which narrowToSize then reads instead of the keys.
void addSizeColumn(SubsetTable& table);

// The least |outer + a + b - half| over the first-half subsets a and the
// second-half subsets b, leaving out a and b both empty when `skipEmpty`. The
// walk stops early once it reaches `bound`, which no deviation can undercut.
std::int64_t leastDeviation(const SubsetTable& first, const SubsetTable& second, std::int64_t outer,
                            std::int64_t half, bool skipEmpty, std::int64_t bound = 0);

// The target sums of the whole subsets that are written: half - least and,
// unless least is 0, half + least.
struct TargetSums {
  std::int64_t sum[2] = {0, 0};
  int count = 0;
};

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

// The whole subsets made with one outer subset that hit the targets, counted
// as countPartners counts them, and their slices while they fit the room.
struct GatheredPartners {
  std::uint64_t subsets[2] = {0, 0};
  std::uint64_t loads[2] = {0, 0};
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

// Narrows the slice [begin, end) of `second` to its subsets of `size` loads.
void narrowToSize(const SubsetTable& second, std::uint32_t& begin, std::uint32_t& end, int size);

}  // namespace loadsplit
