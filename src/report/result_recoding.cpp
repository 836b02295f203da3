#include "report/result_recoding.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>

#include "charset/cp1251.h"
#include "common/progress.h"
#include "platform/file.h"
#include "platform/interrupt.h"

namespace loadsplit {

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kHighs = 0x8080808080808080u;

// The high bit of each of the eight bytes of `word` that equals `byte`.
std::uint64_t bytesEqualTo(std::uint64_t word, unsigned char byte) {
  const std::uint64_t x = word ^ (kOnes * byte);
  return ~(((x & ~kHighs) + ~kHighs) | x) & kHighs;
}

// Recodes bytes as they stand in the scratch file straight into the bytes of
// the result file, as reading in text mode, the table and writing in text
// mode would one after the other: every byte goes through the table, except
// that an LF not preceded by a CR (which reading leaves alone and writing
// turns into CR LF) gains a CR. A CR LF stays as it is, so eight bytes
// without a lone LF, all of a block but for rare texts, go through the table
// together, and when they are ASCII are copied whole. `afterCr` carries
// whether the byte before `bytes` was a CR. The caller stops at a 0x1A.
// Writes from `next`, which has room for twice the bytes, and returns the end.
char* recodeFromDisk(char* next, std::string_view bytes, bool& afterCr) {
  // The lanes of a word are its bytes in memory order only on little-endian
  // machines; elsewhere every byte takes the slow way.
  constexpr bool kWholeWords = std::endian::native == std::endian::little;
  const char* from = bytes.data();
  const char* const end = from + bytes.size();
  while (from < end) {
    if (kWholeWords && end - from >= 8) {
      std::uint64_t word;
      std::memcpy(&word, from, 8);
      // Each byte's lane gets the CR flag of the byte before it.
      const std::uint64_t crBefore =
          (bytesEqualTo(word, '\r') << 8) | (afterCr ? std::uint64_t{0x80} : 0);
      if ((bytesEqualTo(word, '\n') & ~crBefore) == 0) {
        if ((word & kHighs) == 0) {
          std::memcpy(next, &word, 8);
          next += 8;
        } else {
          for (int i = 0; i < 8; ++i) {
            const short mapped = cp1251::kFromCp866[static_cast<unsigned char>(from[i])];
            *next = static_cast<char>(mapped);
            next += mapped >= 0;
          }
        }
        from += 8;
        afterCr = from[-1] == '\r';
        continue;
      }
    }
    const unsigned char c = static_cast<unsigned char>(*from++);
    if (c == '\n' && !afterCr) *next++ = '\r';
    const short mapped = cp1251::kFromCp866[c];
    *next = static_cast<char>(mapped);
    next += mapped >= 0;
    afterCr = c == '\r';
  }
  return next;
}

Status resultFailure(std::string_view resultPath, FileError error) {
  return failureAboutFile(resultPath, texts::kCannotWriteResult).because(error);
}

// When only the result fails, the whole scratch file is kept for the user,
// also when the run is interrupted from now on.
void keepScratch(PendingResult& result) {
  abandonPendingResult(result);
  keepOnInterrupt(kScratchFileName);
}

// Gives the whole temporary result its name and deletes the scratch file,
// which is of no use any more.
Status putInPlace(PendingResult& result) {
  FileError renameError = FileError::kNone;
  bool placed = false;
  {
    // The run's commit point: an interrupt waits until the result is in place.
    const InterruptsHeldOff held;
    placed = renameFile(result.temporary, result.path, renameError);
    if (placed) keepOnInterrupt(result.temporary);
  }
  if (!placed) {
    keepScratch(result);
    return resultFailure(result.path, renameError);
  }
  removeFile(kScratchFileName);
  keepOnInterrupt(kScratchFileName);
  return success();
}

}  // namespace

bool openPendingResult(std::string_view resultPath, PendingResult& result) {
  result.path.assign(resultPath);
  result.temporary = temporaryNameBeside(resultPath);
  // Created and registered in one step, so an interrupt finds it either way.
  const InterruptsHeldOff held;
  if (!result.file.openFresh(result.temporary)) return false;
  removeOnInterrupt(result.temporary);
  return true;
}

void abandonPendingResult(PendingResult& result) {
  result.file.close();
  removeFile(result.temporary);
  keepOnInterrupt(result.temporary);
}

Status placeResult(PendingResult& result) {
  // Closing a large result and removing the scratch file take seconds.
  ProgressLine progress;
  startProgress(progress);
  updateProgress(progress, ProgressStage::kRemovingScratch, 0);
  const bool closed = result.file.close();
  Status placed = closed ? putInPlace(result) : success();
  finishProgress(progress);
  if (!closed) {
    keepScratch(result);
    return resultFailure(result.path, result.file.error());
  }
  return placed;
}

Status recodeResult(std::string_view resultPath) {
  FileReader scratch;
  if (scratch.open(kScratchFileName) != OpenResult::kOpened) {
    return failure(texts::kCannotReadScratch).because(scratch.error());
  }
  PendingResult pending;
  if (!openPendingResult(resultPath, pending)) {
    keepOnInterrupt(kScratchFileName);
    return resultFailure(resultPath, pending.file.error());
  }
  FileWriter& result = pending.file;

  // A result of gigabytes takes a while: a terminal is shown how far it is.
  const std::int64_t total = scratch.size();
  // The system takes large reads and writes at less cost, but fresh memory
  // costs too: a small file goes through small blocks, a large one through
  // large blocks.
  const std::size_t blockSize =
      total > (std::int64_t{4} << 20) ? std::size_t{1} << 20 : std::size_t{1} << 16;
  std::unique_ptr<char[]> block(new char[blockSize]);
  std::unique_ptr<char[]> recoded(new char[2 * blockSize]);
  bool afterCr = false;
  std::int64_t done = 0;
  ProgressLine progress;
  startProgress(progress);
  for (bool atEnd = false; !atEnd;) {
    std::size_t got = scratch.read(block.get(), blockSize);
    if (got == 0) break;
    done += static_cast<std::int64_t>(got);
    updateProgress(progress, ProgressStage::kWritingResult,
                   total <= 0 ? 0.0 : static_cast<double>(done) / static_cast<double>(total));
    // The text ends at a 0x1A, as reading in text mode would have it.
    if (const void* stop = std::memchr(block.get(), 0x1A, got)) {
      got = static_cast<std::size_t>(static_cast<const char*>(stop) - block.get());
      atEnd = true;
    }
    char* end = recodeFromDisk(recoded.get(), std::string_view(block.get(), got), afterCr);
    result.write(std::string_view(recoded.get(), end - recoded.get()));
    if (result.failed()) break;  // the first failure is the one to tell
  }
  finishProgress(progress);
  // A partial result file is worse than none: the scratch file still has it all.
  if (scratch.failed()) {
    keepScratch(pending);
    return failure(texts::kCannotReadScratch).because(scratch.error());
  }
  scratch.close();
  return placeResult(pending);
}

}  // namespace loadsplit
