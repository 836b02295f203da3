// What the POSIX sources of the file services share: the system's error
// numbers in the user's terms, and open(2) that a signal does not cut short.
// Included only by the *_posix.cpp sources.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "platform/file_error.h"

namespace loadsplit {

inline int descriptorOf(std::intptr_t handle) { return static_cast<int>(handle); }

inline FileError errorOf(int number) {
  switch (number) {
    case ENOSPC:
    case EDQUOT:
      return FileError::kNoSpace;
    case EFBIG:
      return FileError::kFileTooLarge;
    case EACCES:
    case EPERM:
      return FileError::kNoPermission;
    case EROFS:
      return FileError::kReadOnly;
    case ENOENT:
    case ENOTDIR:
      return FileError::kMissing;
    case EISDIR:
      return FileError::kIsFolder;
    case ENAMETOOLONG:
      return FileError::kNameTooLong;
    case EEXIST:
      return FileError::kExists;
    case ELOOP:
      return FileError::kLinkLoop;
    // What opening a socket (or a device without its driver) tells.
    case ENXIO:
      return FileError::kNotRegular;
    default:
      return FileError::kOther;
  }
}

// open(2), tried again when a signal cuts it short.
inline int openRetrying(const std::string& path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// What a failed open of a file to read tells: kMissing only for no such name.
inline OpenResult failedOpen(FileError& error) {
  error = errorOf(errno);
  return errno == ENOENT ? OpenResult::kMissing : OpenResult::kFailed;
}

}  // namespace loadsplit
