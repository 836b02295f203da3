// Files on Windows, through the Win32 calls. Paths are the bytes the user
// typed, which Windows reads in its ANSI code page, as the C runtime would.

#include <windows.h>

#include <string>

#include "platform/file.h"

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

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace

FileReader::~FileReader() { close(); }

OpenResult FileReader::open(std::string_view path) {
  close();
  failed_ = false;
  const std::string name(path);
  HANDLE file = CreateFileA(name.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    handle_ = valueOf(file);
    return OpenResult::kOpened;
  }
  return meansMissing(GetLastError()) ? OpenResult::kMissing : OpenResult::kFailed;
}

std::size_t FileReader::read(char* out, std::size_t capacity) {
  if (handle_ == -1 || failed_) return 0;
  // One call reads at most a DWORD's worth.
  const DWORD wanted = capacity > (1u << 30) ? (1u << 30) : static_cast<DWORD>(capacity);
  DWORD got = 0;
  if (!ReadFile(handleOf(handle_), out, wanted, &got, nullptr)) {
    // A pipe whose writer has gone has simply ended.
    if (GetLastError() == ERROR_BROKEN_PIPE) return 0;
    failed_ = true;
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

std::intptr_t FileWriter::openHandle(const std::string& path, WriteMode mode) {
  if (mode == WriteMode::kCreate) {
    return valueOf(CreateFileA(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
  }
  // Appending access alone makes every write land at the end, as O_APPEND does.
  return valueOf(CreateFileA(path.c_str(), FILE_APPEND_DATA | SYNCHRONIZE, kShareAll, nullptr,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool FileWriter::writeAll(std::intptr_t handle, const char* bytes, std::size_t size) {
  while (size > 0) {
    const DWORD piece = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    DWORD done = 0;
    if (!WriteFile(handleOf(handle), bytes, piece, &done, nullptr) || done == 0) return false;
    bytes += done;
    size -= done;
  }
  return true;
}

bool FileWriter::closeHandle(std::intptr_t handle) { return CloseHandle(handleOf(handle)) != 0; }

bool removeFile(std::string_view path) { return DeleteFileA(std::string(path).c_str()) != 0; }

bool renameFile(std::string_view from, std::string_view to) {
  return MoveFileExA(std::string(from).c_str(), std::string(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING) != 0;
}
