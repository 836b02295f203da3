// Files on POSIX systems, through the system calls themselves.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/file.h"

namespace loadsplit {

namespace {

int descriptorOf(std::intptr_t handle) { return static_cast<int>(handle); }

FileError errorOf(int number) {
  switch (number) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return FileError::kNoSpace;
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
    default:
      return FileError::kOther;
  }
}

// open(2), tried again when a signal cuts it short.
int openRetrying(const std::string& path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// What a failed open of a file to read tells: kMissing only for no such name.
OpenResult failedOpen(FileError& error) {
  error = errorOf(errno);
  return errno == ENOENT ? OpenResult::kMissing : OpenResult::kFailed;
}

}  // namespace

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

std::intptr_t FileWriter::openHandle(const std::string& path, WriteMode mode, FileError& error) {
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

bool FileWriter::writeAll(std::intptr_t handle, const char* bytes, std::size_t size,
                          FileError& error) {
  while (size > 0) {
    const ssize_t done = ::write(descriptorOf(handle), bytes, size);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      error = done < 0 ? errorOf(errno) : FileError::kNoSpace;
      return false;
    }
    bytes += done;
    size -= static_cast<std::size_t>(done);
  }
  return true;
}

bool FileWriter::closeHandle(std::intptr_t handle, FileError& error) {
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

bool FileWriter::removeName(const std::string& path, FileError& error) {
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
  error = errorOf(errno);
  return false;
}

bool removeFile(std::string_view path) { return ::unlink(std::string(path).c_str()) == 0; }

std::string temporaryNameBeside(std::string_view path) {
  // A name of its own rather than the file's with a suffix: the file's name
  // may already be as long as a name can be.
  const std::size_t slash = path.rfind('/');
  std::string name(path.substr(0, slash == std::string_view::npos ? 0 : slash + 1));
  return name + ".loadsplit-" + std::to_string(static_cast<long>(getpid())) + ".tmp";
}

FolderLock::~FolderLock() { release(); }

FolderLock::Result FolderLock::take() {
  release();
  // The folder itself carries the lock, so no file of its own is left in it.
  const int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Result::kUnsupported;
  int done;
  do {
    done = flock(fd, LOCK_EX | LOCK_NB);
  } while (done != 0 && errno == EINTR);
  if (done != 0) {
    const bool busy = errno == EWOULDBLOCK;
    ::close(fd);
    return busy ? Result::kBusy : Result::kUnsupported;
  }
  handle_ = fd;
  return Result::kTaken;
}

void FolderLock::release() {
  if (handle_ != -1) ::close(descriptorOf(handle_));
  handle_ = -1;
}

bool renameFile(std::string_view from, std::string_view to, FileError& error) {
  if (std::rename(std::string(from).c_str(), std::string(to).c_str()) == 0) return true;
  error = errorOf(errno);
  return false;
}

bool nameCanTakeFile(std::string_view path, FileError& error) {
  struct stat info;
  if (lstat(std::string(path).c_str(), &info) == 0) {
    if (!S_ISDIR(info.st_mode)) return true;
    error = FileError::kIsFolder;
    return false;
  }
  // A name the file system cannot hold is told apart from one not there yet.
  if (errno != ENAMETOOLONG) return true;
  error = FileError::kNameTooLong;
  return false;
}

bool diskSpaceOf(std::string_view folder, DiskSpace& space) {
  const std::string name = folder.empty() ? std::string(".") : std::string(folder);
  struct statvfs system;
  struct stat info;
  if (statvfs(name.c_str(), &system) != 0 || stat(name.c_str(), &info) != 0) return false;
  const std::uint64_t unit = system.f_frsize != 0 ? system.f_frsize : system.f_bsize;
  space.available = static_cast<std::uint64_t>(system.f_bavail) * unit;
  space.blockSize = unit != 0 ? unit : 1;
  space.volume = static_cast<std::uint64_t>(info.st_dev);
  return true;
}

}  // namespace loadsplit
