// The folder lock on Windows, where one folder has many spellings: a drive
// letter of its own (subst), its short name. Each of them is the one lock.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/folder.h"
#include "platform/utf16_win32.h"
#include "temp_dir.h"

namespace loadsplit {

using namespace testing;  // the test folders and files

namespace {

using FolderLockSpelling = TempDirTest;

// A drive letter no volume uses, or 0.
wchar_t freeDriveLetter() {
  const DWORD used = GetLogicalDrives();
  for (wchar_t letter = L'Q'; letter <= L'Y'; ++letter) {
    if ((used & (1u << (letter - L'A'))) == 0) return letter;
  }
  return 0;
}

TEST_F(FolderLockSpelling, EverySpellingOfTheFolderIsOneLock) {
  ASSERT_TRUE(CreateDirectoryW(L"a folder with a long name", nullptr));
  const std::wstring folder = utf16Of(dir()) + L"\\a folder with a long name";
  wchar_t shortName[MAX_PATH + 1];
  const DWORD shortLength = GetShortPathNameW(folder.c_str(), shortName, MAX_PATH + 1);
  ASSERT_GT(shortLength, 0u);
  ASSERT_LE(shortLength, static_cast<DWORD>(MAX_PATH));
  ASSERT_NE(folder, std::wstring(shortName));

  struct Spelling {
    const char* name;
    std::wstring path;
  };
  std::vector<Spelling> spellings = {{"its short name", shortName},
                                     {"its lower-case path", folder}};
  for (wchar_t& c : spellings.back().path) c = static_cast<wchar_t>(towlower(c));
  // A drive letter of its own, as subst makes one, where the system lets a
  // process make one (Wine's drives are the prefix's alone).
  const wchar_t letter = freeDriveLetter();
  const std::wstring drive = std::wstring(1, letter) + L":";
  bool driveMade = false;
  if (letter != 0 && DefineDosDeviceW(0, drive.c_str(), folder.c_str())) {
    driveMade = true;
    if (GetFileAttributesW((drive + L"\\").c_str()) != INVALID_FILE_ATTRIBUTES) {
      spellings.push_back({"its drive letter", drive + L"\\"});
    }
  }

  ASSERT_TRUE(SetCurrentDirectoryW(folder.c_str()));
  FolderLock held(files);
  ASSERT_EQ(held.take(), FolderLock::Result::kTaken);
  for (const Spelling& spelling : spellings) {
    SCOPED_TRACE(spelling.name);
    ASSERT_TRUE(SetCurrentDirectoryW(spelling.path.c_str()));
    FolderLock second(files);
    EXPECT_EQ(second.take(), FolderLock::Result::kBusy);
  }
  held.release();
  FolderLock again(files);
  EXPECT_EQ(again.take(), FolderLock::Result::kTaken);
  again.release();

  SetCurrentDirectoryW(utf16Of(dir()).c_str());
  if (driveMade) DefineDosDeviceW(DDD_REMOVE_DEFINITION, drive.c_str(), nullptr);
}

}  // namespace

}  // namespace loadsplit
