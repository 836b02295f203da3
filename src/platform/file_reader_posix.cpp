// Reading files on POSIX systems, through the system calls themselves.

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

namespace loadsplit {

FileReader::~FileReader() { close(); }

OpenResult FileReader::open(std::string_view path) {
  close();
  failed_ = false;
  error_ = FileError::kNone;
  const int fd = openRetrying(std::string(path), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return failedOpen(error_);
  handle_ = fd;
  return OpenResult::kOpened;
}

OpenResult FileReader::openRegular(std::string_view path) {
  close();
  failed_ = false;
  error_ = FileError::kNone;
  // Without O_NONBLOCK a FIFO would wait here for a writer that may never come.
  const int fd = openRetrying(std::string(path), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return failedOpen(error_);
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    error_ = S_ISDIR(info.st_mode) ? FileError::kIsFolder : FileError::kNotRegular;
    ::close(fd);
    return OpenResult::kFailed;
  }
  // A regular file never blocks; reads of it go on as usual.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  handle_ = fd;
  return OpenResult::kOpened;
}

std::size_t FileReader::read(char* out, std::size_t capacity) {
  if (handle_ == -1 || failed_) return 0;
  for (;;) {
    const ssize_t got = ::read(descriptorOf(handle_), out, capacity);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) {
      failed_ = true;
      error_ = errorOf(errno);
      return 0;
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

void FileReader::close() {
  if (handle_ != -1) ::close(descriptorOf(handle_));
  handle_ = -1;
}

}  // namespace loadsplit
