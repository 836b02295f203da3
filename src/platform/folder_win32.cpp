// Names and folders on Windows, through the Win32 calls.

#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/file_system_win32.h"
#include "platform/folder.h"

namespace loadsplit {

namespace {

// The most characters of a folder entry, on every Windows file system in use.
constexpr std::size_t kLongestName = 255;

}  // namespace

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
  // A name longer than a folder entry holds is not always told as such: a
  // path past MAX_PATH may be told as missing instead.
  const std::size_t slash = path.find_last_of("\\/");
  const std::size_t nameLength =
      slash == std::string_view::npos ? path.size() : path.size() - slash - 1;
  if (nameLength > kLongestName) {
    error = FileError::kNameTooLong;
    return false;
  }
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
