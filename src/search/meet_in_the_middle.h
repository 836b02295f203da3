// The fast search, by meeting in the middle: the same blocks in the same
// order and the same counts as the enumeration for any masses, in time that
// grows with about 2^(n/2) plus the output. Memory stays bounded for any n up
// to kMaxLoads: beyond 44 loads the outer loads are enumerated instead of
// growing the tables. On a terminal a run longer than about a second shows a
// progress line on standard error.
#pragma once

#include "search/load_runs.h"
#include "search/search_counts.h"

// Searches w[1..n] with the runs splitIntoRuns(n) gives.
SearchCounts meetInTheMiddle(const FixedMass* w, int n, FileWriter& scratch);

// Searches w[1..n] split into `runs` (from splitIntoRuns(n, cap)), so that the
// outer loads can be tested on few loads.
SearchCounts meetInTheMiddle(const FixedMass* w, int n, FileWriter& scratch, const LoadRuns& runs);
