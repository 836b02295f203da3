// Names and folders on Windows: how a path is spelt, what a process id
// tells, and the questions on names that read a path as Windows spells it,
// through the file system given.

#include <windows.h>

#include <string>

#include "platform/folder.h"
#include "platform/temporary_names.h"
#include "platform/utf16_win32.h"

namespace loadsplit {

namespace {

// The most characters of a folder entry, on every Windows file system in use.
constexpr std::size_t kLongestName = 255;

// The separators of a Windows path: either slash, and a drive's colon.
constexpr TemporaryNaming kNaming{"/\\:", "loadsplit-", 0xFFFFFFFFu};

// 100 ns ticks from 1601 to 1970, where the file system's times begin.
constexpr std::int64_t kTicksBefore1970 = 116444736000000000;

std::uint64_t ticksOf(const FILETIME& time) {
  return (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
}

}  // namespace

const TemporaryNaming& temporaryNaming() { return kNaming; }

std::uint64_t ownProcess() { return GetCurrentProcessId(); }

bool runHasEnded(std::uint64_t process, std::int64_t written) {
  const std::uint64_t writtenTicks = static_cast<std::uint64_t>(written / 100 + kTicksBefore1970);
  HANDLE handle =
      OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(process));
  // No such process; one of another user's is refused, and alive.
  if (handle == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;
  bool ended = false;
  DWORD code = 0;
  FILETIME created, exited, kernel, user;
  if (GetExitCodeProcess(handle, &code) && code != STILL_ACTIVE) {
    ended = true;
  } else if (GetProcessTimes(handle, &created, &exited, &kernel, &user)) {
    // The id is taken again by a process that began after the file was last
    // written; two seconds (in 100 ns ticks) cover the clock's steps between the two.
    ended = ticksOf(created) > writtenTicks + 20000000u;
  }
  CloseHandle(handle);
  return ended;
}

std::string missingFolderOf(FileSystem& files, std::string_view path) {
  for (std::size_t slash = path.find_first_of("/\\"); slash != std::string_view::npos;
       slash = path.find_first_of("/\\", slash + 1)) {
    // The root of a drive or a share is not a folder to look for.
    if (slash == 0 || path[slash - 1] == ':' || path[slash - 1] == '/' || path[slash - 1] == '\\') {
      continue;
    }
    const std::string folder(path.substr(0, slash));
    FileInfo info;
    FileError error = FileError::kNone;
    if (!files.fileInfo(folder, LinkMode::kNoFollow, info, error) && error == FileError::kMissing) {
      return folder;
    }
  }
  return {};
}

bool nameCanTakeFile(FileSystem& files, std::string_view path, FileError& error) {
  // A name longer than a folder entry holds is not always told as such: a
  // path past MAX_PATH may be told as missing instead.
  const std::size_t slash = path.find_last_of("\\/");
  // Counted as the file system counts it, in UTF-16 units, not in UTF-8 bytes.
  const std::size_t nameLength =
      utf16Of(slash == std::string_view::npos ? path : path.substr(slash + 1)).size();
  if (nameLength > kLongestName) {
    error = FileError::kNameTooLong;
    return false;
  }
  FileInfo info;
  FileError why = FileError::kNone;
  if (files.fileInfo(std::string(path), LinkMode::kNoFollow, info, why)) {
    if (info.kind == FileKind::kFolder || info.folderLink) {
      error = FileError::kIsFolder;
      return false;
    }
    // Found out now, not after the whole listing, when the rename would fail.
    return files.canReplace(std::string(path), error);
  }
  // A name the file system cannot hold is told apart from one not there yet.
  if (why != FileError::kNameTooLong) return true;
  error = FileError::kNameTooLong;
  return false;
}

}  // namespace loadsplit
