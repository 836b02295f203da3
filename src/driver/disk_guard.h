// The disk guard: before the first byte of a listing, whether the scratch file
// (in the current folder) and the result (beside the loads file) fit, both at
// once, as they stand together until the scratch file is deleted, and each
// within the largest file its folder takes. A listing that does not fit is
// refused with an answer the user can still use.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/common.h"
#include "platform/file_system.h"
#include "search/search_counts.h"

namespace loadsplit {

struct FreeSpace {
  bool known = false;   // both file systems could be asked
  bool shared = false;  // scratch and result on the same file system
  std::uint64_t scratchFree = 0, resultFree = 0;
  std::uint64_t scratchBlock = 1, resultBlock = 1;
  // What limits a file's size in each folder, known or not (kNoFileSizeLimit).
  FileSizeLimits scratchLimits, resultLimits;
};

// The bytes a run over w[1..n] writes into each of its files: the listing
// `size` counted, then the report; the most a counter holds when that is
// more.
WideCount bytesOfRun(const ListingSize& size, const FixedMass* w, int n);

// Asks `files` for the file systems of the current folder and of the
// result's folder: their free space, not known when it cannot tell either,
// and the largest file in each.
FreeSpace freeSpaceForRun(FileSystem& files, std::string_view resultPath);

// The most bytes a listing can count to before it surely does not fit: the
// counting may stop there. Unlimited when the free space is not known.
std::uint64_t countingBound(const FreeSpace& space);

// True when a scratch file and a result of `bytes` each fit, in the free
// space (always, when it is not known) and within the largest file.
bool listingFits(const FreeSpace& space, WideCount bytes);

// The refusal of a listing of `bytes` (each file) that does not fit: the
// solutions; a file larger than its folder takes, with what limits it (the
// process or the file system), or else the space needed in whole blocks
// (both files where they share a disk, else the file whose disk is short)
// above the room it has, told apart in binary units; the least difference
// and one optimal first part.
Status noSpaceMessage(const ListingSize& size, WideCount bytes, const FreeSpace& space);

}  // namespace loadsplit
