// Files on POSIX systems, through the system calls themselves.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/file.h"

namespace {

int descriptorOf(std::intptr_t handle) { return static_cast<int>(handle); }

}  // namespace

FileReader::~FileReader() { close(); }

OpenResult FileReader::open(std::string_view path) {
  close();
  failed_ = false;
  const std::string name(path);
  int fd;
  do {
    fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd >= 0) {
    handle_ = fd;
    return OpenResult::kOpened;
  }
  return errno == ENOENT ? OpenResult::kMissing : OpenResult::kFailed;
}

std::size_t FileReader::read(char* out, std::size_t capacity) {
  if (handle_ == -1 || failed_) return 0;
  for (;;) {
    const ssize_t got = ::read(descriptorOf(handle_), out, capacity);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) {
      failed_ = true;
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

std::intptr_t FileWriter::openHandle(const std::string& path, WriteMode mode) {
  const int flags =
      O_WRONLY | O_CREAT | O_CLOEXEC | (mode == WriteMode::kCreate ? O_TRUNC : O_APPEND);
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd < 0 ? -1 : fd;
}

bool FileWriter::writeAll(std::intptr_t handle, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t done = ::write(descriptorOf(handle), bytes, size);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    bytes += done;
    size -= static_cast<std::size_t>(done);
  }
  return true;
}

bool FileWriter::closeHandle(std::intptr_t handle) { return ::close(descriptorOf(handle)) == 0; }

bool removeFile(std::string_view path) { return ::unlink(std::string(path).c_str()) == 0; }

bool renameFile(std::string_view from, std::string_view to) {
  return std::rename(std::string(from).c_str(), std::string(to).c_str()) == 0;
}
