// The writer's system side on POSIX systems, through the system calls
// themselves: the system's file system (opening, writing, closing and
// removing files) and the writer's hints.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/file_system_posix.h"
#include "platform/file_writer.h"
#include "platform/system_file_system.h"

namespace loadsplit {

std::intptr_t SystemFileSystem::openToWrite(const std::string& path, WriteMode mode,
                                            FileError& error) {
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC;
  switch (mode) {
    case WriteMode::kCreate:
      flags |= O_TRUNC;
      break;
    case WriteMode::kAppend:
      flags |= O_APPEND;
      break;
    case WriteMode::kCreateNew:
      flags |= O_EXCL | O_NOFOLLOW;
      break;
  }
  const int fd = openRetrying(path, flags, 0666);
  if (fd < 0) {
    error = errorOf(errno);
    return -1;
  }
  return fd;
}

std::size_t SystemFileSystem::writeSome(std::intptr_t handle, const char* bytes, std::size_t size,
                                        FileError& error) {
  for (;;) {
    const ssize_t done = ::write(descriptorOf(handle), bytes, size);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      error = done < 0 ? errorOf(errno) : FileError::kNoSpace;
      return 0;
    }
    return static_cast<std::size_t>(done);
  }
}

bool SystemFileSystem::close(std::intptr_t handle, FileError& error) {
  // A file system that defers its writes may report a full disk only here.
  if (::close(descriptorOf(handle)) == 0) return true;
  error = errorOf(errno);
  return false;
}

bool FileWriter::reserveRoom(std::intptr_t handle, std::uint64_t from, std::uint64_t bytes) {
#ifdef FALLOC_FL_KEEP_SIZE
  // Blocks taken up front spare the file system its work on every write,
  // which with files of gigabytes costs more than the copy of the bytes.
  // Not posix_fallocate: where the file system cannot, it writes zeros.
  int result;
  do {
    result = ::fallocate(descriptorOf(handle), FALLOC_FL_KEEP_SIZE, static_cast<off_t>(from),
                         static_cast<off_t>(bytes));
  } while (result != 0 && errno == EINTR);
  return result == 0;
#else
  (void)handle;
  (void)from;
  (void)bytes;
  return false;
#endif
}

void FileWriter::releaseRoom(std::intptr_t handle) {
  // Cutting a file to its own size gives back the blocks beyond its end.
  const int fd = descriptorOf(handle);
  struct stat info;
  if (::fstat(fd, &info) == 0) {
    while (::ftruncate(fd, info.st_size) != 0 && errno == EINTR) {
    }
  }
}

std::int64_t FileWriter::offsetOf(std::intptr_t handle) {
  return static_cast<std::int64_t>(::lseek(descriptorOf(handle), 0, SEEK_CUR));
}

void FileWriter::startWriteOut(std::intptr_t handle, std::uint64_t from, std::uint64_t bytes) {
#ifdef SYNC_FILE_RANGE_WRITE
  ::sync_file_range(descriptorOf(handle), static_cast<off_t>(from), static_cast<off_t>(bytes),
                    SYNC_FILE_RANGE_WRITE);
#else
  (void)handle;
  (void)from;
  (void)bytes;
#endif
}

void FileWriter::letGoWritten(std::intptr_t handle, std::uint64_t from, std::uint64_t bytes) {
#ifdef POSIX_FADV_DONTNEED
  // The system lets go only pages on the disk already and skips the others.
  const int fd = descriptorOf(handle);
  ::posix_fadvise(fd, static_cast<off_t>(from), static_cast<off_t>(bytes), POSIX_FADV_DONTNEED);
#else
  (void)handle;
  (void)from;
  (void)bytes;
#endif
}

bool SystemFileSystem::remove(const std::string& path, FileError& error) {
  if (::unlink(path.c_str()) == 0) return true;
  error = errorOf(errno);
  return false;
}

}  // namespace loadsplit
