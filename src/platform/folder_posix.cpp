// Names and folders on POSIX systems, through the system calls themselves.

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/file_system_posix.h"
#include "platform/folder.h"
#include "platform/system_file_system.h"
#include "platform/temporary_names.h"

namespace loadsplit {

namespace {

constexpr std::string_view kTemporaryStart = ".loadsplit-";

// Nine digits: more than any pid a POSIX system hands out.
constexpr std::uint64_t kLargestProcess = 999999999;

// When the process `pid` started, in seconds since the epoch, from /proc;
// false where the system does not tell.
bool startOfProcess(long pid, std::time_t& start) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  // The command's name, in parentheses, may hold anything; the fields follow it.
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos) return false;
  std::istringstream fields(line.substr(close + 1));
  std::string field;
  // The fields from the state (the third) on; the start is the 22nd, in ticks since boot.
  for (int i = 3; i < 22 && fields >> field; ++i) {
  }
  unsigned long long ticks = 0;
  if (!(fields >> ticks)) return false;
  std::ifstream system("/proc/stat");
  std::string key;
  long long boot = -1;
  while (system >> key) {
    if (key == "btime") {
      system >> boot;
      break;
    }
  }
  const long perSecond = sysconf(_SC_CLK_TCK);
  if (boot < 0 || perSecond <= 0) return false;
  start = static_cast<std::time_t>(boot + static_cast<long long>(ticks / perSecond));
  return true;
}

// Whether the run that wrote a temporary file last at `written` has ended.
bool runHasEnded(long pid, std::time_t written) {
  if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return true;
  // The id is taken again by a process that began after the file was last
  // written; the seconds of slack cover the clock's steps between the two.
  std::time_t start = 0;
  return startOfProcess(pid, start) && start > written + 2;
}

}  // namespace

std::string temporaryNameBeside(std::string_view path) {
  // A name of its own rather than the file's with a suffix: the file's name
  // may already be as long as a name can be.
  return temporaryNameIn(folderPartOf(path, "/"), kTemporaryStart,
                         static_cast<std::uint64_t>(getpid()));
}

void removeTemporariesOfEndedRuns(std::string_view path) {
  const std::string folder = folderPartOf(path, "/");
  DIR* entries = ::opendir(folder.empty() ? "." : folder.c_str());
  if (entries == nullptr) return;
  const long self = static_cast<long>(getpid());
  while (const dirent* entry = ::readdir(entries)) {
    const long pid =
        static_cast<long>(processOfTemporaryName(entry->d_name, kTemporaryStart, kLargestProcess));
    if (pid <= 0 || pid == self) continue;
    const std::string name = folder + entry->d_name;
    struct stat info;
    // Only a file such as a run leaves; a link or a folder of that name is someone's.
    if (lstat(name.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    if (!runHasEnded(pid, info.st_mtime)) continue;
    // A run elsewhere (another machine on a shared folder, another pid
    // namespace) holds its file claimed; a claim taken here is let go only
    // once the name is gone.
    const int fd = openRetrying(name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) continue;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(name.c_str());
    ::close(fd);
  }
  ::closedir(entries);
}

TemporaryClaim::~TemporaryClaim() { release(); }

bool TemporaryClaim::take(std::string_view path) {
  release();
  const int fd = openRetrying(std::string(path), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  int done;
  do {
    done = flock(fd, LOCK_SH | LOCK_NB);
  } while (done != 0 && errno == EINTR);
  if (done != 0) {
    ::close(fd);
    return false;
  }
  handle_ = fd;
  return true;
}

void TemporaryClaim::release() {
  if (handle_ != -1) ::close(descriptorOf(handle_));
  handle_ = -1;
}

void carryPermissions(std::string_view from, std::string_view to) {
  struct stat info;
  if (lstat(std::string(from).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
  // The permission bits only: a set-user or set-group bit belongs to its owner.
  ::chmod(std::string(to).c_str(), info.st_mode & 0777);
}

std::string missingFolderOf(std::string_view path) {
  for (std::size_t slash = path.find('/', 1); slash != std::string_view::npos;
       slash = path.find('/', slash + 1)) {
    const std::string folder(path.substr(0, slash));
    struct stat info;
    if (stat(folder.c_str(), &info) != 0 && errno == ENOENT) return folder;
  }
  return {};
}

bool isLinkToNothing(std::string_view path) {
  const std::string name(path);
  struct stat info;
  return lstat(name.c_str(), &info) == 0 && S_ISLNK(info.st_mode) &&
         stat(name.c_str(), &info) != 0 && errno == ENOENT;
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
