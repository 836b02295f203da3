#include "search/partition_search.h"

#include "platform/clock.h"
#include "report/run_report.h"

namespace {

Status scratchFailure() { return failure(texts::kCannotCreateScratch); }

}  // namespace

Status searchPartitions(const FixedMass* w, int n) {
  double start = millisecondsSinceStart();
  // Start from an empty scratch file whatever the total, so that nothing left
  // over from an interrupted run can reach the result.
  TextFileWriter scratch;
  if (!scratch.open(kScratchFileName, WriteMode::kCreate)) return scratchFailure();
  SearchCounts counts = meetInTheMiddle(w, n, scratch);
  if (!scratch.close()) return scratchFailure();
  double stop = millisecondsSinceStart();
  return writeReport(w, n, counts.viewed, powerOfTwoText(n), counts.solutions,
                     (stop - start) / 1000.0);
}
