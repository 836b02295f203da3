// The search a run makes: which of the searches serves the loads, and the
// listing it leaves. Whatever the search, the listing is the one the plain
// enumeration writes (the blocks of every first part nearest to half the
// total, numbered in the order of examination: by size, then by load
// numbers), and the fast searches know its size before its first byte.
#pragma once

#include <cstdint>

#include "search/meet_in_the_middle.h"
#include "search/search_counts.h"
#include "search/sum_search.h"

namespace loadsplit {

enum class SearchMethod {
  kFast,         // the fastest of the searches below that serves the run
  kEnumeration,  // the plain enumeration, the reference to time and test against
};

// The way a plan lists its blocks.
enum class PlannedSearch { kMeetInTheMiddle, kSums, kEnumeration };

// Up to this many loads the halves of the meet-in-the-middle search hold
// every load, and it is the quicker; beyond, the search by sums is, wherever
// its tables fit.
inline constexpr int kMostLoadsWithoutOuter = 2 * kMaxHalfLoads;

// A search made ready to write.
struct SearchPlan {
  PlannedSearch search = PlannedSearch::kMeetInTheMiddle;
  const FixedMass* w = nullptr;
  int n = 0;
  double startMs = 0;  // the clock reading the search's time counts from
  FastSearch fast;     // the meet-in-the-middle search's tables and listing size
  SumSearch sums;      // the search by sums
};

struct SearchOutcome {
  SearchCounts counts;
  double seconds = 0;  // from the plan's clock reading to the end of writing
};

// Takes the clock reading and, for the fast search, chooses the search for
// the run, finds the least deviation and counts the listing (the
// meet-in-the-middle search stops once it passes `byteBound` bytes). Writes nothing.
void planSearch(const FixedMass* w, int n, SearchMethod method, std::uint64_t byteBound,
                SearchPlan& plan);

// The listing's size as the plan knows it (known is false for the enumeration).
const ListingSize& listingSize(const SearchPlan& plan);

// Writes the plan's listing to `files` (open and empty) and times the
// search. Stops at the first failed write to the first file; the failures
// stay in the files, for their owner to tell.
void searchPartitions(SearchPlan& plan, const ListingFiles& files, SearchOutcome& outcome);

// Ends a plan that will not be written: erases its progress line.
void abandonSearch(SearchPlan& plan);

}  // namespace loadsplit
