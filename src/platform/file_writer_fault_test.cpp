// The writer over a file system that fails by rule: a short write is
// completed, a failure stops the file exactly where the system stopped it and
// is told by close(), with its reason; the same on every platform, no root
// and no small disk needed.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "faulty_file_system.h"
#include "platform/file_writer.h"
#include "temp_dir.h"

namespace loadsplit {

using namespace testing;  // the test folders and files, the faulty file system

namespace {

using WriterOverFaults = TempDirTest;

// A small piece (queued), a large one (written to the system at once, after the queued
// bytes) and a small one again, which only close() writes out.
const std::string kHead = "head\n";
const std::string kLarge(200000, 'a');
const std::string kTail = "tail";
const std::string kWhole = kHead + kLarge + kTail;

TEST_F(WriterOverFaults, FileEndsWhereTheSystemStoppedAndCloseTellsWhy) {
  const struct {
    const char* name;
    FileFaults faults;
    bool closes;
    FileError error;
    std::uint64_t bytesOnDisk;
    bool shortWrites;
  } cases[] = {
      {"writes of 7 bytes at most are completed",
       {.name = "f", .mostPerWrite = 7},
       true,
       FileError::kNone,
       kWhole.size(),
       true},
      {"no space from the first byte",
       {.name = "f", .failWritesAt = 0},
       false,
       FileError::kNoSpace,
       0,
       false},
      {"no space inside the large piece",
       {.name = "f", .failWritesAt = 100000},
       false,
       FileError::kNoSpace,
       100000,
       true},
      {"no space in the bytes written out by close",
       {.name = "f", .failWritesAt = 200007},
       false,
       FileError::kNoSpace,
       200007,
       true},
      {"short writes, then no space",
       {.name = "f", .failWritesAt = 150000, .mostPerWrite = 1000},
       false,
       FileError::kNoSpace,
       150000,
       true},
      {"an input-output error after the first piece",
       {.name = "f", .failWritesAt = 5, .writeError = FileError::kOther},
       false,
       FileError::kOther,
       5,
       false},
      {"close fails after every byte is written",
       {.name = "f", .closeError = FileError::kNoSpace},
       false,
       FileError::kNoSpace,
       kWhole.size(),
       false},
      {"a rule for another name",
       {.name = "other", .failWritesAt = 0, .mostPerWrite = 1},
       true,
       FileError::kNone,
       kWhole.size(),
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FaultyFileSystem faulty({c.faults});
    {
      FileWriter writer(faulty);
      ASSERT_TRUE(writer.open("f", WriteMode::kCreate));
      writer.write(kHead);
      writer.write(kLarge);
      writer.write(kTail);
      EXPECT_EQ(writer.close(), c.closes);
      EXPECT_EQ(writer.failed(), !c.closes);
      EXPECT_EQ(writer.error(), c.error);
    }
    EXPECT_EQ(readFile("f"), kWhole.substr(0, c.bytesOnDisk));
    EXPECT_EQ(faulty.shortWrites() > 0, c.shortWrites);
  }
}

// Making a file of the run's own: the leftover's removal and the opening
// fail apart, each with its reason.
TEST_F(WriterOverFaults, OpenFreshTellsWhichStepFailed) {
  const struct {
    const char* name;
    FileFaults faults;
    bool opens;
    FileError error;
    bool leftoverStays;
  } cases[] = {
      {"the leftover cannot be removed",
       {.name = "f", .removeError = FileError::kNoPermission},
       false,
       FileError::kNoPermission,
       true},
      {"the new file cannot be made",
       {.name = "f", .openError = FileError::kNoSpace},
       false,
       FileError::kNoSpace,
       false},
      {"nothing fails",
       {.name = "other", .openError = FileError::kNoSpace},
       true,
       FileError::kNone,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile("f", "leftover");
    FaultyFileSystem faulty({c.faults});
    FileWriter writer(faulty);
    EXPECT_EQ(writer.openFresh("f"), c.opens);
    EXPECT_EQ(writer.error(), c.error);
    writer.close();
    EXPECT_EQ(fileExists("f"), c.leftoverStays || c.opens);
    if (c.leftoverStays) {
      EXPECT_EQ(readFile("f"), "leftover");
    }
    if (c.opens) {
      EXPECT_EQ(readFile("f"), "");
    }
  }
}

}  // namespace

}  // namespace loadsplit
