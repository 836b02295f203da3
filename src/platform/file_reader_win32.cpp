// Reading files on Windows, through the Win32 calls: the reading side of the
// system's file system, and the size of an open file.

#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/file_reader.h"
#include "platform/file_system_win32.h"
#include "platform/system_file_system.h"
#include "platform/utf16_win32.h"

namespace loadsplit {

OpenResult SystemFileSystem::openToRead(const std::string& name, ReadMode mode,
                                        std::intptr_t& handle, FileError& why) {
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
    why = FileError::kNotRegular;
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

std::int64_t FileReader::size() const {
  LARGE_INTEGER size;
  if (handle_ == -1 || GetFileType(handleOf(handle_)) != FILE_TYPE_DISK ||
      !GetFileSizeEx(handleOf(handle_), &size)) {
    return -1;
  }
  return size.QuadPart;
}

}  // namespace loadsplit
