/*
 * Puts three searches behind one plan. planSearch picks one and does its work ahead of writing,
 * then searchPartitions follows that choice and writes from the tables kept in the plan. The plan
 * holds the pointer w and not a copy, so the masses must outlive it.
 */
#include "search/partition_search.h"

#include <limits>

#include "platform/clock.h"
#include "search/enumeration.h"

namespace loadsplit {

void planSearch(const FixedMass* w, int n, SearchMethod method, std::uint64_t byteBound,
                SearchPlan& plan) {
  plan.w = w;
  plan.n = n;
  plan.startMs = millisecondsSinceStart();
  // listingSize reads this field for the enumeration too, so a size left by an earlier use of the
  // plan must go.
  plan.fast.size = ListingSize();
  if (method == SearchMethod::kEnumeration) {
    plan.search = PlannedSearch::kEnumeration;
    return;
  }
  // A false from prepareSumSearch falls through to the meet-in-the-middle search, which therefore
  // also meets large n.
  if (n > kMostLoadsWithoutOuter && prepareSumSearch(w, n, plan.sums)) {
    plan.search = PlannedSearch::kSums;
    return;
  }
  plan.search = PlannedSearch::kMeetInTheMiddle;
  prepareFastSearch(w, n, splitIntoRanges(n), byteBound, plan.fast);
}

const ListingSize& listingSize(const SearchPlan& plan) {
  return plan.search == PlannedSearch::kSums ? plan.sums.size : plan.fast.size;
}

void searchPartitions(SearchPlan& plan, const ListingFiles& files, SearchOutcome& outcome) {
  switch (plan.search) {
    case PlannedSearch::kMeetInTheMiddle:
      outcome.counts = writeFastSearch(plan.fast, files);
      break;
    case PlannedSearch::kSums:
      outcome.counts = writeSumSearch(plan.sums, files);
      break;
    case PlannedSearch::kEnumeration:
      outcome.counts = enumeratePartitions(plan.w, plan.n, files);
      break;
  }
  outcome.seconds = (millisecondsSinceStart() - plan.startMs) / 1000.0;
}

void abandonSearch(SearchPlan& plan) {
  finishProgress(plan.fast.progress);
  finishProgress(plan.sums.progress);
}

}  // namespace loadsplit
