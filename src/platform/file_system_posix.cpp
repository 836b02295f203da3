// The system's file system on POSIX systems, through the system calls
// themselves: every call the program makes on files and folders.

#include "platform/file_system_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#if defined(__linux__) && __has_include(<linux/fs.h>)
#include <linux/fs.h>
#endif
#if defined(__linux__)
#include <sys/vfs.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/system_file_system.h"

namespace loadsplit {

namespace {

// flock(2), tried again when a signal cuts it short; false, errno set, when refused.
bool lockRetrying(int fd, int operation) {
  int done;
  do {
    done = flock(fd, operation);
  } while (done != 0 && errno == EINTR);
  return done == 0;
}

// The value of the field `name` ("Umask", "CapEff") of /proc/self/status;
// empty where the system does not tell it.
std::string ownStatusField(const std::string& name) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string key = name + ":";
  while (std::getline(status, line)) {
    if (line.compare(0, key.size(), key) != 0) continue;
    const std::size_t start = line.find_first_not_of(" \t", key.size());
    return start == std::string::npos ? std::string() : line.substr(start);
  }
  return {};
}

// Whether this process may remove another user's file from a sticky folder
// (CAP_FOWNER, which root has unless it gave it up).
bool overridesOwnership() {
  const std::string effective = ownStatusField("CapEff");
  if (effective.empty()) return ::geteuid() == 0;
  constexpr unsigned long long kFileOwner = 1ull << 3;  // CAP_FOWNER
  return (std::strtoull(effective.c_str(), nullptr, 16) & kFileOwner) != 0;
}

// A folder as the system calls take it: "" is the current one.
std::string folderName(const std::string& folder) { return folder.empty() ? "." : folder; }

// The folder `path` is named in, as stat(2) takes it.
std::string folderOfPath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

enum class Attribute { kNone, kImmutable, kAppendOnly };

// Linux's attributes i and a of the file or folder `path` itself; kNone
// where they cannot be read (no such name, no right to open it, a file
// system without them), which leaves the judging to the operation itself.
Attribute attributeOf(const std::string& path) {
#if defined(FS_IOC_GETFLAGS)
  const int fd = openRetrying(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return Attribute::kNone;
  int flags = 0;
  const bool told = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  ::close(fd);
  if (!told) return Attribute::kNone;
  if (flags & FS_IMMUTABLE_FL) return Attribute::kImmutable;
  if (flags & FS_APPEND_FL) return Attribute::kAppendOnly;
#else
  (void)path;
#endif
  return Attribute::kNone;
}

// Why the file's own attributes keep a rename from replacing it, or kNone.
FileError attributeRefusal(const std::string& path) {
  switch (attributeOf(path)) {
    case Attribute::kImmutable:
      return FileError::kImmutable;
    case Attribute::kAppendOnly:
      return FileError::kAppendOnly;
    case Attribute::kNone:
      break;
  }
  return FileError::kNone;
}

// The largest file the file system of `folder` holds. Linux's pathconf
// answers FILESIZEBITS from a table of file-system types and gives 32 for
// every type it does not list (tmpfs and overlayfs among them, which hold
// files of terabytes), so there only the FAT family, whose 32-bit sizes
// stop at 4 GiB - 1, is taken from the type itself.
std::uint64_t largestFileOn(const std::string& folder) {
#if defined(__linux__)
  constexpr decltype(statfs::f_type) kFatMagic = 0x4d44;  // MSDOS_SUPER_MAGIC: msdos, vfat
  struct statfs system;
  if (::statfs(folder.c_str(), &system) == 0 && system.f_type == kFatMagic) {
    return (std::uint64_t{1} << 32) - 1;
  }
  return kNoFileSizeLimit;
#else
  const long bits = ::pathconf(folder.c_str(), _PC_FILESIZEBITS);
  if (bits <= 0 || bits >= 64) return kNoFileSizeLimit;
  return (std::uint64_t{1} << bits) - 1;
#endif
}

}  // namespace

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
    case WriteMode::kCreatePrivate:
      flags |= O_EXCL | O_NOFOLLOW;
      break;
  }
  // A private file is never open to others, not even for the moment a
  // chmod after its creation would leave.
  const int fd = openRetrying(path, flags, mode == WriteMode::kCreatePrivate ? 0600 : 0666);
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

bool SystemFileSystem::rename(const std::string& from, const std::string& to, FileError& error) {
  if (std::rename(from.c_str(), to.c_str()) == 0) return true;
  error = errorOf(errno);
  return false;
}

bool SystemFileSystem::remove(const std::string& path, FileError& error) {
  if (::unlink(path.c_str()) == 0) return true;
  error = errorOf(errno);
  return false;
}

bool SystemFileSystem::fileInfo(const std::string& path, LinkMode links, FileInfo& info,
                                FileError& error) {
  struct stat status;
  const int done =
      links == LinkMode::kFollow ? ::stat(path.c_str(), &status) : ::lstat(path.c_str(), &status);
  if (done != 0) {
    // A file where a folder should be is no missing name: nothing can be made there.
    error = errno == ENOTDIR ? FileError::kOther : errorOf(errno);
    return false;
  }
  info.kind = S_ISREG(status.st_mode)   ? FileKind::kFile
              : S_ISDIR(status.st_mode) ? FileKind::kFolder
              : S_ISLNK(status.st_mode) ? FileKind::kLink
                                        : FileKind::kOther;
  // The permission bits only: a set-user or set-group bit belongs to its owner.
  info.permissions = static_cast<std::uint32_t>(status.st_mode & 0777);
  info.owner = static_cast<std::uint32_t>(status.st_uid);
  info.group = static_cast<std::uint32_t>(status.st_gid);
  info.modified = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 +
                  static_cast<std::int64_t>(status.st_mtim.tv_nsec);
  return true;
}

bool SystemFileSystem::listFolder(const std::string& folder, std::vector<std::string>& names,
                                  FileError& error) {
  DIR* entries = ::opendir(folderName(folder).c_str());
  if (entries == nullptr) {
    error = errorOf(errno);
    return false;
  }
  errno = 0;
  while (const dirent* entry = ::readdir(entries)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
    errno = 0;
  }
  const int failure = errno;
  ::closedir(entries);
  if (failure == 0) return true;
  error = errorOf(failure);
  return false;
}

bool SystemFileSystem::setPermissions(const std::string& path, std::uint32_t bits,
                                      FileError& error) {
  const auto mode = static_cast<mode_t>(bits & 0777);
  // Never through a link: one put in the file's place keeps its target's bits.
  if (::fchmodat(AT_FDCWD, path.c_str(), mode, AT_SYMLINK_NOFOLLOW) == 0) return true;
  // A system that cannot change a name's bits without following it (no
  // /proc for the C library to go through) still changes a file's.
  const int why = errno;
  struct stat status;
  if ((why == EOPNOTSUPP || why == ENOTSUP) && ::lstat(path.c_str(), &status) == 0 &&
      S_ISREG(status.st_mode)) {
    if (::chmod(path.c_str(), mode) == 0) return true;
    error = errorOf(errno);
    return false;
  }
  error = errorOf(why);
  return false;
}

bool SystemFileSystem::newFileBits(std::uint32_t& bits) {
  const std::string told = ownStatusField("Umask");
  mode_t mask = 0;
  if (!told.empty()) {
    mask = static_cast<mode_t>(std::strtoul(told.c_str(), nullptr, 8) & 0777);
  } else {
    // Older systems tell the umask only by setting it; it is put back at once.
    mask = ::umask(022);
    ::umask(mask);
  }
  bits = static_cast<std::uint32_t>(0666 & ~mask);
  return true;
}

bool SystemFileSystem::canReplace(const std::string& path, FileError& error) {
  struct stat file;
  // Nothing to replace, or nothing the rename will not tell better itself.
  if (::lstat(path.c_str(), &file) != 0) return true;
  struct stat folder;
  const uid_t self = ::geteuid();
  if (::stat(folderOfPath(path).c_str(), &folder) == 0 && (folder.st_mode & S_ISVTX) != 0 &&
      file.st_uid != self && folder.st_uid != self && !overridesOwnership()) {
    error = FileError::kOthersInStickyFolder;
    return false;
  }
  if (!S_ISREG(file.st_mode)) return true;
  const FileError refusal = attributeRefusal(path);
  if (refusal == FileError::kNone) return true;
  error = refusal;
  return false;
}

bool SystemFileSystem::canChangeNames(const std::string& folder, FileError& error) {
  switch (attributeOf(folderName(folder))) {
    case Attribute::kImmutable:
      error = FileError::kFolderImmutable;
      return false;
    case Attribute::kAppendOnly:
      error = FileError::kFolderAppendOnly;
      return false;
    case Attribute::kNone:
      break;
  }
  return true;
}

void SystemFileSystem::fileSizeLimits(const std::string& folder, FileSizeLimits& limits) {
  struct rlimit own;
  if (::getrlimit(RLIMIT_FSIZE, &own) == 0 && own.rlim_cur != RLIM_INFINITY) {
    limits.process = static_cast<std::uint64_t>(own.rlim_cur);
  }
  limits.fileSystem = largestFileOn(folderName(folder));
}

bool SystemFileSystem::setOwner(const std::string& path, std::uint32_t owner, std::uint32_t group,
                                FileError& error) {
  if (::lchown(path.c_str(), static_cast<uid_t>(owner), static_cast<gid_t>(group)) == 0) {
    return true;
  }
  error = errorOf(errno);
  return false;
}

bool SystemFileSystem::syncFolder(const std::string& folder, FileError& error) {
  const int fd = openRetrying(folderName(folder), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    error = errorOf(errno);
    return false;
  }
  int result;
  do {
    result = ::fsync(fd);
  } while (result != 0 && errno == EINTR);
  const int why = errno;
  ::close(fd);
  // A file system that keeps no folder to sync (EINVAL) has nothing more to wait for.
  if (result == 0 || why == EINVAL) return true;
  error = errorOf(why);
  return false;
}

bool SystemFileSystem::freeSpace(const std::string& folder, DiskSpace& space, FileError& error) {
  const std::string name = folderName(folder);
  struct statvfs system;
  struct stat info;
  if (statvfs(name.c_str(), &system) != 0 || stat(name.c_str(), &info) != 0) {
    error = errorOf(errno);
    return false;
  }
  const std::uint64_t unit = system.f_frsize != 0 ? system.f_frsize : system.f_bsize;
  space.available = static_cast<std::uint64_t>(system.f_bavail) * unit;
  space.blockSize = unit != 0 ? unit : 1;
  space.volume = static_cast<std::uint64_t>(info.st_dev);
  return true;
}

LockResult SystemFileSystem::lockFolder(std::intptr_t& handle) {
  // The folder itself carries the lock, so no file of its own is left in it.
  const int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return LockResult::kUnsupported;
  if (!lockRetrying(fd, LOCK_EX | LOCK_NB)) {
    const bool busy = errno == EWOULDBLOCK;
    ::close(fd);
    return busy ? LockResult::kBusy : LockResult::kUnsupported;
  }
  handle = fd;
  return LockResult::kTaken;
}

bool SystemFileSystem::claimFile(const std::string& path, std::intptr_t& handle) {
  const int fd = openRetrying(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  if (!lockRetrying(fd, LOCK_SH | LOCK_NB)) {
    ::close(fd);
    return false;
  }
  handle = fd;
  return true;
}

void SystemFileSystem::unlock(std::intptr_t handle) { ::close(descriptorOf(handle)); }

bool SystemFileSystem::removeUnclaimed(const std::string& path, FileError& error) {
  // A claim taken here is let go only once the name is gone.
  const int fd = openRetrying(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    error = errorOf(errno);
    return false;
  }
  bool removed = false;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error = errno == EWOULDBLOCK ? FileError::kHeldOpen : errorOf(errno);
  } else if (::unlink(path.c_str()) != 0) {
    error = errorOf(errno);
  } else {
    removed = true;
  }
  ::close(fd);
  return removed;
}

std::int64_t SystemFileSystem::size(std::intptr_t handle) {
  struct stat info;
  if (handle == -1 || fstat(descriptorOf(handle), &info) != 0 || !S_ISREG(info.st_mode)) {
    return -1;
  }
  return static_cast<std::int64_t>(info.st_size);
}

std::int64_t SystemFileSystem::position(std::intptr_t handle) {
  return static_cast<std::int64_t>(::lseek(descriptorOf(handle), 0, SEEK_CUR));
}

bool SystemFileSystem::syncData(std::intptr_t handle, FileError& error) {
  int result;
  do {
    result = ::fdatasync(descriptorOf(handle));
  } while (result != 0 && errno == EINTR);
  if (result == 0) return true;
  error = errorOf(errno);
  return false;
}

#ifdef FALLOC_FL_KEEP_SIZE
namespace {
bool allocateRange(std::intptr_t handle, int mode, std::uint64_t from, std::uint64_t bytes) {
  int result;
  do {
    result = ::fallocate(descriptorOf(handle), mode, static_cast<off_t>(from),
                         static_cast<off_t>(bytes));
  } while (result != 0 && errno == EINTR);
  return result == 0;
}
}  // namespace
#endif

bool SystemFileSystem::reserveSpace(std::intptr_t handle, std::uint64_t from, std::uint64_t bytes) {
#ifdef FALLOC_FL_KEEP_SIZE
  // Blocks taken up front spare the file system its work on every write,
  // which with files of gigabytes costs more than the copy of the bytes.
  // Not posix_fallocate: where the file system cannot, it writes zeros.
  return allocateRange(handle, FALLOC_FL_KEEP_SIZE, from, bytes);
#else
  (void)handle;
  (void)from;
  (void)bytes;
  return false;
#endif
}

void SystemFileSystem::releaseSpace(std::intptr_t handle) {
  // Cutting a file to its own size gives back the blocks beyond its end.
  const int fd = descriptorOf(handle);
  struct stat info;
  if (::fstat(fd, &info) == 0) {
    while (::ftruncate(fd, info.st_size) != 0 && errno == EINTR) {
    }
  }
}

void SystemFileSystem::startWriteOut(std::intptr_t handle, std::uint64_t from,
                                     std::uint64_t bytes) {
#ifdef SYNC_FILE_RANGE_WRITE
  ::sync_file_range(descriptorOf(handle), static_cast<off_t>(from), static_cast<off_t>(bytes),
                    SYNC_FILE_RANGE_WRITE);
#else
  (void)handle;
  (void)from;
  (void)bytes;
#endif
}

bool SystemFileSystem::waitWritten(std::intptr_t handle, std::uint64_t from, std::uint64_t bytes) {
#ifdef SYNC_FILE_RANGE_WAIT_AFTER
  // Waiting before the write too: pages already on their way are not sent
  // again, and are waited for all the same.
  const unsigned int flags =
      SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;
  for (;;) {
    if (::sync_file_range(descriptorOf(handle), static_cast<off_t>(from), static_cast<off_t>(bytes),
                          flags) == 0)
      return true;
    if (errno != EINTR) return false;
  }
#else
  (void)handle;
  (void)from;
  (void)bytes;
  return false;
#endif
}

void SystemFileSystem::letGoWritten(std::intptr_t handle, std::uint64_t from, std::uint64_t bytes) {
#ifdef POSIX_FADV_DONTNEED
  // The system lets go only pages on the disk already and skips the others.
  ::posix_fadvise(descriptorOf(handle), static_cast<off_t>(from), static_cast<off_t>(bytes),
                  POSIX_FADV_DONTNEED);
#else
  (void)handle;
  (void)from;
  (void)bytes;
#endif
}

}  // namespace loadsplit
