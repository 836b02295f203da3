#include "listing/listing_files.h"

#include <string>

#include "platform/text_file.h"

namespace loadsplit {

ListingFiles listingTo(FileWriter& file) {
  ListingFiles files;
  files.count = 1;
  files.file[0] = &file;
  return files;
}

ListingFiles listingTo(FileWriter& file, FileWriter& copy, const short* copyMap,
                       std::uint64_t copyHeld) {
  ListingFiles files = listingTo(file);
  files.count = 2;
  files.file[1] = &copy;
  files.byteMap[1] = copyMap;
  files.heldBytes[1] = copyHeld;
  return files;
}

void appendMapped(std::string& out, std::string_view bytes, const short* map) {
  if (map == nullptr) {
    out += bytes;
    return;
  }
  // Room for every byte is made first, then cut to what was kept: with 'b' dropped, "abc" becomes
  // "ac". `bytes` must not point into `out`, whose storage may move here.
  const std::size_t start = out.size();
  out.resize(start + bytes.size());
  char* next = out.data() + start;
  for (const char c : bytes) {
    // The cast keeps bytes from 0x80 up from becoming negative indexes.
    const short mapped = map[static_cast<unsigned char>(c)];
    *next = static_cast<char>(mapped);
    next += mapped >= 0;  // a dropped byte is overwritten by the next one
  }
  out.resize(static_cast<std::size_t>(next - out.data()));
}

void writeListingText(const ListingFiles& files, std::string_view text) {
  const std::string bytes = onDisk(text);
  for (int index = 0; index < files.count; ++index) {
    if (files.byteMap[index] == nullptr) {
      files.file[index]->write(bytes);
      continue;
    }
    std::string mapped;
    appendMapped(mapped, bytes, files.byteMap[index]);
    files.file[index]->write(mapped);
  }
}

void restartListing(const ListingFiles& files) {
  for (int index = 0; index < files.count; ++index) files.file[index]->truncate();
}

bool listingFileFailed(const ListingFiles& files) {
  for (int index = 0; index < files.count; ++index) {
    if (files.file[index]->failed()) return true;
  }
  return false;
}

}  // namespace loadsplit
