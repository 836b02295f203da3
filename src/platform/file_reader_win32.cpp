// Reading files on Windows, through the Win32 calls.

#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/file_reader.h"
#include "platform/file_system_win32.h"
#include "platform/utf16_win32.h"

namespace loadsplit {

FileReader::~FileReader() { close(); }

OpenResult FileReader::open(std::string_view path) {
  close();
  failed_ = false;
  error_ = FileError::kNone;
  const std::string name(path);
  HANDLE file = CreateFileW(widePath(name).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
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

}  // namespace loadsplit
