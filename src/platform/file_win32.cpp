// Files on Windows, through the Win32 calls. Paths are the bytes the user
// typed, which Windows reads in its ANSI code page, as the C runtime would.

#include <windows.h>

#include <string>

#include "platform/file.h"

namespace loadsplit {

namespace {

HANDLE handleOf(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

std::intptr_t valueOf(HANDLE handle) {
  return handle == INVALID_HANDLE_VALUE ? -1 : reinterpret_cast<std::intptr_t>(handle);
}

// The errors the C runtime reports as "no such file", which is what tells a
// missing loads file from one that cannot be read.
bool meansMissing(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
      return true;
    default:
      return false;
  }
}

FileError errorOf(DWORD error) {
  switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return FileError::kNoSpace;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return FileError::kNoPermission;
    case ERROR_WRITE_PROTECT:
      return FileError::kReadOnly;
    case ERROR_FILENAME_EXCED_RANGE:
      return FileError::kNameTooLong;
    case ERROR_DIRECTORY:
      return FileError::kIsFolder;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return FileError::kExists;
    default:
      return meansMissing(error) ? FileError::kMissing : FileError::kOther;
  }
}

// Windows refuses a folder where a file is wanted as access denied; the user
// is better told what stands there.
FileError errorAt(const std::string& path, DWORD error) {
  if (error == ERROR_ACCESS_DENIED) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      return FileError::kIsFolder;
    }
  }
  return errorOf(error);
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace

FileReader::~FileReader() { close(); }

OpenResult FileReader::open(std::string_view path) {
  close();
  failed_ = false;
  error_ = FileError::kNone;
  const std::string name(path);
  HANDLE file = CreateFileA(name.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    handle_ = valueOf(file);
    return OpenResult::kOpened;
  }
  const DWORD error = GetLastError();
  error_ = errorAt(name, error);
  return meansMissing(error) ? OpenResult::kMissing : OpenResult::kFailed;
}

OpenResult FileReader::openRegular(std::string_view path) {
  const OpenResult opened = open(path);
  if (opened != OpenResult::kOpened) return opened;
  // A device (CON, NUL, a COM port) or a pipe is no loads file.
  if (GetFileType(handleOf(handle_)) != FILE_TYPE_DISK) {
    close();
    error_ = FileError::kNotRegular;
    return OpenResult::kFailed;
  }
  return OpenResult::kOpened;
}

std::size_t FileReader::read(char* out, std::size_t capacity) {
  if (handle_ == -1 || failed_) return 0;
  // One call reads at most a DWORD's worth.
  const DWORD wanted = capacity > (1u << 30) ? (1u << 30) : static_cast<DWORD>(capacity);
  DWORD got = 0;
  if (!ReadFile(handleOf(handle_), out, wanted, &got, nullptr)) {
    // A pipe whose writer has gone has simply ended.
    const DWORD error = GetLastError();
    if (error == ERROR_BROKEN_PIPE) return 0;
    failed_ = true;
    error_ = errorOf(error);
    return 0;
  }
  return got;
}

std::int64_t FileReader::size() const {
  LARGE_INTEGER size;
  if (handle_ == -1 || GetFileType(handleOf(handle_)) != FILE_TYPE_DISK ||
      !GetFileSizeEx(handleOf(handle_), &size)) {
    return -1;
  }
  return size.QuadPart;
}

void FileReader::close() {
  if (handle_ != -1) CloseHandle(handleOf(handle_));
  handle_ = -1;
}

std::intptr_t FileWriter::openHandle(const std::string& path, WriteMode mode, FileError& error) {
  // Appending access alone makes every write land at the end, as O_APPEND does.
  HANDLE file = INVALID_HANDLE_VALUE;
  switch (mode) {
    case WriteMode::kCreate:
      file = CreateFileA(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
      break;
    case WriteMode::kAppend:
      file = CreateFileA(path.c_str(), FILE_APPEND_DATA | SYNCHRONIZE, kShareAll, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
      break;
    case WriteMode::kCreateNew:
      // CREATE_NEW refuses any name that exists, a link included.
      file = CreateFileA(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
      break;
  }
  if (file == INVALID_HANDLE_VALUE) error = errorAt(path, GetLastError());
  return valueOf(file);
}

bool FileWriter::writeAll(std::intptr_t handle, const char* bytes, std::size_t size,
                          FileError& error) {
  while (size > 0) {
    const DWORD piece = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    DWORD done = 0;
    if (!WriteFile(handleOf(handle), bytes, piece, &done, nullptr)) {
      error = errorOf(GetLastError());
      return false;
    }
    if (done == 0) {
      error = FileError::kNoSpace;
      return false;
    }
    bytes += done;
    size -= done;
  }
  return true;
}

bool FileWriter::closeHandle(std::intptr_t handle, FileError& error) {
  if (CloseHandle(handleOf(handle))) return true;
  error = errorOf(GetLastError());
  return false;
}

// Windows sets space aside as a file grows well enough; the hint is left out.
bool FileWriter::reserveRoom(std::intptr_t, std::uint64_t, std::uint64_t) { return false; }

void FileWriter::releaseRoom(std::intptr_t) {}

// Windows writes a file's bytes out behind its writer by itself; the hint is left out.
std::int64_t FileWriter::offsetOf(std::intptr_t) { return -1; }

void FileWriter::startWriteOut(std::intptr_t, std::uint64_t, std::uint64_t) {}

void FileWriter::letGoWritten(std::intptr_t, std::uint64_t, std::uint64_t) {}

bool FileWriter::removeName(const std::string& path, FileError& error) {
  if (DeleteFileA(path.c_str())) return true;
  const DWORD why = GetLastError();
  if (why == ERROR_FILE_NOT_FOUND) return true;
  error = errorAt(path, why);
  return false;
}

bool removeFile(std::string_view path) { return DeleteFileA(std::string(path).c_str()) != 0; }

std::string temporaryNameBeside(std::string_view path) {
  // A name of its own rather than the file's with a suffix: the file's name
  // may already be as long as a name can be.
  const std::size_t slash = path.find_last_of("/\\:");
  std::string name(path.substr(0, slash == std::string_view::npos ? 0 : slash + 1));
  return name + "loadsplit-" + std::to_string(GetCurrentProcessId()) + ".tmp";
}

FolderLock::~FolderLock() { release(); }

// A folder cannot be locked as a file can; a named mutex made from the
// folder's full path stands for it. The system releases it when the process
// ends, however it ends.
FolderLock::Result FolderLock::take() {
  release();
  char full[MAX_PATH + 1];
  const DWORD length = GetFullPathNameA(".", sizeof full, full, nullptr);
  if (length == 0 || length > MAX_PATH) return Result::kUnsupported;
  // Names of a folder differ in case only; a mutex's name may hold no "\\".
  std::string name = "Local\\loadsplit-folder:";
  for (DWORD i = 0; i < length; ++i) {
    const char c = full[i];
    name += c == '\\' ? '/' : (c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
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

bool renameFile(std::string_view from, std::string_view to, FileError& error) {
  const std::string target(to);
  if (MoveFileExA(std::string(from).c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    return true;
  }
  error = errorAt(target, GetLastError());
  return false;
}

bool nameCanTakeFile(std::string_view path, FileError& error) {
  const DWORD attributes = GetFileAttributesA(std::string(path).c_str());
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
  if (!GetDiskFreeSpaceExA(name.c_str(), &available, &total, &free)) return false;
  space.available = available.QuadPart;
  // The volume's root tells two folders on one volume apart from two volumes.
  space.volume = 0;
  space.blockSize = 1;
  char root[MAX_PATH + 1];
  if (!GetVolumePathNameA(name.c_str(), root, sizeof root)) return true;
  // The volume's root names it: asking the volume itself for its serial
  // number opens the device, which Wine refuses with a line on standard error.
  std::uint64_t hash = 1469598103934665603u;
  for (const char* c = root; *c != '\0'; ++c) {
    hash = (hash ^ static_cast<unsigned char>(*c)) * 1099511628211u;
  }
  space.volume = hash;
  DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
  if (GetDiskFreeSpaceA(root, &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters) &&
      sectorsPerCluster != 0 && bytesPerSector != 0) {
    space.blockSize = std::uint64_t{sectorsPerCluster} * bytesPerSector;
  }
  return true;
}

}  // namespace loadsplit
