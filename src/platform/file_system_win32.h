// What the Windows sources of the file services share: handles, and the
// system's error codes in the user's terms. Included only by the
// *_win32.cpp sources.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "platform/file_error.h"
#include "platform/utf16_win32.h"

namespace loadsplit {

inline HANDLE handleOf(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

inline std::intptr_t valueOf(HANDLE handle) {
  return handle == INVALID_HANDLE_VALUE ? -1 : reinterpret_cast<std::intptr_t>(handle);
}

// The errors the C runtime reports as "no such file", which is what tells a
// missing loads file from one that cannot be read.
inline bool meansMissing(DWORD error) {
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

inline FileError errorOf(DWORD error) {
  switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return FileError::kNoSpace;
    case ERROR_ACCESS_DENIED:
      return FileError::kNoPermission;
    // A viewer or an editor holds the file open and lets no one else at it.
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return FileError::kHeldOpen;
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

// Why Windows can hold no file of the path's last name, whatever the call:
// a character no name may have, or a device's name (CON, NUL, COM1, ...,
// with any extension); kNone for a name it can hold.
FileError nameProblemOf(std::string_view path);

// Windows refuses a folder where a file is wanted as access denied; the user
// is better told what stands there. A name Windows cannot hold is told as
// such, where the call's own error (ERROR_INVALID_NAME, ERROR_ACCESS_DENIED
// or none of its own) would not say why.
inline FileError errorAt(const std::string& path, DWORD error) {
  if (const FileError name = nameProblemOf(path); name != FileError::kNone) return name;
  if (error == ERROR_ACCESS_DENIED) {
    const DWORD attributes = GetFileAttributesW(widePath(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      return FileError::kIsFolder;
    }
  }
  return errorOf(error);
}

inline constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace loadsplit
