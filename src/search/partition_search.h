// The partition search as a run does it: every non-empty subset of the loads
// w[1..n] is a candidate first part, taken by increasing size and, within a
// size, in lexicographic order of its load numbers. Each candidate at least as
// near to half the grand total as the best so far becomes a solution block in
// the scratch file; a strictly nearer one discards the blocks before it. The
// fast search knows the listing's size before it writes the first byte.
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

// Creates the scratch file afresh, whatever the total, so that nothing left
// over from an interrupted run can reach the result and nothing is written
// through a link that has its name; writes the listing and
// times the search. The fast search also writes the blocks' CP1251 form to
// `result` when it is not null (the enumeration ignores it); a failure there
// stays in `result` and never stops the scratch file. Fails, before anything
// is printed, when the scratch file cannot be created or written; a scratch
// file begun is then removed.
Status searchPartitions(SearchPlan& plan, SearchOutcome& outcome, FileWriter* result = nullptr);

// Ends a plan that will not be written: erases its progress line.
void abandonSearch(SearchPlan& plan);

}  // namespace loadsplit
