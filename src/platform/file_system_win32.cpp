// The system's file system on Windows, through the Win32 calls: every call
// the program makes on files and folders.

#include "platform/file_system_win32.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/system_file_system.h"
#include "platform/utf16_win32.h"

namespace loadsplit {

namespace {

// The attributes a result carries over from the one it replaces.
constexpr DWORD kCarriedAttributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// 100 ns ticks from 1601 to 1970, where FileInfo's times begin.
constexpr std::int64_t kTicksBefore1970 = 116444736000000000;

std::int64_t nanosecondsOf(const FILETIME& time) {
  const std::int64_t ticks =
      static_cast<std::int64_t>((std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime);
  return (ticks - kTicksBefore1970) * 100;
}

FileKind kindOf(DWORD attributes) {
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return FileKind::kLink;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return FileKind::kFolder;
  return FileKind::kFile;
}

// What a question about the name itself tells: missing only where the name
// or a folder on its path is not there (a drive or a share that is not
// there is no folder that could be made).
FileError nameErrorOf(const std::string& path, DWORD error) {
  if (const FileError name = nameProblemOf(path); name != FileError::kNone) return name;
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return FileError::kMissing;
  if (error == ERROR_FILENAME_EXCED_RANGE) return FileError::kNameTooLong;
  return meansMissing(error) ? FileError::kOther : errorOf(error);
}

// What a question about a link's target tells: missing for all that the C
// runtime tells as no such file.
FileError targetErrorOf(const std::string& path, DWORD error) {
  if (const FileError name = nameProblemOf(path); name != FileError::kNone) return name;
  return meansMissing(error) ? FileError::kMissing : errorOf(error);
}

// Whether another program holds the file open in any way. A rename over a
// file refuses to replace it while any handle to its data is open, even one
// that shares its removal; asking for the file as if to remove it, with
// nothing shared, is refused for each of them alike.
bool heldByAnother(const std::string& path) {
  HANDLE probe = CreateFileW(widePath(path).c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (probe != INVALID_HANDLE_VALUE) {
    CloseHandle(probe);
    return false;
  }
  return GetLastError() == ERROR_SHARING_VIOLATION;
}

// Windows refuses a rename over a file that another program holds open as
// access denied, as it refuses one that may not be replaced.
FileError renameErrorAt(const std::string& target, DWORD error) {
  if (error == ERROR_ACCESS_DENIED && heldByAnother(target)) return FileError::kHeldOpen;
  return errorAt(target, error);
}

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
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  const DWORD why = GetLastError();
  SetFileAttributesW(to.c_str(), attributes);
  SetLastError(why);
  return false;
}

}  // namespace

FileError nameProblemOf(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  for (const char c : name) {
    if (static_cast<unsigned char>(c) < 0x20 ||
        std::string_view("\"*<>?|").find(c) != std::string_view::npos) {
      return FileError::kForbiddenCharacter;
    }
  }
  // A device's name stands before the first dot, blanks after it ignored.
  std::string stem(name.substr(0, name.find('.')));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  for (char& c : stem) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL" || stem == "CONIN$" ||
      stem == "CONOUT$") {
    return FileError::kReservedName;
  }
  if (stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) && stem[3] >= '1' &&
      stem[3] <= '9') {
    return FileError::kReservedName;
  }
  return FileError::kNone;
}

OpenResult SystemFileSystem::openToRead(const std::string& name, ReadMode mode,
                                        std::intptr_t& handle, FileError& why) {
  // A name no file can have is told as such before anything is opened, never
  // as a file that is missing and could be made: a device need not answer
  // to its name (PRN with no printer is "not found"), and a run would
  // promise a loads file there.
  if (const FileError problem = nameProblemOf(name);
      problem == FileError::kForbiddenCharacter ||
      (problem == FileError::kReservedName && mode == ReadMode::kRegularOnly)) {
    why = problem;
    return OpenResult::kFailed;
  }
  HANDLE file = CreateFileW(widePath(name).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    why = errorAt(name, error);
    return meansMissing(error) ? OpenResult::kMissing : OpenResult::kFailed;
  }
  // A device (CON, NUL, a COM port) or a pipe is no loads file.
  if (mode == ReadMode::kRegularOnly && GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    why = nameProblemOf(name) == FileError::kReservedName ? FileError::kReservedName
                                                          : FileError::kNotRegular;
    return OpenResult::kFailed;
  }
  handle = valueOf(file);
  return OpenResult::kOpened;
}

bool SystemFileSystem::readSome(std::intptr_t handle, char* out, std::size_t capacity,
                                std::size_t& got, FileError& why) {
  // One call reads at most a DWORD's worth.
  const DWORD wanted = capacity > (1u << 30) ? (1u << 30) : static_cast<DWORD>(capacity);
  DWORD done = 0;
  got = 0;
  if (!ReadFile(handleOf(handle), out, wanted, &done, nullptr)) {
    // A pipe whose writer has gone has simply ended.
    const DWORD error = GetLastError();
    if (error == ERROR_BROKEN_PIPE) return true;
    why = errorOf(error);
    return false;
  }
  got = done;
  return true;
}

std::intptr_t SystemFileSystem::openToWrite(const std::string& path, WriteMode mode,
                                            FileError& error) {
  // Appending access alone makes every write land at the end, as O_APPEND does.
  HANDLE file = INVALID_HANDLE_VALUE;
  switch (mode) {
    case WriteMode::kCreate:
      file = CreateFileW(widePath(path).c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
      break;
    case WriteMode::kAppend:
      file = CreateFileW(widePath(path).c_str(), FILE_APPEND_DATA | SYNCHRONIZE, kShareAll, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
      break;
    case WriteMode::kCreateNew:
    case WriteMode::kCreatePrivate:  // access comes from the folder, as for any file
      // CREATE_NEW refuses any name that exists, a link included.
      file = CreateFileW(widePath(path).c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
      break;
  }
  if (file == INVALID_HANDLE_VALUE) error = errorAt(path, GetLastError());
  return valueOf(file);
}

std::size_t SystemFileSystem::writeSome(std::intptr_t handle, const char* bytes, std::size_t size,
                                        FileError& error) {
  const DWORD piece = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
  DWORD done = 0;
  if (!WriteFile(handleOf(handle), bytes, piece, &done, nullptr)) {
    error = errorOf(GetLastError());
    return 0;
  }
  if (done == 0) error = FileError::kNoSpace;
  return done;
}

bool SystemFileSystem::close(std::intptr_t handle, FileError& error) {
  if (CloseHandle(handleOf(handle))) return true;
  error = errorOf(GetLastError());
  return false;
}

bool SystemFileSystem::rename(const std::string& from, const std::string& to, FileError& error) {
  if (MoveFileExW(widePath(from).c_str(), widePath(to).c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  const DWORD why = GetLastError();
  if (why == ERROR_ACCESS_DENIED && renameOverReadOnly(widePath(from), widePath(to))) return true;
  error = renameErrorAt(to, why == ERROR_ACCESS_DENIED ? GetLastError() : why);
  return false;
}

bool SystemFileSystem::remove(const std::string& path, FileError& error) {
  const std::wstring name = widePath(path);
  if (DeleteFileW(name.c_str())) return true;
  const DWORD why = GetLastError();
  // A temporary result that took an earlier result's read-only attribute is
  // still this run's to remove.
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (why == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_READONLY) && !(attributes & FILE_ATTRIBUTE_DIRECTORY) &&
      SetFileAttributesW(name.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY})) {
    if (DeleteFileW(name.c_str())) return true;
    SetFileAttributesW(name.c_str(), attributes);
  }
  error = errorAt(path, why);
  return false;
}

bool SystemFileSystem::fileInfo(const std::string& path, LinkMode links, FileInfo& info,
                                FileError& error) {
  const std::wstring name = widePath(path);
  if (links == LinkMode::kNoFollow) {
    // The attributes of the name itself: a link's are its own.
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &data)) {
      error = nameErrorOf(path, GetLastError());
      return false;
    }
    info.kind = kindOf(data.dwFileAttributes);
    info.folderLink =
        info.kind == FileKind::kLink && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    info.permissions = data.dwFileAttributes & kCarriedAttributes;
    info.modified = nanosecondsOf(data.ftLastWriteTime);
    return true;
  }
  // What a link leads to is what opening the name reaches.
  HANDLE target = CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (target == INVALID_HANDLE_VALUE) {
    error = targetErrorOf(path, GetLastError());
    return false;
  }
  BY_HANDLE_FILE_INFORMATION data;
  const bool known = GetFileInformationByHandle(target, &data) != 0;
  const DWORD why = GetLastError();
  CloseHandle(target);
  if (!known) {
    error = targetErrorOf(path, why);
    return false;
  }
  info.kind =
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? FileKind::kFolder : FileKind::kFile;
  info.permissions = data.dwFileAttributes & kCarriedAttributes;
  info.modified = nanosecondsOf(data.ftLastWriteTime);
  return true;
}

bool SystemFileSystem::listFolder(const std::string& folder, std::vector<std::string>& names,
                                  FileError& error) {
  WIN32_FIND_DATAW found;
  const std::string pattern = folder + "*";
  HANDLE search = FindFirstFileW(widePath(pattern).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD why = GetLastError();
    // An empty folder has no first entry; one that cannot be read has no search.
    if (why == ERROR_FILE_NOT_FOUND) return true;
    error = errorOf(why);
    return false;
  }
  do {
    const std::string name = utf8Of(found.cFileName);
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileW(search, &found));
  const DWORD why = GetLastError();
  FindClose(search);
  if (why == ERROR_NO_MORE_FILES) return true;
  error = errorOf(why);
  return false;
}

// Access on Windows comes from the folder's inherited rights, not from bits
// of the file; what stands for them are the attributes read-only, hidden
// and system.
bool SystemFileSystem::setPermissions(const std::string& path, std::uint32_t bits,
                                      FileError& error) {
  const std::wstring name = widePath(path);
  const DWORD own = GetFileAttributesW(name.c_str());
  if (own == INVALID_FILE_ATTRIBUTES ||
      !SetFileAttributesW(name.c_str(),
                          (own & ~kCarriedAttributes) | (bits & kCarriedAttributes))) {
    error = errorAt(path, GetLastError());
    return false;
  }
  return true;
}

// A new file takes its rights from its folder, not from the process.
bool SystemFileSystem::newFileBits(std::uint32_t&) { return false; }

// Any program that holds the earlier result open, sharing its removal or
// not, makes the rename fail, so any such program refuses it here.
bool SystemFileSystem::canReplace(const std::string& path, FileError& error) {
  if (!heldByAnother(path)) return true;
  error = FileError::kHeldOpen;
  return false;
}

// Windows has no attributes that keep a folder's names as they are.
bool SystemFileSystem::canChangeNames(const std::string&, FileError&) { return true; }

// Only FAT keeps a file's size in 32 bits; NTFS, exFAT and ReFS hold any
// file a disk does. The folder's own handle is asked: asking the volume by
// its root opens the device, which Wine refuses with a line on standard error.
void SystemFileSystem::fileSizeLimits(const std::string& folder, FileSizeLimits& limits) {
  HANDLE handle = CreateFileW(widePath(folder.empty() ? std::string(".") : folder).c_str(),
                              FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return;
  wchar_t system[MAX_PATH + 1] = L"";
  const bool known = GetVolumeInformationByHandleW(handle, nullptr, 0, nullptr, nullptr, nullptr,
                                                   system, MAX_PATH + 1) != 0;
  CloseHandle(handle);
  if (!known) return;
  const std::wstring_view name(system);
  limits.fileSystem =
      name == L"FAT" || name == L"FAT32" ? std::uint64_t{0xFFFFFFFFu} : kNoFileSizeLimit;
}

// Files have no owners of FileInfo's kind here.
bool SystemFileSystem::setOwner(const std::string&, std::uint32_t, std::uint32_t, FileError&) {
  return true;
}

bool SystemFileSystem::syncFolder(const std::string&, FileError&) { return true; }

bool SystemFileSystem::freeSpace(const std::string& folder, DiskSpace& space, FileError& error) {
  std::string name = folder.empty() ? std::string(".") : folder;
  if (name.back() != '\\' && name.back() != '/') name += '\\';
  ULARGE_INTEGER available, total, free;
  if (!GetDiskFreeSpaceExW(widePath(name).c_str(), &available, &total, &free)) {
    error = errorOf(GetLastError());
    return false;
  }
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

// A folder cannot be locked as a file can; a named mutex stands for it. Its
// name comes from the folder itself, the volume's serial number and the
// folder's index on it, so every spelling of one folder (another drive
// letter, subst, a short name, a share's path) is one lock. Global, so that
// the runs of other users and sessions on this machine see it too; runs on
// other machines sharing the folder do not. The system releases it when the
// process ends, however it ends.
LockResult SystemFileSystem::lockFolder(std::intptr_t& handle) {
  HANDLE folder = CreateFileW(L".", FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return LockResult::kUnsupported;
  BY_HANDLE_FILE_INFORMATION identity;
  const bool known = GetFileInformationByHandle(folder, &identity) != 0;
  CloseHandle(folder);
  if (!known) return LockResult::kUnsupported;
  char id[64];
  std::snprintf(id, sizeof id, "loadsplit-folder-%08lx-%08lx%08lx",
                static_cast<unsigned long>(identity.dwVolumeSerialNumber),
                static_cast<unsigned long>(identity.nFileIndexHigh),
                static_cast<unsigned long>(identity.nFileIndexLow));
  HANDLE mutex = CreateMutexA(nullptr, FALSE, (std::string("Global\\") + id).c_str());
  // Another user's mutex of that name cannot be opened: the folder is theirs now.
  if (mutex == nullptr && GetLastError() == ERROR_ACCESS_DENIED) return LockResult::kBusy;
  if (mutex == nullptr) mutex = CreateMutexA(nullptr, FALSE, (std::string("Local\\") + id).c_str());
  if (mutex == nullptr) return LockResult::kUnsupported;
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    return LockResult::kBusy;
  }
  handle = reinterpret_cast<std::intptr_t>(mutex);
  return LockResult::kTaken;
}

// A handle that reads is enough: a removal that wants the file to itself is
// then refused. Renaming and removing the file stay open to this process.
bool SystemFileSystem::claimFile(const std::string& path, std::intptr_t& handle) {
  HANDLE file = CreateFileW(widePath(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  handle = reinterpret_cast<std::intptr_t>(file);
  return true;
}

void SystemFileSystem::unlock(std::intptr_t handle) { CloseHandle(handleOf(handle)); }

bool SystemFileSystem::removeUnclaimed(const std::string& path, FileError& error) {
  const std::wstring name = widePath(path);
  // It may have taken an earlier result's read-only attribute just before its run ended.
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
    SetFileAttributesW(name.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
  }
  // Opened for no one else and removed as it closes: a file that another
  // process (a run on another machine sharing the folder) holds open is
  // refused, and stays.
  HANDLE leftover = CreateFileW(name.c_str(), GENERIC_READ | DELETE, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (leftover == INVALID_HANDLE_VALUE) {
    error = errorOf(GetLastError());
    return false;
  }
  CloseHandle(leftover);
  return true;
}

std::int64_t SystemFileSystem::size(std::intptr_t handle) {
  LARGE_INTEGER size;
  if (handle == -1 || GetFileType(handleOf(handle)) != FILE_TYPE_DISK ||
      !GetFileSizeEx(handleOf(handle), &size)) {
    return -1;
  }
  return size.QuadPart;
}

// Windows sets space aside as a file grows well enough, and writes a file's
// bytes out behind its writer by itself: without a position the writer
// gives none of its hints.
std::int64_t SystemFileSystem::position(std::intptr_t) { return -1; }

bool SystemFileSystem::syncData(std::intptr_t handle, FileError& error) {
  if (FlushFileBuffers(handleOf(handle))) return true;
  error = errorOf(GetLastError());
  return false;
}

bool SystemFileSystem::reserveSpace(std::intptr_t, std::uint64_t, std::uint64_t) { return false; }

void SystemFileSystem::releaseSpace(std::intptr_t) {}

void SystemFileSystem::startWriteOut(std::intptr_t, std::uint64_t, std::uint64_t) {}

void SystemFileSystem::letGoWritten(std::intptr_t, std::uint64_t, std::uint64_t) {}

// Windows flushes a file handle's bytes only whole (FlushFileBuffers), which
// would wait for all of them at every step: it cannot tell about a range, so
// a writer counts its bytes handed to the system as on the disk here.
bool SystemFileSystem::waitWritten(std::intptr_t, std::uint64_t, std::uint64_t) { return false; }

}  // namespace loadsplit
