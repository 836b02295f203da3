#include "driver/driver.h"

#include <string>
#include <vector>

#include "driver/disk_guard.h"
#include "driver/fixed_masses.h"
#include "input/loads_file.h"
#include "platform/console.h"
#include "platform/interrupt.h"
#include "report/result_recoding.h"
#include "report/run_report.h"

namespace {

Status aboutFile(std::string_view path, std::string_view problem) {
  return failure(texts::kFileQuoted).raw(path).text(texts::kQuoteEnd).text(problem);
}

// The message for a loads file that cannot be used, or an empty status.
Status loadsProblemMessage(std::string_view path, const LoadsReadResult& read) {
  switch (read.problem) {
    case LoadsProblem::kNone:
    case LoadsProblem::kMissing:
      return success();
    case LoadsProblem::kUnreadable:
      return aboutFile(path, texts::kCannotOpenLoads).because(read.error);
    case LoadsProblem::kEmpty:
      return aboutFile(path, texts::kEmptyLoads);
    case LoadsProblem::kBadCount:
      return aboutFile(path, texts::kBadCount);
    case LoadsProblem::kNegativeCount:
      return aboutFile(path, texts::kNegativeCount);
    case LoadsProblem::kCountTooLarge:
      return aboutFile(path, texts::kCountTooLarge);
    case LoadsProblem::kNoUsableLoad:
      return aboutFile(path, texts::kNoUsableLoad);
  }
  return success();
}

// The missing-file message leaves the console mid-line; a message that
// follows it starts on a line of its own, on standard error only.
int failRun(const Status& status, bool afterMissingMessage = false) {
  if (afterMissingMessage) writeConsoleText(ConsoleStream::kError, "\n");
  printMessage(MessageKind::kError, status);
  waitForKey();
  return 1;
}

}  // namespace

int runProgram(std::istream& input, const RunOptions& options) {
  // Two runs in one folder would write one scratch file; the second is
  // refused before it has asked or touched anything. A folder that cannot be
  // locked at all is run in as before.
  watchInterrupts();
  FolderLock folder;
  if (folder.take() == FolderLock::Result::kBusy) return failRun(failure(texts::kFolderBusy));
  writeConsoleText(ConsoleStream::kOutput, texts::kPrompt);
  std::string baseName;
  // Without a name there is nothing to read, and ".txt" is no one's file.
  if (!(input >> baseName)) {
    writeConsoleText(ConsoleStream::kOutput, "\n");
    return failRun(failure(texts::kNoBaseName));
  }
  const std::string loadsPath = baseName + ".txt";
  const std::string resultPath = baseName + "allold.txt";

  LoadTable table;
  LoadsReadResult read = readLoads(loadsPath, table);
  const bool afterMissing = read.problem == LoadsProblem::kMissing;
  if (afterMissing) {
    Status generated = generateLoads(loadsPath);
    if (!generated.ok) return failRun(generated, true);
    read = readLoads(loadsPath, table);
    if (read.problem == LoadsProblem::kMissing) {  // created, yet gone again
      return failRun(aboutFile(loadsPath, texts::kCannotOpenLoads), true);
    }
    if (read.problem != LoadsProblem::kNone) {
      return failRun(loadsProblemMessage(loadsPath, read), true);
    }
  }
  if (read.problem != LoadsProblem::kNone) return failRun(loadsProblemMessage(loadsPath, read));
  if (read.stoppedAt > 0) {
    printMessage(MessageKind::kWarning, aboutFile(loadsPath, texts::kStoppedAtLoad)
                                            .number(read.stoppedAt)
                                            .text(texts::kStoppedReason)
                                            .number(read.n)
                                            .text(texts::kStoppedOf)
                                            .number(read.declared));
  }

  std::vector<FixedMass> w;
  Status converted = toFixedMasses(table, w);
  if (!converted.ok) return failRun(aboutFile(loadsPath, "").append(converted), afterMissing);

  // The listing's size is known before its first byte: one that the disk
  // cannot hold is refused before anything is written.
  const DiskRoom room = roomForRun(resultPath);
  SearchPlan plan;
  planSearch(w.data(), table.n, options.search, countingRoom(room), plan);
  const ListingSize& size = listingSize(plan);
  if (size.known) {
    const std::uint64_t bytes = size.bytes + reportBytes(w.data(), table.n, viewedAfter(table.n),
                                                         powerOfTwoText(table.n), size.solutions);
    if (!size.complete || !listingFits(room, bytes)) {
      abandonSearch(plan);
      return failRun(noRoomMessage(size, bytes, room), afterMissing);
    }
  }
  SearchOutcome searched;
  Status status = searchPartitions(plan, searched);
  if (status.ok) {
    status = writeReport(w.data(), table.n, searched.counts.viewed, powerOfTwoText(table.n),
                         searched.counts.solutions, searched.seconds);
  }
  if (!status.ok) return failRun(status, afterMissing);
  Status recoded = recodeResult(resultPath);
  if (!recoded.ok) return failRun(recoded, afterMissing);

  writeConsoleText(ConsoleStream::kOutput, texts::kSavedIn);
  writeConsoleRaw(ConsoleStream::kOutput, resultPath);
  // The result is there, but whoever read the output missed some of it.
  if (consoleWriteFailed(ConsoleStream::kOutput)) return failRun(failure(texts::kOutputFailed));
  waitForKey();
  return 0;
}
