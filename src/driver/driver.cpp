#include "driver/driver.h"

#include <atomic>
#include <cstdlib>
#include <istream>
#include <locale>
#include <new>
#include <string>
#include <vector>

#include "common/format.h"
#include "common/progress.h"
#include "driver/command_line.h"
#include "driver/disk_guard.h"
#include "input/fixed_masses.h"
#include "driver/summary.h"
#include "input/loads_file.h"
#include "platform/console.h"
#include "platform/file_reader.h"
#include "platform/folder.h"
#include "platform/interrupt.h"
#include "platform/names.h"
#include "report/run_output.h"
#include "report/run_report.h"

namespace loadsplit {

namespace {

// Set aside while a run lasts and given back when an allocation fails, so
// that the clean-up and the message find the little memory they take.
constexpr std::size_t kMemoryReserve = std::size_t{1} << 20;
std::atomic<char*> memoryReserve{nullptr};

// What a failed allocation does, on whatever thread it fails (a table of the
// search, a thread of the listing), where a std::bad_alloc would end the
// process with nothing removed: the run ends as an interrupted one does,
// leaving neither the scratch file nor the temporary result and erasing the
// progress line, then says why and exits with status 1.
[[noreturn]] void endRunOutOfMemory() {
  std::set_new_handler(nullptr);
  delete[] memoryReserve.exchange(nullptr);
  const StoppedRunFiles files = cleanUpStoppedRun();
  Status message = failure(texts::kOutOfMemory);
  if (files.left == 0) {
    message.text(files.removed > 0 ? std::string_view(texts::kOutOfMemoryRemoved) : ".");
  } else {
    // Nothing claims a removal that did not happen: what stays is named.
    message.text(".").text(texts::kLeftBehindBefore);
    for (int i = 0; i < files.left; ++i) {
      if (i > 0) message.text(texts::kLeftBetween);
      message.text(texts::kFileLeftBefore)
          .raw(files.paths[i])
          .text(texts::kTemporaryLeftReason)
          .text(reasonText(files.why[i]))
          .text(texts::kLeftReasonEnd);
    }
    message.text(".");
  }
  printError(message);
  std::_Exit(1);
}

// endRunOutOfMemory in place for as long as this lives, the earlier handler after.
class OutOfMemoryEndsRun {
 public:
  OutOfMemoryEndsRun() : previous_(std::set_new_handler(endRunOutOfMemory)) {
    delete[] memoryReserve.exchange(new char[kMemoryReserve]);
  }
  OutOfMemoryEndsRun(const OutOfMemoryEndsRun&) = delete;
  OutOfMemoryEndsRun& operator=(const OutOfMemoryEndsRun&) = delete;
  ~OutOfMemoryEndsRun() {
    std::set_new_handler(previous_);
    delete[] memoryReserve.exchange(nullptr);
  }

 private:
  std::new_handler previous_;
};

enum class TypedName { kRead, kEnded, kTooLong };

// One word, as `input >> word` reads it, but no longer than `longest` bytes:
// endless input (</dev/zero) names no file and is not held in memory.
TypedName readTypedName(std::istream& input, std::size_t longest, std::string& word) {
  word.clear();
  const std::istream::sentry skippedSpace(input);
  if (!skippedSpace) return TypedName::kEnded;
  const auto& classes = std::use_facet<std::ctype<char>>(input.getloc());
  std::streambuf& bytes = *input.rdbuf();
  for (int next = bytes.sgetc(); next != std::char_traits<char>::eof(); next = bytes.snextc()) {
    const char c = std::char_traits<char>::to_char_type(next);
    if (classes.is(std::ctype_base::space, c)) break;
    if (word.size() == longest) return TypedName::kTooLong;
    word.push_back(c);
  }
  return word.empty() ? TypedName::kEnded : TypedName::kRead;
}

// "data.txt" typed for the file data.txt: when no data.txt.txt exists, the
// user meant the file, not a new one of random loads.
bool typedWithExtension(FileSystem& files, const std::string& baseName) {
  const std::size_t length = kLoadsExtension.size();
  if (baseName.size() <= length ||
      baseName.compare(baseName.size() - length, length, kLoadsExtension) != 0) {
    return false;
  }
  FileReader probe(files);
  return probe.openRegular(loadsFileName(baseName)) == OpenResult::kMissing &&
         probe.openRegular(baseName) != OpenResult::kMissing;
}

// Takes the ".txt" the user typed off `baseName`, and begins the warning
// that says which file is the loads file now.
Warning extensionTakenOff(std::string& baseName) {
  const std::string typed = loadsFileName(baseName);
  baseName.resize(baseName.size() - kLoadsExtension.size());
  return std::move(Warning(texts::kTypedExtensionBefore)
                       .raw(typed)
                       .text(texts::kTypedExtensionLoads)
                       .raw(loadsFileName(baseName)));
}

// The missing-file message leaves the console mid-line; a message that
// follows it starts on a line of its own, on standard error only.
int failRun(const RunOptions& options, Progress& progress, const Status& status,
            bool afterMissingMessage = false) {
  progress.finish();
  if (afterMissingMessage) writeConsoleText(ConsoleStream::kError, "\n");
  printError(status);
  if (options.dialogue) waitForKey(texts::kKeyHint);
  return 1;
}

// --help and --version are all their caller asked for: an answer lost on a
// full or closed output is told, as a run's lost summary is.
int endAnswer() {
  if (!consoleWriteFailed(ConsoleStream::kOutput)) return 0;
  printError(failure(texts::kOutputFailed).text("."));
  return 1;
}

// The loads read as a run reads them and the answer on standard output,
// with nothing written: no folder lock either, as a summary cannot clash
// with a run in the folder. A missing file is no set to answer about.
int runSummary(FileSystem& files, std::string baseName) {
  watchInterrupts();
  const OutOfMemoryEndsRun outOfMemory;
  const std::unique_ptr<Progress> progress = makeRunProgress();
  RunOptions options;
  options.dialogue = false;
  if (typedWithExtension(files, baseName)) {
    printWarning(extensionTakenOff(baseName).text(texts::kSummaryExtensionEnd));
  }
  const std::string loadsPath = loadsFileName(baseName);
  LoadTable table;
  const LoadsReadResult read = readLoads(files, loadsPath, table);
  if (read.problem == LoadsProblem::kMissing) {
    return failRun(options, *progress,
                   failureAboutFile(loadsPath, texts::kCannotOpenLoads)
                       .because(FileError::kMissing)
                       .text(texts::kSummaryMakesNoLoads));
  }
  if (!read.status.ok()) return failRun(options, *progress, read.status);
  for (const Warning& warning : read.warnings) printWarning(warning);
  std::vector<FixedMass> w;
  const Status converted = toFixedMasses(table, w);
  if (!converted.ok())
    return failRun(options, *progress, failureAboutFile(loadsPath, "").append(converted));
  // The count a run would make: exact wherever the run could write its
  // listing (the same number as its listing's), and stopped where the
  // refusal stops it, so a listing no disk holds is answered at once.
  const std::uint64_t bound = countingBound(freeSpaceForRun(files, resultFileName(baseName)));
  progress->expectListing(0);
  const SearchPlan plan = planSearch(w.data(), table.n, SearchMethod::kQuickest, bound, *progress);
  progress->finish();
  writeConsoleText(ConsoleStream::kOutput,
                   summaryText(plan.search->listingSize(), w.data(), table.n));
  return endAnswer();
}

}  // namespace

int runProgram(FileSystem& files, std::istream& input, const RunOptions& options) {
  // Two runs in one folder would write one scratch file; the second is
  // refused before it has asked or touched anything. A folder that cannot be
  // locked at all is run in as before.
  watchInterrupts();
  const OutOfMemoryEndsRun outOfMemory;
  // The run's one line, for every stage that reports and erased before any message.
  const std::unique_ptr<Progress> progress = makeRunProgress();
  FolderLock folder(files);
  if (folder.take() == FolderLock::Result::kBusy) {
    return failRun(options, *progress, failure(texts::kFolderBusy));
  }
  std::string baseName = options.baseName;
  if (options.dialogue) {
    writeConsoleText(ConsoleStream::kOutput, texts::kPrompt);
    // Without a name there is nothing to read, and ".txt" is no one's file.
    const TypedName typed = readTypedName(input, longestTypedName(), baseName);
    if (typed != TypedName::kRead) {
      writeConsoleText(ConsoleStream::kOutput, "\n");
      if (typed == TypedName::kEnded)
        return failRun(options, *progress, failure(texts::kNoBaseName));
      std::string longest;
      appendDecimal(longest, static_cast<std::uint64_t>(longestTypedName()));
      return failRun(options, *progress,
                     failure(texts::kTypedNameTooLongBefore)
                         .text(longest)
                         .text(texts::kTypedNameTooLongAfter));
    }
    baseName = nameFromTypedBytes(baseName);
    if (holdsControlByte(baseName)) {
      return failRun(options, *progress,
                     controlByteMessage(texts::kTypedNameQuoted, baseName, texts::kNothingDone));
    }
    if (const FileError lost = typedNameError(baseName); lost != FileError::kNone) {
      return failRun(
          options, *progress,
          failureAboutFile(loadsFileName(baseName), texts::kCannotOpenLoads).because(lost));
    }
  }
  // "data/" would mean the hidden "data/.txt" and "data/allold.txt".
  if (isOnlyAFolder(baseName)) {
    return failRun(options, *progress,
                   failure(texts::kOnlyAFolderBefore).raw(baseName).text(texts::kOnlyAFolderAfter));
  }
  // "sub/.." would mean the hidden "sub/...txt" and "sub/..allold.txt".
  if (endsInDotFolder(baseName)) {
    return failRun(options, *progress,
                   failure(texts::kBaseNameQuoted)
                       .raw(baseName)
                       .text(texts::kDotFolderAfter)
                       .text(texts::kNothingDone));
  }
  if (typedWithExtension(files, baseName)) {
    printWarning(extensionTakenOff(baseName)
                     .text(texts::kTypedExtensionResult)
                     .raw(resultFileName(baseName))
                     .text("\"."));
  }
  const std::string loadsPath = loadsFileName(baseName);
  const std::string resultPath = resultFileName(baseName);

  LoadTable table;
  LoadsReadResult read = readLoads(files, loadsPath, table);
  const bool afterMissing = read.problem == LoadsProblem::kMissing;
  // The files come first: a result that could never be written or put in
  // place is refused before the search spends its time, before any block is
  // written, and before a missing loads file is promised or made, so a
  // refused run leaves no file of random masses behind.
  // Once open, a run that fails gives its files up through abandon(), which
  // names any it could not remove.
  RunOutput output(files);
  if (afterMissing) {
    Status opened = output.open(resultPath);
    if (!opened.ok()) return failRun(options, *progress, opened);
    printNotice(missingLoadsNotice(loadsPath));
    Status generated = generateLoads(files, loadsPath);
    if (!generated.ok()) return failRun(options, *progress, output.abandon(generated), true);
    read = readLoads(files, loadsPath, table);
    if (read.problem == LoadsProblem::kMissing) {  // created, yet gone again
      printNotice(missingLoadsNotice(loadsPath));
      return failRun(options, *progress,
                     output.abandon(failureAboutFile(loadsPath, texts::kCannotOpenLoads)), true);
    }
    if (!read.status.ok()) return failRun(options, *progress, output.abandon(read.status), true);
  }
  if (!read.status.ok()) return failRun(options, *progress, read.status);
  for (const Warning& warning : read.warnings) printWarning(warning);

  std::vector<FixedMass> w;
  Status converted = toFixedMasses(table, w);
  if (!converted.ok())
    return failRun(options, *progress,
                   output.abandon(failureAboutFile(loadsPath, "").append(converted)), afterMissing);

  if (!afterMissing) {
    Status opened = output.open(resultPath);
    if (!opened.ok()) return failRun(options, *progress, opened);
  }
  // The listing's size is known before its first byte: one that the disk
  // cannot hold is refused before anything is written.
  const FreeSpace space = freeSpaceForRun(files, resultPath);
  SearchPlan plan = planSearch(w.data(), table.n, options.search, countingBound(space), *progress);
  const ListingSize& size = plan.search->listingSize();
  if (size.known) {
    const WideCount bytes = bytesOfRun(size, w.data(), table.n);
    if (!size.complete || !listingFits(space, bytes)) {
      return failRun(options, *progress, output.abandon(noSpaceMessage(size, bytes, space)),
                     afterMissing);
    }
    // A listing that fits is within 64 bits.
    progress->expectListing(cappedTo64(size.bytes));
  }
  output.listing().reportTo(*progress);
  const SearchOutcome searched = searchPartitions(plan, output.listing(), *progress);
  const std::string viewed = viewedText(searched.counts.viewed, table.n);
  Status status = writeReport(output, w.data(), table.n, viewed, powerOfTwoText(table.n),
                              searched.counts.solutions, searched.seconds);
  if (!status.ok()) return failRun(options, *progress, status, afterMissing);
  std::string summary;
  appendSummary(summary, viewed, powerOfTwoText(table.n), searched.counts.solutions,
                searched.seconds);
  writeConsoleText(ConsoleStream::kOutput, summary);
  status = output.place(*progress);
  if (!status.ok()) return failRun(options, *progress, status, afterMissing);
  for (const Warning& warning : output.warnings()) printWarning(warning);

  writeConsoleText(ConsoleStream::kOutput, texts::kSavedIn);
  writeConsoleRaw(ConsoleStream::kOutput, resultPath);
  // Without the key wait the shell's prompt comes next, on a line of its own.
  if (!options.dialogue) writeConsoleText(ConsoleStream::kOutput, "\n");
  // The result is there, but whoever read the output missed some of it.
  if (consoleWriteFailed(ConsoleStream::kOutput)) {
    return failRun(options, *progress,
                   failure(texts::kOutputFailed).text(texts::kResultWrittenAnyway));
  }
  if (options.dialogue) waitForKey(texts::kKeyHint);
  return 0;
}

int runCommandLine(FileSystem& files, int argc, const char* const* argv, std::istream& input) {
  // The arguments as names the file calls take (UTF-8 on Windows), argv[0] kept.
  const std::vector<std::string> arguments = programArguments(argc, argv);
  std::vector<const char*> names = {argc > 0 && argv[0] != nullptr ? argv[0] : "loadsplit"};
  for (const std::string& argument : arguments) names.push_back(argument.c_str());
  const CommandLine commandLine = parseCommandLine(static_cast<int>(names.size()), names.data());
  RunOptions options;
  switch (commandLine.mode) {
    case CommandMode::kHelp:
      writeConsoleText(ConsoleStream::kOutput, usageText());
      return endAnswer();
    case CommandMode::kVersion:
      writeConsoleText(ConsoleStream::kOutput, versionText());
      return endAnswer();
    case CommandMode::kUsageError:
      printError(usageErrorMessage(commandLine));
      return kUsageExitStatus;
    case CommandMode::kRun:
      options.dialogue = false;
      options.baseName = commandLine.baseName;
      break;
    case CommandMode::kSummary:
      return runSummary(files, commandLine.baseName);
    case CommandMode::kDialogue:
      break;
  }
  return runProgram(files, input, options);
}

}  // namespace loadsplit
