// The searches a run can make, behind one interface, and the choice among
// them. Whatever the search, the listing is the one the plain enumeration
// writes (the blocks of every first part nearest to half the total,
// numbered in the order of examination: by size, then by load numbers);
// the faster searches know its size before its first byte. A search hands
// its blocks to a listing sink and its progress to a Progress; it knows no
// file and no screen.
#pragma once

#include <cstdint>
#include <memory>

#include "common/common.h"
#include "common/load_ranges.h"
#include "common/progress.h"
#include "listing/listing_sink.h"
#include "search/search_counts.h"

namespace loadsplit {

class PartitionSearch {
 public:
  virtual ~PartitionSearch() = default;

  // Finds the least deviation and counts the listing, stopping once the
  // blocks counted pass `byteBound` bytes (listingSize().complete then
  // tells it stopped early). Writes nothing. False when the search declines
  // the loads (only the search by sums does: its tables would pass their
  // memory bound, or the total is odd), leaving no tables behind.
  virtual bool prepare(std::uint64_t byteBound, Progress& progress) = 0;

  // The listing's size as prepare() found it; not known for the enumeration.
  virtual const ListingSize& listingSize() const = 0;

  // Hands every block of the listing to `sink`, in the order of
  // examination, stopping once the sink has failed; returns the counts.
  // Called once, after prepare().
  virtual SearchCounts write(ListingSink& sink, Progress& progress) = 0;
};

enum class SearchMethod {
  kQuickest,     // whichever of the searches serves the loads soonest
  kEnumeration,  // the plain enumeration, the reference to time and test against
};

// Up to this many loads the halves of the meet in the middle hold every
// load, and it is the quicker; beyond, the search by sums is, wherever its
// tables fit.
inline constexpr int kMostLoadsWithoutOuter = 2 * kMaxHalfLoads;

// A search made ready to write, and the clock reading its time counts from.
struct SearchPlan {
  std::unique_ptr<PartitionSearch> search;
  double startMs = 0;
};

struct SearchOutcome {
  SearchCounts counts;
  double seconds = 0;  // from the plan's clock reading to the end of writing
};

// Takes the clock reading, chooses the search for w[1..n] by `method` and
// prepares it with `byteBound` (see PartitionSearch::prepare). Never fails:
// the meet in the middle serves any loads.
SearchPlan planSearch(const FixedMass* w, int n, SearchMethod method, std::uint64_t byteBound,
                      Progress& progress);

// Writes the plan's listing to `sink` and times the search.
SearchOutcome searchPartitions(SearchPlan& plan, ListingSink& sink, Progress& progress);

}  // namespace loadsplit
