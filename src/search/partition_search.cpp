#include "search/partition_search.h"

#include <limits>

#include "platform/clock.h"
#include "platform/interrupt.h"
#include "search/enumeration.h"

void planSearch(const FixedMass* w, int n, SearchMethod method, std::uint64_t room,
                SearchPlan& plan) {
  plan.method = method;
  plan.w = w;
  plan.n = n;
  plan.startMs = millisecondsSinceStart();
  plan.fast.size = ListingSize();
  if (method == SearchMethod::kMeetInTheMiddle) {
    prepareFastSearch(w, n, splitIntoRuns(n), room, plan.fast);
  }
}

const ListingSize& listingSize(const SearchPlan& plan) { return plan.fast.size; }

Status searchPartitions(SearchPlan& plan, SearchOutcome& outcome, FileWriter* result) {
  FileWriter scratch;
  if (!scratch.openFresh(kScratchFileName)) {
    abandonSearch(plan);
    return failure(texts::kCannotCreateScratch).because(scratch.error());
  }
  // Until the result is whole, an interrupted run leaves no scratch file behind.
  removeOnInterrupt(kScratchFileName);
  outcome.counts = plan.method == SearchMethod::kMeetInTheMiddle
                       ? writeFastSearch(plan.fast, scratch, result)
                       : enumeratePartitions(plan.w, plan.n, scratch);
  if (!scratch.close()) {
    // A scratch file cut short is of no use to anyone, and may fill the disk.
    removeFile(kScratchFileName);
    keepOnInterrupt(kScratchFileName);
    return failure(texts::kCannotCreateScratch).because(scratch.error());
  }
  outcome.seconds = (millisecondsSinceStart() - plan.startMs) / 1000.0;
  return success();
}

void abandonSearch(SearchPlan& plan) { finishProgress(plan.fast.progress); }
