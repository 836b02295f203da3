// The program as it was before the fast search: the whole run with the
// straightforward enumeration, kept only to be timed against. Linked ahead of
// the library, this searchPartitions is the one the program uses.

#include "platform/clock.h"
#include "report/run_report.h"
#include "search/partition_search.h"

Status searchPartitions(const FixedMass* w, int n) {
  double start = millisecondsSinceStart();
  TextFileWriter scratch;
  if (!scratch.open(kScratchFileName, WriteMode::kCreate)) {
    return failure(texts::kCannotCreateScratch);
  }
  SearchCounts counts = enumeratePartitions(w, n, scratch);
  if (!scratch.close()) return failure(texts::kCannotCreateScratch);
  double stop = millisecondsSinceStart();
  return writeReport(w, n, counts.viewed, powerOfTwoText(n), counts.solutions,
                     (stop - start) / 1000.0);
}
