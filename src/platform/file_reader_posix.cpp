// Reading files on POSIX systems, through the system calls themselves: the
// reading side of the system's file system, and the size of an open file.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/file_reader.h"
#include "platform/file_system_posix.h"
#include "platform/system_file_system.h"

namespace loadsplit {

OpenResult SystemFileSystem::openToRead(const std::string& path, ReadMode mode,
                                        std::intptr_t& handle, FileError& error) {
  if (mode == ReadMode::kAny) {
    const int fd = openRetrying(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return failedOpen(error);
    handle = fd;
    return OpenResult::kOpened;
  }
  // Without O_NONBLOCK a FIFO would wait here for a writer that may never come.
  const int fd = openRetrying(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return failedOpen(error);
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    error = S_ISDIR(info.st_mode) ? FileError::kIsFolder : FileError::kNotRegular;
    ::close(fd);
    return OpenResult::kFailed;
  }
  // A regular file never blocks; reads of it go on as usual.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  handle = fd;
  return OpenResult::kOpened;
}

bool SystemFileSystem::readSome(std::intptr_t handle, char* out, std::size_t capacity,
                                std::size_t& got, FileError& error) {
  for (;;) {
    const ssize_t done = ::read(descriptorOf(handle), out, capacity);
    if (done >= 0) {
      got = static_cast<std::size_t>(done);
      return true;
    }
    if (errno != EINTR) {
      error = errorOf(errno);
      return false;
    }
  }
}

std::int64_t FileReader::size() const {
  struct stat info;
  if (handle_ == -1 || fstat(descriptorOf(handle_), &info) != 0 || !S_ISREG(info.st_mode)) {
    return -1;
  }
  return static_cast<std::int64_t>(info.st_size);
}

}  // namespace loadsplit
