// Files on Windows that another program holds open, as a viewer holds the
// result it shows: writing the file and renaming over it fail as a file held
// by another program (status_test.cpp has its words), the name is found unfit
// for the result before anything is written, and nothing is changed. A
// read-only or hidden result is replaced as any other, and the new one is so
// too. The largest file a folder takes is told from its volume's file
// system.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/file_system.h"
#include "platform/file_writer.h"
#include "platform/folder.h"
#include "temp_dir.h"

namespace loadsplit {

using namespace testing;  // the test folders and files

namespace {

using HeldFile = TempDirTest;

// What a viewer lets others do with the file it shows: read it only, or
// remove it too, as a viewer that follows the file renamed or deleted under
// it does. Either way no one else may write it.
constexpr DWORD kViewerShares = FILE_SHARE_READ;
constexpr DWORD kViewerSharesRemoval = FILE_SHARE_READ | FILE_SHARE_DELETE;

// The file open as a viewer opens it, letting others do what `shared` allows.
HANDLE holdOpen(const wchar_t* name, DWORD shared) {
  return CreateFileW(name, GENERIC_READ, shared, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                     nullptr);
}

// A rename over a file open in any way is refused, even where its removal is
// shared; the message must not blame the user's permissions.
TEST_F(HeldFile, WritingOrRenamingOverAHeldFileSaysItIsHeld) {
  const struct {
    const char* name;
    DWORD shared;
  } cases[] = {
      {"a viewer that shares reading only", kViewerShares},
      {"a viewer that shares its removal", kViewerSharesRemoval},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile("held.txt", "earlier\r\n");
    writeFile("new.txt", "new\r\n");
    HANDLE held = holdOpen(L"held.txt", c.shared);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    FileError renamed = FileError::kNone;
    EXPECT_FALSE(renameFile(files, "new.txt", "held.txt", renamed));
    FileWriter writer(files);
    EXPECT_FALSE(writer.open("held.txt", WriteMode::kCreate));
    CloseHandle(held);
    EXPECT_EQ(renamed, FileError::kHeldOpen);
    EXPECT_EQ(writer.error(), FileError::kHeldOpen);
    EXPECT_EQ(readFile("held.txt"), "earlier\r\n");
    EXPECT_EQ(readFile("new.txt"), "new\r\n");
  }
}

// Found out when the run's output is made, before the search: the name of a
// result held open cannot take the new one, and the earlier result is left
// as it was. One that is only read-only still can.
TEST_F(HeldFile, HeldResultIsFoundOutBeforeItIsReplaced) {
  const struct {
    const char* name;
    bool held;
    DWORD shared;  // what the holder lets others do
    DWORD attributes;
    bool canTake;
    FileError error;
  } cases[] = {
      {"held open by a viewer", true, kViewerShares, FILE_ATTRIBUTE_NORMAL, false,
       FileError::kHeldOpen},
      {"held open by a viewer that shares its removal", true, kViewerSharesRemoval,
       FILE_ATTRIBUTE_NORMAL, false, FileError::kHeldOpen},
      {"read-only, held open by a viewer that shares its removal", true, kViewerSharesRemoval,
       FILE_ATTRIBUTE_READONLY, false, FileError::kHeldOpen},
      {"read-only, not held", false, 0, FILE_ATTRIBUTE_READONLY, true, FileError::kNone},
      {"plain, not held", false, 0, FILE_ATTRIBUTE_NORMAL, true, FileError::kNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile("rallold.txt", "earlier\r\n");
    ASSERT_TRUE(SetFileAttributesW(L"rallold.txt", c.attributes));
    HANDLE held = c.held ? holdOpen(L"rallold.txt", c.shared) : INVALID_HANDLE_VALUE;
    if (c.held) {
      ASSERT_NE(held, INVALID_HANDLE_VALUE);
    }
    FileError error = FileError::kNone;
    EXPECT_EQ(nameCanTakeFile(files, "rallold.txt", error), c.canTake);
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(readFile("rallold.txt"), "earlier\r\n");
    ASSERT_TRUE(SetFileAttributesW(L"rallold.txt", FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(removeFile(files, "rallold.txt"));
  }
}

TEST_F(HeldFile, ReadOnlyAndHiddenResultsAreReplacedAndCarryTheirAttributes) {
  const struct {
    const char* name;
    DWORD earlier;  // the earlier result's attributes
    DWORD carried;  // those the new one gets
  } cases[] = {
      {"read-only", FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_READONLY},
      {"hidden", FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_HIDDEN},
      {"read-only and archived", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE,
       FILE_ATTRIBUTE_READONLY},
      {"plain", FILE_ATTRIBUTE_NORMAL, 0},
  };
  constexpr DWORD kLooked = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile("r.txt", "earlier\r\n");
    writeFile("t.tmp", "new\r\n");
    ASSERT_TRUE(SetFileAttributesW(L"r.txt", c.earlier));
    FileError error = FileError::kNone;
    EXPECT_TRUE(carryPermissions(files, "r.txt", "t.tmp", error));
    EXPECT_TRUE(renameFile(files, "t.tmp", "r.txt", error));
    EXPECT_EQ(error, FileError::kNone);
    EXPECT_EQ(readFile("r.txt"), "new\r\n");
    EXPECT_EQ(GetFileAttributesW(L"r.txt") & kLooked, c.carried);
    // The run's own removal takes a file that is read-only too.
    EXPECT_TRUE(removeFile(files, "r.txt"));
    EXPECT_EQ(GetFileAttributesW(L"r.txt"), INVALID_FILE_ATTRIBUTES);
  }
}

// Wine's drives are the Linux file system's, which it tells as NTFS: no
// limit but the disk's. FAT's 4 GiB - 1 would need a FAT volume to test on.
using VolumeLimits = TempDirTest;

TEST_F(VolumeLimits, FolderOnAnNtfsVolumeTakesFilesOfAnySize) {
  FileSizeLimits limits;
  limits.fileSystem = 1;  // so that the call is seen to set it
  files.fileSizeLimits("", limits);
  EXPECT_EQ(limits.fileSystem, kNoFileSizeLimit);
  EXPECT_EQ(limits.process, kNoFileSizeLimit);
}

}  // namespace

}  // namespace loadsplit
