#include "search/partition_search.h"

#include <limits>

#include "platform/clock.h"
#include "platform/interrupt.h"
#include "search/enumeration.h"

namespace loadsplit {

void planSearch(const FixedMass* w, int n, SearchMethod method, std::uint64_t byteBound,
                SearchPlan& plan) {
  plan.w = w;
  plan.n = n;
  plan.startMs = millisecondsSinceStart();
  plan.fast.size = ListingSize();
  if (method == SearchMethod::kEnumeration) {
    plan.search = PlannedSearch::kEnumeration;
    return;
  }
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

Status searchPartitions(SearchPlan& plan, SearchOutcome& outcome, FileWriter* result) {
  FileWriter scratch;
  {
    // Until the result is whole, an interrupted run leaves no scratch file
    // behind: created and registered in one step.
    const InterruptsHeldOff held;
    if (!scratch.openFresh(kScratchFileName)) {
      abandonSearch(plan);
      return failure(texts::kCannotCreateScratch).because(scratch.error());
    }
    removeOnInterrupt(kScratchFileName);
  }
  switch (plan.search) {
    case PlannedSearch::kMeetInTheMiddle:
      outcome.counts = writeFastSearch(plan.fast, scratch, result);
      break;
    case PlannedSearch::kSums:
      outcome.counts = writeSumSearch(plan.sums, scratch, result);
      break;
    case PlannedSearch::kEnumeration:
      outcome.counts = enumeratePartitions(plan.w, plan.n, scratch);
      break;
  }
  if (!scratch.close()) {
    // A scratch file cut short is of no use to anyone, and may fill the disk.
    removeFile(kScratchFileName);
    keepOnInterrupt(kScratchFileName);
    return failure(texts::kCannotCreateScratch).because(scratch.error());
  }
  outcome.seconds = (millisecondsSinceStart() - plan.startMs) / 1000.0;
  return success();
}

void abandonSearch(SearchPlan& plan) {
  finishProgress(plan.fast.progress);
  finishProgress(plan.sums.progress);
}

}  // namespace loadsplit
