#include "driver/disk_guard.h"

#include <algorithm>
#include <limits>
#include <string>

#include "report/run_report.h"

namespace loadsplit {

namespace {

// The whole blocks `bytes` take. Beyond 64 bits, where the need is told in
// zebibytes and more, a block more or less shows in no figure.
WideCount roundUp(WideCount bytes, std::uint64_t block) {
  if (block <= 1 || bytes.high != 0) return bytes;
  const std::uint64_t blocks = bytes.low / block + (bytes.low % block != 0);
  return WideCount{blocks} * block;
}

WideCount doubled(WideCount bytes) { return bytes + bytes; }

std::uint64_t largestFile(const FileSizeLimits& limits) {
  return std::min(limits.process, limits.fileSystem);
}

// Whether `bytes` pass what one file may hold there; with no limit, no size
// does, past 64 bits too.
bool tooLargeFor(WideCount bytes, const FileSizeLimits& limits) {
  const std::uint64_t largest = largestFile(limits);
  return largest != kNoFileSizeLimit && bytes > largest;
}

// The folder part of a path, "" for the current folder.
std::string_view folderOf(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  if (slash == std::string_view::npos) return {};
  // "/data" keeps its slash, because an empty folder would mean the current one.
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

// The need and the room as the refusal tells them. The need is larger, and
// the user is to see that it is: each figure is rounded to nearest in its
// own unit, with more decimals where one is not enough to tell them apart,
// and in bytes where three are not.
void appendNeedAndRoom(Status& message, WideCount need, std::uint64_t room,
                       std::string_view needFor, std::string_view roomBefore) {
  std::string needText, roomText;
  for (int decimals = 1; decimals <= 3 && needText == roomText; ++decimals) {
    needText.clear();
    roomText.clear();
    appendReadableBytes(needText, need, decimals);
    appendReadableBytes(roomText, room, decimals);
  }
  if (needText == roomText) {
    needText.clear();
    roomText.clear();
    needText += decimalText(need);
    appendDecimal(roomText, room);
    needText += texts::kBytes.view();
    roomText += texts::kBytes.view();
  }
  message.text(needText).text(needFor).text(roomBefore).text(roomText);
}

}  // namespace

WideCount bytesOfRun(const ListingSize& size, const FixedMass* w, int n) {
  return size.bytes +
         reportBytes(w, n, viewedText(viewedAfter(n), n), powerOfTwoText(n), size.solutions);
}

FreeSpace freeSpaceForRun(FileSystem& files, std::string_view resultPath) {
  FreeSpace space;
  files.fileSizeLimits("", space.scratchLimits);
  files.fileSizeLimits(std::string(folderOf(resultPath)), space.resultLimits);
  DiskSpace scratch, result;
  FileError error = FileError::kNone;
  if (!files.freeSpace("", scratch, error) ||
      !files.freeSpace(std::string(folderOf(resultPath)), result, error)) {
    return space;
  }
  space.known = true;
  space.shared = scratch.volume == result.volume;
  space.scratchFree = scratch.available;
  space.resultFree = result.available;
  space.scratchBlock = scratch.blockSize;
  space.resultBlock = result.blockSize;
  return space;
}

std::uint64_t countingBound(const FreeSpace& space) {
  const std::uint64_t largest =
      std::min(largestFile(space.scratchLimits), largestFile(space.resultLimits));
  if (!space.known) return largest;
  if (space.shared) return std::min(largest, space.scratchFree / 2);
  return std::min({largest, space.scratchFree, space.resultFree});
}

bool listingFits(const FreeSpace& space, WideCount bytes) {
  if (tooLargeFor(bytes, space.scratchLimits) || tooLargeFor(bytes, space.resultLimits)) {
    return false;
  }
  if (!space.known) return true;
  if (space.shared) return doubled(roundUp(bytes, space.scratchBlock)) <= space.scratchFree;
  return roundUp(bytes, space.scratchBlock) <= space.scratchFree &&
         roundUp(bytes, space.resultBlock) <= space.resultFree;
}

Status noSpaceMessage(const ListingSize& size, WideCount bytes, const FreeSpace& space) {
  const bool atLeast = !size.complete;
  // No room freed would make a file larger than its folder takes: that is
  // the reason to tell.
  const bool scratchTooLarge = tooLargeFor(bytes, space.scratchLimits);
  const bool resultTooLarge = tooLargeFor(bytes, space.resultLimits);
  const bool tooLarge = scratchTooLarge || resultTooLarge;
  Status message = failure(tooLarge ? texts::kTooLargeBefore.view() : texts::kNoRoomBefore.view());
  if (atLeast) message.text(texts::kAtLeast);
  message.text(decimalText(size.solutions)).text(texts::kNoRoomNeeded);
  if (atLeast) message.text(texts::kAtLeast);
  if (tooLarge) {
    const FileSizeLimits& limits = scratchTooLarge ? space.scratchLimits : space.resultLimits;
    const bool byProcess = limits.process <= limits.fileSystem;
    appendNeedAndRoom(message, bytes, largestFile(limits),
                      scratchTooLarge && resultTooLarge ? texts::kTooLargeForEach.view()
                      : scratchTooLarge                 ? texts::kNoRoomForScratch.view()
                                                        : texts::kNoRoomForResult.view(),
                      texts::kTooLargeLargest);
    message.text(byProcess ? texts::kTooLargeByProcess.view()
                           : texts::kTooLargeByFileSystem.view());
  } else if (space.shared) {
    // The need is what the files take on their disks, whole blocks: the two
    // together where they share a disk, else the one whose disk is short.
    appendNeedAndRoom(message, doubled(roundUp(bytes, space.scratchBlock)), space.scratchFree,
                      texts::kNoRoomForBoth, texts::kNoRoomFree);
  } else if (roundUp(bytes, space.scratchBlock) > space.scratchFree) {
    appendNeedAndRoom(message, roundUp(bytes, space.scratchBlock), space.scratchFree,
                      texts::kNoRoomForScratch, texts::kNoRoomFreeThere);
  } else {
    appendNeedAndRoom(message, roundUp(bytes, space.resultBlock), space.resultFree,
                      texts::kNoRoomForResult, texts::kNoRoomFreeThere);
  }
  // The two parts differ by twice the deviation from the half.
  std::string least;
  appendFixed(least, static_cast<double>(2 * size.least) / 10000.0, 1, 3);
  message.text(texts::kNoRoomLeast).text(least).text(texts::kKilograms);
  if (!size.example.empty()) {
    std::string loads;
    for (std::size_t i = 0; i < size.example.size(); ++i) {
      if (i > 0) loads += ", ";
      appendDecimal(loads, size.example[i]);
    }
    message.text(texts::kNoRoomExample).text(loads);
  }
  return message.text(".");
}

}  // namespace loadsplit
