// The fixtures of the end-to-end fault tests: the loads most of them use,
// the suites that say what a test needs of the program's platform (Fault
// runs anywhere, the Windows program under Wine included; PosixFault needs
// symbolic links to devices and signals; UnprivilegedFault needs permissions
// that hold, so as root the program runs as an unprivileged user), and
// Linux's file attributes set for as long as a test needs them.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "encodings.h"
#include "fixtures.h"
#include "program_runs.h"

namespace loadsplit::testing {

namespace fs = std::filesystem;

// The loads most tests use, and what a run over them shows.
inline const std::string kLoads = "2\r\n1\r\n2\r\n";

inline std::string summaryOfKLoads() { return summary(2, "4", "4"); }

inline std::string loadsUnreadable(const std::string& path, std::string_view reasonUtf8) {
  return errorAbout(
      path, std::string(kCannotReadLoadsUtf8) + " Причина: " + std::string(reasonUtf8) + ".");
}

inline void setMode(const std::string& path, fs::perms mode) {
  fs::permissions(path, mode, fs::perm_options::replace);
}

// Linux's attributes of a file (FS_IMMUTABLE_FL, FS_APPEND_FL), set or cleared
// as chattr does; for as long as it lives, so that a test that fails still
// leaves a folder that can be removed. Set only where the file system and our
// rights allow it (see set()).
class FileAttribute {
 public:
  FileAttribute(std::string path, int flag) : path_(std::move(path)), flag_(flag) {}
  FileAttribute(const FileAttribute&) = delete;
  FileAttribute& operator=(const FileAttribute&) = delete;
  ~FileAttribute() {
    if (set_) change(false);
  }

  // Sets it; false when the file system or our rights do not allow it.
  bool set() { return set_ = change(true); }

 private:
  bool change(bool on) const {
    const int fd = open(path_.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | flag_ : flags & ~flag_;
    done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return done;
  }

  std::string path_;
  int flag_;
  bool set_ = false;
};

class Fault : public ProgramTest {
 protected:
  // The result of a run over `loads` in a folder with nothing else in it,
  // its running time masked; the folder is left empty.
  std::string cleanResult(const std::string& loads) {
    clearFolder();
    writeFile("clean.txt", loads);
    EXPECT_EQ(run("clean").status, 0);
    std::string result = maskAfter(readFile("cleanallold.txt"), resultTimeLabel());
    clearFolder();
    return result;
  }

  // A way a run can end, for checking that the loads file survives it.
  struct Ending {
    const char* name;
    std::string loads;
    const char* standsInTheWay;  // a folder made where the program writes, or ""
    bool killedWriting;          // SIGTERM at the listing's first write
    int status;
  };

  // Runs each ending with the loads file given an old modification time;
  // neither its bytes nor that time may change.
  void checkLoadsFileSurvives(const std::vector<Ending>& endings) {
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365);
    for (const Ending& c : endings) {
      SCOPED_TRACE(c.name);
      clearFolder();
      writeFile("w.txt", c.loads);
      fs::last_write_time("w.txt", old);
      if (*c.standsInTheWay) fs::create_directory(c.standsInTheWay);
      RunOptions options;
      if (c.killedWriting) {
        options.holdAt = {"outdos", 1};
        options.signal = SIGTERM;
      }
      const RunOutcome outcome = run("w", options);
      EXPECT_EQ(outcome.status, c.status);
      EXPECT_EQ(outcome.caught, c.killedWriting);
      EXPECT_EQ(readFile("w.txt"), c.loads);
      EXPECT_TRUE(fs::last_write_time("w.txt") == old);
    }
  }
};

// Symbolic links to devices and signals are the POSIX program's own; Wine
// gives the Windows program neither.
class PosixFault : public Fault {
 protected:
  void SetUp() override {
    Fault::SetUp();
    if (programIsForWindows()) GTEST_SKIP() << "needs the POSIX program";
  }
};

// Permissions hold for this user; the folder must be handed to it first.
class UnprivilegedFault : public Fault {
 protected:
  void SetUp() override {
    Fault::SetUp();
    const std::string problem = unprivilegedRunProblem(dir());
    if (!problem.empty()) GTEST_SKIP() << "cannot run the program unprivileged: " << problem;
  }

  RunOutcome runUnprivileged(const std::string& input) {
    RunOptions options;
    options.unprivileged = true;
    return run(input, options);
  }

  // Gives the folder and all in it to the unprivileged user, when the tests run as root.
  void handOver() {
    if (geteuid() != 0) return;
    ASSERT_EQ(lchown(dir().c_str(), kUnprivilegedId, kUnprivilegedId), 0);
    for (auto& entry : fs::recursive_directory_iterator(dir())) {
      ASSERT_EQ(lchown(entry.path().c_str(), kUnprivilegedId, kUnprivilegedId), 0);
    }
  }
};

}  // namespace loadsplit::testing
