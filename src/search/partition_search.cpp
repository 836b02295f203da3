#include "search/partition_search.h"

#include "platform/clock.h"

Status searchPartitions(const FixedMass* w, int n, SearchOutcome& outcome, SearchFunction search) {
  const double start = millisecondsSinceStart();
  FileWriter scratch;
  if (!scratch.open(kScratchFileName, WriteMode::kCreate)) {
    return failure(texts::kCannotCreateScratch);
  }
  outcome.counts = search(w, n, scratch);
  if (!scratch.close()) return failure(texts::kCannotCreateScratch);
  outcome.seconds = (millisecondsSinceStart() - start) / 1000.0;
  return success();
}
