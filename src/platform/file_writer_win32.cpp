// The writer's system side on Windows, through the Win32 calls: the
// system's file system (opening, writing, closing and removing files) and
// the writer's hints.

#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/file_system_win32.h"
#include "platform/file_writer.h"
#include "platform/system_file_system.h"
#include "platform/utf16_win32.h"

namespace loadsplit {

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

// Windows sets space aside as a file grows well enough; the hint is left out.
bool FileWriter::reserveRoom(std::intptr_t, std::uint64_t, std::uint64_t) { return false; }

void FileWriter::releaseRoom(std::intptr_t) {}

// Windows writes a file's bytes out behind its writer by itself; the hint is left out.
std::int64_t FileWriter::offsetOf(std::intptr_t) { return -1; }

void FileWriter::startWriteOut(std::intptr_t, std::uint64_t, std::uint64_t) {}

void FileWriter::letGoWritten(std::intptr_t, std::uint64_t, std::uint64_t) {}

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

}  // namespace loadsplit
