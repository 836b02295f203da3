// Names and folders on POSIX systems, through the system calls themselves.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/file_system_posix.h"
#include "platform/folder.h"
#include "platform/system_file_system.h"

namespace loadsplit {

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

bool SystemFileSystem::rename(const std::string& from, const std::string& to, FileError& error) {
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
