// Names and folders on POSIX systems: how a path is spelt, what a process
// id tells (from the system and /proc), and the questions on names that
// read a path as POSIX spells it, through the file system given.

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/folder.h"
#include "platform/temporary_names.h"

namespace loadsplit {

namespace {

// Nine digits: more than any pid a POSIX system hands out.
constexpr TemporaryNaming kNaming{"/", ".loadsplit-", 999999999};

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

// Floored to whole seconds, as the file's time was told before nanoseconds.
std::time_t secondsOf(std::int64_t nanoseconds) {
  const std::int64_t seconds = nanoseconds / 1000000000;
  return static_cast<std::time_t>(nanoseconds % 1000000000 < 0 ? seconds - 1 : seconds);
}

}  // namespace

const TemporaryNaming& temporaryNaming() { return kNaming; }

std::uint64_t ownProcess() { return static_cast<std::uint64_t>(getpid()); }

bool runHasEnded(std::uint64_t process, std::int64_t written) {
  const long pid = static_cast<long>(process);
  if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return true;
  // The id is taken again by a process that began after the file was last
  // written; the seconds of slack cover the clock's steps between the two.
  std::time_t start = 0;
  return startOfProcess(pid, start) && start > secondsOf(written) + 2;
}

std::string missingFolderOf(FileSystem& files, std::string_view path) {
  for (std::size_t slash = path.find('/', 1); slash != std::string_view::npos;
       slash = path.find('/', slash + 1)) {
    const std::string folder(path.substr(0, slash));
    FileInfo info;
    FileError error = FileError::kNone;
    if (!files.fileInfo(folder, LinkMode::kFollow, info, error) && error == FileError::kMissing) {
      return folder;
    }
  }
  return {};
}

bool nameCanTakeFile(FileSystem& files, std::string_view path, FileError& error) {
  FileInfo info;
  FileError why = FileError::kNone;
  if (files.fileInfo(std::string(path), LinkMode::kNoFollow, info, why)) {
    if (info.kind == FileKind::kFolder) {
      error = FileError::kIsFolder;
      return false;
    }
    // Found out now, not after the whole listing, when the rename would fail.
    return files.canReplace(std::string(path), error);
  }
  // A name the file system cannot hold is told apart from one not there yet.
  if (why != FileError::kNameTooLong) return true;
  error = FileError::kNameTooLong;
  return false;
}

}  // namespace loadsplit
