// The partition search as a run does it: every non-empty subset of the loads
// w[1..n] is a candidate first part, taken by increasing size and, within a
// size, in lexicographic order of its load numbers. Each candidate at least as
// near to half the grand total as the best so far becomes a solution block in
// the scratch file; a strictly nearer one discards the blocks before it.
#pragma once

#include "search/meet_in_the_middle.h"
#include "search/search_counts.h"

struct SearchOutcome {
  SearchCounts counts;
  double seconds = 0;  // from the clock reading before the search to the one after
};

// Creates the scratch file empty, whatever the total, so that nothing left
// over from an interrupted run can reach the result; runs `search` into it and
// times it. Fails, before anything is printed, when the scratch file cannot be
// created or written.
Status searchPartitions(const FixedMass* w, int n, SearchOutcome& outcome,
                        SearchFunction search = meetInTheMiddle);
