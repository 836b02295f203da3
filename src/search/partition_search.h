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

enum class SearchMethod {
  kMeetInTheMiddle,
  kEnumeration,  // the plain enumeration, the reference to time and test against
};

// A search made ready to write.
struct SearchPlan {
  SearchMethod method = SearchMethod::kMeetInTheMiddle;
  const FixedMass* w = nullptr;
  int n = 0;
  double startMs = 0;  // the clock reading the search's time counts from
  FastSearch fast;     // the fast search's tables and listing size
};

struct SearchOutcome {
  SearchCounts counts;
  double seconds = 0;  // from the plan's clock reading to the end of writing
};

// Takes the clock reading and, for the fast search, finds the least deviation
// and counts the listing, stopping once it passes `room` bytes. Writes nothing.
void planSearch(const FixedMass* w, int n, SearchMethod method, std::uint64_t room,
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
