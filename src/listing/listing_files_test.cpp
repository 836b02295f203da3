/*
 * Checks that appended bytes are translated through the CP866 to CP1251 table, with those it drops
 * left out, or copied unchanged when the table is null.
 */
#include "listing/listing_files.h"

#include <gtest/gtest.h>

#include <string>

#include "charset/cp1251.h"

namespace loadsplit {

namespace {

TEST(ListingFiles, MappedBytesLeaveOutWhatTheMapDrops) {
  std::string out = "kept ";
  appendMapped(out, "\x90\xA5\xE8\xA5\xAD\xA8\xA5\xB3!\xFF", cp1251::kFromCp866.data());
  EXPECT_EQ(out, "kept \xD0\xE5\xF8\xE5\xED\xE8\xE5!");
  appendMapped(out, "\xB3\xFF", nullptr);
  EXPECT_EQ(out, "kept \xD0\xE5\xF8\xE5\xED\xE8\xE5!\xB3\xFF") << "no map: the bytes as they are";
}

}  // namespace

}  // namespace loadsplit
