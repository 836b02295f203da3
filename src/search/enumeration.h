// The reference search: every subset in turn, exactly in the order of
// examination, keeping the running total by differences, so that faster
// searches can be compared with it byte for byte. It takes 2^n steps, and
// formats its blocks itself from the listing's text, so that the pieces the
// other searches' blocks are made of are checked against it too.
#pragma once

#include "search/partition_search.h"

namespace loadsplit {

class Enumeration final : public PartitionSearch {
 public:
  // The loads w[1..n], which outlive the search.
  Enumeration(const FixedMass* w, int n) : w_(w), n_(n) {}

  // Knows nothing before it writes: always true, and the size stays unknown.
  bool prepare(std::uint64_t, Progress&) override { return true; }
  const ListingSize& listingSize() const override { return size_; }
  // Examines the subsets one by one and writes the block of every subset at
  // least as near to the half as the best so far, emptying the listing at
  // every strict improvement.
  SearchCounts write(ListingSink& sink, Progress& progress) override;

 private:
  const FixedMass* w_;
  int n_;
  ListingSize size_;
};

}  // namespace loadsplit
