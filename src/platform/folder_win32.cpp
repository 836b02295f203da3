// Names and folders on Windows, through the Win32 calls.

#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/file_system_win32.h"
#include "platform/folder.h"
#include "platform/system_file_system.h"
#include "platform/temporary_names.h"
#include "platform/utf16_win32.h"

namespace loadsplit {

namespace {

// The most characters of a folder entry, on every Windows file system in use.
constexpr std::size_t kLongestName = 255;

constexpr std::string_view kTemporaryStart = "loadsplit-";

// The separators of a Windows path: either slash, and a drive's colon.
constexpr std::string_view kSeparators = "/\\:";

std::uint64_t ticksOf(const FILETIME& time) {
  return (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
}

// Whether the run that wrote a temporary file last at `written` has ended.
bool runHasEnded(DWORD pid, const FILETIME& written) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  // No such process; one of another user's is refused, and alive.
  if (process == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;
  bool ended = false;
  DWORD code = 0;
  FILETIME created, exited, kernel, user;
  if (GetExitCodeProcess(process, &code) && code != STILL_ACTIVE) {
    ended = true;
  } else if (GetProcessTimes(process, &created, &exited, &kernel, &user)) {
    // The id is taken again by a process that began after the file was last
    // written; two seconds (in 100 ns ticks) cover the clock's steps between the two.
    ended = ticksOf(created) > ticksOf(written) + 20000000u;
  }
  CloseHandle(process);
  return ended;
}

// Windows refuses a rename over a file that another program holds open as
// access denied, as it refuses one that may not be replaced; asking for the
// file as if to remove it tells the two apart.
FileError renameErrorAt(const std::string& target, DWORD error) {
  if (error == ERROR_ACCESS_DENIED) {
    HANDLE probe = CreateFileW(widePath(target).c_str(), DELETE, kShareAll, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
      CloseHandle(probe);
    } else if (GetLastError() == ERROR_SHARING_VIOLATION) {
      return FileError::kHeldOpen;
    }
  }
  return errorAt(target, error);
}

// The attributes a result carries over from the one it replaces.
constexpr DWORD kCarriedAttributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// Windows will not rename over a read-only file: it is made writable for
// the rename, and read-only again when the rename fails. True when the
// rename was made so.
bool renameOverReadOnly(const std::wstring& from, const std::wstring& to) {
  const DWORD attributes = GetFileAttributesW(to.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY) ||
      (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return false;
  }
  if (!SetFileAttributesW(to.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY})) return false;
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  const DWORD why = GetLastError();
  SetFileAttributesW(to.c_str(), attributes);
  SetLastError(why);
  return false;
}

}  // namespace

std::string temporaryNameBeside(std::string_view path) {
  // A name of its own rather than the file's with a suffix: the file's name
  // may already be as long as a name can be.
  return temporaryNameIn(folderPartOf(path, kSeparators), kTemporaryStart, GetCurrentProcessId());
}

void removeTemporariesOfEndedRuns(std::string_view path) {
  const std::string folder = folderPartOf(path, kSeparators);
  WIN32_FIND_DATAW found;
  const std::string pattern = folder + std::string(kTemporaryStart) + "*.tmp";
  HANDLE search = FindFirstFileW(widePath(pattern).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  const DWORD self = GetCurrentProcessId();
  do {
    // Only a file such as a run leaves; a link or a folder of that name is someone's.
    if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
      continue;
    const std::string name = utf8Of(found.cFileName);
    const DWORD pid =
        static_cast<DWORD>(processOfTemporaryName(name, kTemporaryStart, 0xFFFFFFFFu));
    if (pid == 0 || pid == self) continue;
    if (!runHasEnded(pid, found.ftLastWriteTime)) continue;
    const std::wstring path = widePath(folder + name);
    // It may have taken an earlier result's read-only attribute just before it ended.
    if (found.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
      SetFileAttributesW(path.c_str(), found.dwFileAttributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
    }
    // Opened for no one else and removed as it closes: a file that another
    // process (a run on another machine sharing the folder) holds open is
    // refused, and stays.
    HANDLE leftover = CreateFileW(
        widePath(folder + name).c_str(), GENERIC_READ | DELETE, 0, nullptr, OPEN_EXISTING,
        FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (leftover != INVALID_HANDLE_VALUE) CloseHandle(leftover);
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

TemporaryClaim::~TemporaryClaim() { release(); }

// A handle that reads is enough: a removal that wants the file to itself is
// then refused. Renaming and removing the file stay open to this process.
bool TemporaryClaim::take(std::string_view path) {
  release();
  HANDLE file = CreateFileW(widePath(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  handle_ = reinterpret_cast<std::intptr_t>(file);
  return true;
}

void TemporaryClaim::release() {
  if (handle_ != -1) CloseHandle(handleOf(handle_));
  handle_ = -1;
}

// Access on Windows comes from the folder's inherited rights, not from bits
// of the file; what is carried over are the attributes read-only, hidden
// and system.
void carryPermissions(std::string_view from, std::string_view to) {
  const DWORD earlier = GetFileAttributesW(widePath(from).c_str());
  if (earlier == INVALID_FILE_ATTRIBUTES ||
      (earlier & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
    return;
  }
  const std::wstring name = widePath(to);
  const DWORD own = GetFileAttributesW(name.c_str());
  if (own == INVALID_FILE_ATTRIBUTES) return;
  SetFileAttributesW(name.c_str(), (own & ~kCarriedAttributes) | (earlier & kCarriedAttributes));
}

std::string missingFolderOf(std::string_view path) {
  for (std::size_t slash = path.find_first_of("/\\"); slash != std::string_view::npos;
       slash = path.find_first_of("/\\", slash + 1)) {
    // The root of a drive or a share is not a folder to look for.
    if (slash == 0 || path[slash - 1] == ':' || path[slash - 1] == '/' || path[slash - 1] == '\\') {
      continue;
    }
    const std::string folder(path.substr(0, slash));
    if (GetFileAttributesW(widePath(folder).c_str()) != INVALID_FILE_ATTRIBUTES) continue;
    const DWORD why = GetLastError();
    if (why == ERROR_FILE_NOT_FOUND || why == ERROR_PATH_NOT_FOUND) return folder;
  }
  return {};
}

bool isLinkToNothing(std::string_view path) {
  const std::wstring name = widePath(path);
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return false;
  }
  // The link itself is there; what it leads to is not.
  HANDLE target = CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (target != INVALID_HANDLE_VALUE) {
    CloseHandle(target);
    return false;
  }
  return meansMissing(GetLastError());
}

FolderLock::~FolderLock() { release(); }

// A folder cannot be locked as a file can; a named mutex stands for it. Its
// name comes from the folder itself, the volume's serial number and the
// folder's index on it, so every spelling of one folder (another drive
// letter, subst, a short name, a share's path) is one lock. Global, so that
// the runs of other users and sessions on this machine see it too; runs on
// other machines sharing the folder do not. The system releases it when the
// process ends, however it ends.
FolderLock::Result FolderLock::take() {
  release();
  HANDLE folder = CreateFileW(L".", FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return Result::kUnsupported;
  BY_HANDLE_FILE_INFORMATION identity;
  const bool known = GetFileInformationByHandle(folder, &identity) != 0;
  CloseHandle(folder);
  if (!known) return Result::kUnsupported;
  char id[64];
  std::snprintf(id, sizeof id, "loadsplit-folder-%08lx-%08lx%08lx",
                static_cast<unsigned long>(identity.dwVolumeSerialNumber),
                static_cast<unsigned long>(identity.nFileIndexHigh),
                static_cast<unsigned long>(identity.nFileIndexLow));
  HANDLE mutex = CreateMutexA(nullptr, FALSE, (std::string("Global\\") + id).c_str());
  // Another user's mutex of that name cannot be opened: the folder is theirs now.
  if (mutex == nullptr && GetLastError() == ERROR_ACCESS_DENIED) return Result::kBusy;
  if (mutex == nullptr) mutex = CreateMutexA(nullptr, FALSE, (std::string("Local\\") + id).c_str());
  if (mutex == nullptr) return Result::kUnsupported;
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    return Result::kBusy;
  }
  handle_ = reinterpret_cast<std::intptr_t>(mutex);
  return Result::kTaken;
}

void FolderLock::release() {
  if (handle_ != -1) CloseHandle(handleOf(handle_));
  handle_ = -1;
}

bool SystemFileSystem::rename(const std::string& from, const std::string& to, FileError& error) {
  const std::string target(to);
  if (MoveFileExW(widePath(from).c_str(), widePath(target).c_str(), MOVEFILE_REPLACE_EXISTING)) {
    return true;
  }
  const DWORD why = GetLastError();
  if (why == ERROR_ACCESS_DENIED && renameOverReadOnly(widePath(from), widePath(target)))
    return true;
  error = renameErrorAt(target, why == ERROR_ACCESS_DENIED ? GetLastError() : why);
  return false;
}

bool nameCanTakeFile(std::string_view path, FileError& error) {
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
  const DWORD attributes = GetFileAttributesW(widePath(path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return true;
    error = FileError::kIsFolder;
    return false;
  }
  // A name the file system cannot hold is told apart from one not there yet.
  if (GetLastError() != ERROR_FILENAME_EXCED_RANGE) return true;
  error = FileError::kNameTooLong;
  return false;
}

bool diskSpaceOf(std::string_view folder, DiskSpace& space) {
  std::string name = folder.empty() ? std::string(".") : std::string(folder);
  if (name.back() != '\\' && name.back() != '/') name += '\\';
  ULARGE_INTEGER available, total, free;
  if (!GetDiskFreeSpaceExW(widePath(name).c_str(), &available, &total, &free)) return false;
  space.available = available.QuadPart;
  // The volume's root tells two folders on one volume apart from two volumes.
  space.volume = 0;
  space.blockSize = 1;
  wchar_t root[MAX_PATH + 1];
  if (!GetVolumePathNameW(widePath(name).c_str(), root, MAX_PATH + 1)) return true;
  // The volume's root names it: asking the volume itself for its serial
  // number opens the device, which Wine refuses with a line on standard error.
  std::uint64_t hash = 1469598103934665603u;
  for (const wchar_t* c = root; *c != L'\0'; ++c) {
    hash = (hash ^ static_cast<std::uint16_t>(*c)) * 1099511628211u;
  }
  space.volume = hash;
  DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
  if (GetDiskFreeSpaceW(root, &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters) &&
      sectorsPerCluster != 0 && bytesPerSector != 0) {
    space.blockSize = std::uint64_t{sectorsPerCluster} * bytesPerSector;
  }
  return true;
}

}  // namespace loadsplit
