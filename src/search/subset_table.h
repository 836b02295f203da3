// The subset tables of the meet in the middle and their building. A table
// lists every subset of one half of the loads, sorted by sum, then size, then
// mask descending, so that the subsets of one sum and one size form a slice
// in the order of examination. The walks that pair two tables are in
// partner_walks.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/common.h"
#include "common/load_ranges.h"
#include "platform/memory.h"

namespace loadsplit {

// Ranges of this many loads are listed on several threads, and two such
// halves at the same time; smaller ones cost less than a thread.
inline constexpr int kParallelListingLoads = 17;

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

}  // namespace loadsplit
