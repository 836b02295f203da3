// The files a listing goes to, as a search sees them: a first file and at
// most one copy whose bytes pass through a byte map on the way; a failed
// write to either stops the listing. Text reaches both in its on-disk form (CR
// LF); a map leaves line ends as they are. The files belong to whoever made
// this; a search only writes and asks about failures.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/file_writer.h"

namespace loadsplit {

inline constexpr int kMostListingFiles = 2;

struct ListingFiles {
  int count = 0;
  FileWriter* file[kMostListingFiles] = {nullptr, nullptr};
  // 256 entries per file, the byte written for each byte, -1 to drop it;
  // null writes the bytes as they are. The first file's is always null.
  const short* byteMap[kMostListingFiles] = {nullptr, nullptr};
  // What each file of a large listing leaves to the system before it writes
  // behind (FileWriter::writeBehind); 0 for a file that is synced once
  // written, whose bytes are best on their way to the disk from the first.
  std::uint64_t heldBytes[kMostListingFiles] = {kWriteBehindHeldBytes, kWriteBehindHeldBytes};
};

// The listing written to `file` alone, byte for byte.
ListingFiles listingTo(FileWriter& file);

// The listing written to `file` and, through `copyMap`, to `copy`, which
// leaves `copyHeld` bytes to the system (see ListingFiles::heldBytes).
ListingFiles listingTo(FileWriter& file, FileWriter& copy, const short* copyMap,
                       std::uint64_t copyHeld = kWriteBehindHeldBytes);

// Appends `bytes` passed through `map` (as ListingFiles::byteMap) to `out`.
void appendMapped(std::string& out, std::string_view bytes, const short* map);

// Writes `text` (memory form, "\n" line ends) to every file, mapped.
void writeListingText(const ListingFiles& files, std::string_view text);

// Empties every file: the blocks written so far no longer count.
void restartListing(const ListingFiles& files);

// True once a write to any of the files has failed.
bool listingFileFailed(const ListingFiles& files);

}  // namespace loadsplit
