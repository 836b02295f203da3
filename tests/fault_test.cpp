// The program against failing files and interrupted runs, end to end: files
// that cannot be created, read or written, leftovers of an earlier run, and
// runs killed while they work, caught there by a write held for the test.
// Each test checks the message, the exit status and every file left behind.
//
// The suites say what a test needs of the program's platform: Fault runs
// anywhere, the Windows program under Wine included; PosixFault needs
// symbolic links to devices and signals; UnprivilegedFault needs permissions
// that hold, so when the tests run as root the program runs as an
// unprivileged user, and the tests are skipped where that is impossible.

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

namespace {

// The loads most tests use, and what a run over them shows.
const std::string kLoads = "2\r\n1\r\n2\r\n";

std::string summaryOfKLoads() { return summary(2, "4", "4"); }

std::string loadsUnreadable(const std::string& path, std::string_view reasonUtf8) {
  return errorAbout(
      path, std::string(kCannotReadLoadsUtf8) + " Причина: " + std::string(reasonUtf8) + ".");
}

void setMode(const std::string& path, fs::perms mode) {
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
    const std::string problem = unprivilegedRunProblem();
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

TEST_F(Fault, LeftoverScratchFileLeavesNoTraceInTheResult) {
  // Longer than the run's output, with Cyrillic, line ends of every kind and a 0x1A.
  std::string longJunk = toCp866("Решение 1 : \r\nПервая часть : \r\np[ 9] = 999.999\r\n");
  while (longJunk.size() < (3u << 20)) longJunk += "JUNK\r\n\r\x1A\n\xB3\xF0";
  const struct {
    const char* name;
    std::string junk;
  } leftovers[] = {
      {"a short leftover", "JUNK from an interrupted run\r\n"},
      {"a leftover of 3 MB", longJunk},
  };
  const struct {
    const char* name;
    const char* loads;
  } cases[] = {
      {"positive total, no equal division", "3\n1\n2\n4\n"},
      {"positive total, two loads", "2\n1\n2\n"},
      {"zero total", "2\n0.0004\n0.0005\n"},
      {"negative total", "2\n-1\n-2\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string clean = cleanResult(c.loads);
    for (const auto& leftover : leftovers) {
      SCOPED_TRACE(leftover.name);
      clearFolder();
      writeFile("s.txt", c.loads);
      writeFile("outdos", leftover.junk);
      RunOutcome outcome = run("s");
      EXPECT_EQ(outcome.status, 0);
      EXPECT_EQ(outcome.err, "");
      FolderState after = folderState();
      EXPECT_EQ(after.size(), 2u);
      EXPECT_EQ(after["s.txt"], c.loads);
      EXPECT_FALSE(fileExists("outdos"));
      const std::string& result = after["sallold.txt"];
      EXPECT_EQ(result.find("JUNK"), std::string::npos);
      EXPECT_TRUE(result.rfind(toCp1251("Решение 1"), 0) == 0 ||
                  result.rfind(toCp1251("Имеется"), 0) == 0);
      // The very bytes of a run without the leftover (the name in it differs).
      EXPECT_EQ(maskAfter(result, resultTimeLabel()), clean);
    }
  }
}

TEST_F(Fault, LoadsPathThatIsAFolderIsReportedNotReplaced) {
  fs::create_directory("f.txt");
  const FolderState before = folderState();
  RunOutcome outcome = run("f");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, prompt());
  EXPECT_EQ(outcome.err, loadsUnreadable("f.txt", kIsFolderUtf8));
  EXPECT_EQ(folderState(), before);
}

TEST_F(Fault, LoadsFileIsNeverRewritten) {
  checkLoadsFileSurvives({
      {"a whole run", kLoads, "", false, 0},
      {"a run cut short by a zero mass", "3\n1\n0\n2\n", "", false, 0},
      {"a count that is no number", "x\n1\n", "", false, 1},
      {"no usable load", "1\n0\n", "", false, 1},
      {"a mass too large", "1\n1e9\n", "", false, 1},
      {"a scratch file that cannot be created", kLoads, "outdos", false, 1},
      {"a result that cannot be written", kLoads, "wallold.txt", false, 1},
  });
}

TEST_F(Fault, GeneratedLoadsFileIsLeftAloneByLaterRuns) {
  ASSERT_EQ(run("g").status, 0);  // created because it was missing
  const std::string generated = readFile("g.txt");
  ASSERT_EQ(generated.rfind("30\r\n", 0), 0u);
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365);
  fs::last_write_time("g.txt", old);
  RunOutcome again = run("g");
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.out.find(toCp866("Нет файла")), std::string::npos);
  EXPECT_EQ(readFile("g.txt"), generated);
  EXPECT_TRUE(fs::last_write_time("g.txt") == old);
}

TEST_F(PosixFault, LoadsFileIsNeverRewrittenByAKilledRun) {
  checkLoadsFileSurvives({{"a killed run", equalLoads(22), "", true, 128 + SIGTERM}});
}

TEST_F(PosixFault, ResultNameThatIsALinkIsReplacedNotWrittenThrough) {
  const std::string clean = cleanResult(kLoads);
  const char* targets[] = {"gone/folder/result", "/dev/full", "d.txt", "outdos", "victim"};
  for (const char* target : targets) {
    SCOPED_TRACE(target);
    clearFolder();
    writeFile("d.txt", kLoads);
    writeFile("victim", "precious\n");
    fs::create_symlink(target, "dallold.txt");
    RunOutcome outcome = run("d");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(maskAfter(outcome.out, consoleTimeLabel()),
              prompt() + summaryOfKLoads() + savedIn("dallold.txt"));
    EXPECT_EQ(outcome.err, "");
    FolderState after = folderState();
    after["dallold.txt"] = maskAfter(after["dallold.txt"], resultTimeLabel());
    EXPECT_EQ(after,
              (FolderState{{"d.txt", kLoads}, {"victim", "precious\n"}, {"dallold.txt", clean}}));
  }
}

TEST_F(PosixFault, LinkNamedLikeTheScratchFileIsReplacedNotWrittenThrough) {
  const std::string clean = cleanResult(kLoads);
  const struct {
    const char* name;
    const char* target;
    bool hard;
  } cases[] = {
      {"a symbolic link to a file of the user's", "victim", false},
      {"a symbolic link to the loads file", "d.txt", false},
      {"a hard link to a file of the user's", "victim", true},
      {"a symbolic link to a full disk", "/dev/full", false},
      {"a symbolic link to nowhere", "gone/file", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clearFolder();
    writeFile("d.txt", kLoads);
    writeFile("victim", "precious\n");
    if (c.hard) {
      fs::create_hard_link(c.target, "outdos");
    } else {
      fs::create_symlink(c.target, "outdos");
    }
    RunOutcome outcome = run("d");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    FolderState after = folderState();
    after["dallold.txt"] = maskAfter(after["dallold.txt"], resultTimeLabel());
    EXPECT_EQ(after,
              (FolderState{{"d.txt", kLoads}, {"victim", "precious\n"}, {"dallold.txt", clean}}));
  }
}

TEST_F(Fault, SecondRunInTheSameFolderIsRefusedAndTheFirstGoesOn) {
  // The first run is held at its listing's first write, deep in its work.
  // The second run comes then and is refused; the first goes on until it is
  // interrupted after that, and ends as an interrupted run does, leaving
  // nothing behind.
  const std::string longLoads = equalLoads(22);
  writeFile("long.txt", longLoads);
  RunOutcome second;
  RunOptions interrupted;
  interrupted.holdAt = {"outdos", 1};
  interrupted.whenCaught = [&] {
    second = run("other");  // missing: a run let in would generate it
  };
  interrupted.signal = SIGINT;
  const RunOutcome first = run("long", interrupted);

  EXPECT_TRUE(first.caught);
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(second.out, "");
  EXPECT_EQ(second.err, folderBusy());
  // Still going when interrupted. Windows has no signals: Ctrl+C ends a
  // console program with STATUS_CONTROL_C_EXIT, of which the status keeps the
  // low byte.
  EXPECT_EQ(first.status, programIsForWindows() ? 0x3A : 128 + SIGINT);
  EXPECT_EQ(first.out, prompt());
  EXPECT_EQ(first.err, "");
  EXPECT_EQ(folderState(), (FolderState{{"long.txt", longLoads}}));
}

TEST_F(PosixFault, RunKilledDuringTheSearchLeavesTheLoadsFileAndTheNextRunWorks) {
  // Killed once the search is over, at the listing's first write: a search
  // alone takes a moment too short to catch on a fast machine, and the
  // scratch file and the temporary result that exist by then must go as well.
  const std::string big = equalLoads(22);
  const std::string small = "3\n1\n2\n4\n";
  const int signals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};
  for (int signal : signals) {
    SCOPED_TRACE(strsignal(signal));
    const std::string clean = cleanResult(small);
    writeFile("big.txt", big);
    RunOptions options;
    options.holdAt = {"outdos", 1};
    options.signal = signal;
    RunOutcome killed = run("big", options);
    EXPECT_TRUE(killed.caught);
    EXPECT_EQ(killed.status, 128 + signal);
    EXPECT_EQ(killed.out, prompt());
    EXPECT_EQ(killed.err, "");
    FolderState after = folderState();
    EXPECT_EQ(after["big.txt"], big);
    // Killed before the listing's first byte: all it made is gone.
    EXPECT_EQ(after.size(), 1u);

    writeFile("small.txt", small);
    RunOutcome next = run("small");
    EXPECT_EQ(next.status, 0);
    EXPECT_EQ(next.err, "");
    after = folderState();
    EXPECT_EQ(maskAfter(after["smallallold.txt"], resultTimeLabel()), clean);
    EXPECT_EQ(after["big.txt"], big);
    EXPECT_EQ(after.size(), 3u);  // the scratch file is gone
    clearFolder();
  }
}

TEST_F(PosixFault, InterruptedWritingLeavesNoPartialFileAndTheEarlierResult) {
  // 705432 blocks, some hundred megabytes, held at the second write of the
  // file: the first has given it bytes.
  std::string loads = "22\n";
  for (int i = 0; i < 22; ++i) loads += "1\n";
  const struct {
    const char* name;
    const char* file;  // what is being written when the signal comes
    bool searched;     // the console summary has been shown
  } moments[] = {
      {"writing the scratch file", "outdos", false},
      // The result is written at the same time as the scratch file.
      {"writing the result", ".loadsplit-", false},
  };
  const struct {
    const char* name;
    int number;
  } signals[] = {
      {"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"SIGQUIT", SIGQUIT}};
  for (const auto& moment : moments) {
    for (const auto& signal : signals) {
      SCOPED_TRACE(std::string(moment.name) + ", " + signal.name);
      clearFolder();
      writeFile("e.txt", loads);
      writeFile("eallold.txt", "earlier\r\n");
      RunOptions options;
      options.signal = signal.number;
      options.holdAt = {moment.file, 2};
      RunOutcome outcome = run("e", options);
      EXPECT_TRUE(outcome.caught);
      EXPECT_EQ(outcome.status, 128 + signal.number);
      EXPECT_EQ(maskAfter(outcome.out, consoleTimeLabel()),
                prompt() + (moment.searched ? summary(705432, "4194304", "4194304") : ""));
      EXPECT_EQ(outcome.err, "");
      // Names and sizes first: a failure must not print hundreds of megabytes.
      const std::set<std::string> names = fileNames();
      EXPECT_EQ(names, (std::set<std::string>{"e.txt", "eallold.txt"}));
      if (names != std::set<std::string>{"e.txt", "eallold.txt"}) continue;
      if (fs::file_size("eallold.txt") > 100) {
        ADD_FAILURE() << "the earlier result was written over";
        continue;
      }
      EXPECT_EQ(folderState(), (FolderState{{"e.txt", loads}, {"eallold.txt", "earlier\r\n"}}));
    }
  }
}

TEST_F(PosixFault, StandardOutputThatFailsStillGetsTheResultWrittenAndSaysSo) {
  const std::string clean = cleanResult(kLoads);
  const char* outputs[] = {kClosedPipe, "/dev/full"};
  for (const char* output : outputs) {
    SCOPED_TRACE(output);
    if (output[0] == '/' && !fs::exists(output)) continue;  // no /dev/full here
    clearFolder();
    writeFile("d.txt", kLoads);
    RunOptions options;
    options.output = output;
    RunOutcome outcome = run("d", options);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, outputFailed());
    FolderState after = folderState();
    after["dallold.txt"] = maskAfter(after["dallold.txt"], resultTimeLabel());
    EXPECT_EQ(after, (FolderState{{"d.txt", kLoads}, {"dallold.txt", clean}}));
  }
}

TEST_F(PosixFault, ClosedStandardDescriptorsAreNeverTakenByAFile) {
  // With 0 or 1 closed, the folder lock or the temporary result would get its
  // number, and the summary would go into the result.
  const std::string clean = cleanResult(kLoads);
  const std::string noName =
      toCp866("Ошибка: ввод закончился раньше, чем было введено имя файла; ничего не сделано.\n");
  const std::string shown = summaryOfKLoads() + savedIn("dallold.txt");
  const struct {
    const char* name;
    std::vector<int> closed;
    bool dialogue;  // no name on the command line: it is asked for
    int status;
    std::string out;  // masked
    std::string err;
    bool resultWritten;
  } cases[] = {
      {"input and output closed", {0, 1}, false, 1, "", outputFailed(), true},
      {"output closed", {1}, false, 1, "", outputFailed(), true},
      {"error closed", {2}, false, 0, shown + "\n", "", true},
      {"all three closed", {0, 1, 2}, false, 1, "", "", true},
      {"input closed, the name asked for", {0}, true, 1, prompt() + "\n", noName, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clearFolder();
    writeFile("d.txt", kLoads);
    RunOptions options;
    options.closedDescriptors = c.closed;
    if (!c.dialogue) options.arguments = {"d"};
    RunOutcome outcome = run(c.dialogue ? "d\n" : "", options);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(maskAfter(outcome.out, consoleTimeLabel()), c.out);
    EXPECT_EQ(outcome.err, c.err);
    FolderState expected{{"d.txt", kLoads}};
    if (c.resultWritten) expected["dallold.txt"] = clean;
    FolderState after = folderState();
    if (after.count("dallold.txt") != 0) {
      after["dallold.txt"] = maskAfter(after["dallold.txt"], resultTimeLabel());
    }
    EXPECT_EQ(after, expected);
  }
}

TEST_F(PosixFault, SignalsCloseTogetherLeaveNeitherTheScratchFileNorTheTemporaryResult) {
  // Some hundred megabytes, written in about a fifth of a second here: each
  // run is signalled at a moment held at a write of either file, which it
  // cannot outrun, and then at random moments, which may also fall where
  // no write is (the result put in place) or after the run.
  std::string loads = "22\n";
  for (int i = 0; i < 22; ++i) loads += "1\n";
  writeFile("e.txt", loads);
  const RunOutcome clean = run("e");
  ASSERT_EQ(clean.status, 0);
  // The moments are drawn from the first half of a whole run here, which
  // the disk may make several times longer or shorter from run to run.
  const int runMs = std::max(2, static_cast<int>(clean.seconds * 1000));
  // The first 64 kB of the result, without taking all of it into memory.
  const auto headOf = [&] {
    std::string head(1 << 16, '\0');
    std::FILE* file = std::fopen((dir() + "/eallold.txt").c_str(), "rb");
    if (file == nullptr) return std::string();
    head.resize(std::fread(head.data(), 1, head.size(), file));
    std::fclose(file);
    return head;
  };
  const std::uintmax_t wholeSize = fs::file_size(dir() + "/eallold.txt");
  const std::string head = headOf();
  const struct {
    const char* name;
    int first;
    std::vector<RunOptions::LaterSignal> later;
  } cases[] = {
      {"SIGINT twice", SIGINT, {{SIGINT, 200}}},
      {"SIGTERM, then SIGINT", SIGTERM, {{SIGINT, 100}}},
      // A terminal closed under a shell: the hang-up, then the shell's own two.
      {"SIGHUP, SIGCONT, SIGTERM", SIGHUP, {{SIGCONT, 50}, {SIGTERM, 50}}},
  };
  const RunOptions::Hold holds[] = {
      {"outdos", 1}, {"outdos", 20}, {".loadsplit-", 1}, {".loadsplit-", 20}};
  std::mt19937 random(20261223);
  for (const auto& c : cases) {
    for (int attempt = 0; attempt < 9; ++attempt) {
      const bool held = attempt < 4;
      const int afterMs = 1 + static_cast<int>(random() % static_cast<unsigned>(runMs / 2 + 1));
      SCOPED_TRACE(
          std::string(c.name) + " " +
          (held ? "at write " + std::to_string(holds[attempt].write) + " of " + holds[attempt].file
                : "after " + std::to_string(afterMs) + " ms"));
      clearFolder();
      writeFile("e.txt", loads);
      writeFile("eallold.txt", "earlier\r\n");
      RunOptions options;
      options.signal = c.first;
      if (held) {
        options.holdAt = holds[attempt];
      } else {
        options.signalAfterMs = afterMs;
      }
      options.laterSignals = c.later;
      const RunOutcome outcome = run("e", options);
      EXPECT_EQ(outcome.caught, held);
      // Ended by one of the signals, or done before they came.
      std::set<int> endings{0, 128 + c.first};
      for (const auto& later : c.later) endings.insert(128 + later.signal);
      endings.erase(128 + SIGCONT);
      EXPECT_TRUE(endings.count(outcome.status) == 1) << "status " << outcome.status;
      if (held) {
        EXPECT_NE(outcome.status, 0);
      }
      EXPECT_EQ(fileNames(), (std::set<std::string>{"e.txt", "eallold.txt"}));
      // The result is the earlier one or the whole new one, never a part:
      // an interrupt that comes while it is put in place waits for it.
      const std::uintmax_t size = fs::file_size("eallold.txt");
      if (size < 100) {
        EXPECT_NE(outcome.status, 0);
        EXPECT_EQ(readFile("eallold.txt"), "earlier\r\n");
      } else {
        EXPECT_NEAR(static_cast<double>(size), static_cast<double>(wholeSize), 16.0);
        EXPECT_EQ(headOf(), head);
      }
    }
  }
}

TEST_F(PosixFault, LoadsPathThatIsNoRegularFileIsRefusedAtOnce) {
  ASSERT_EQ(mkfifo("fifo.txt", 0600), 0);  // nobody ever writes to it
  fs::create_symlink("/dev/zero", "zero.txt");
  const char* bases[] = {"fifo", "zero"};
  // Names only: reading the FIFO would hang the test itself.
  const std::set<std::string> before = fileNames();
  for (const char* base : bases) {
    SCOPED_TRACE(base);
    RunOptions options;
    options.timeBoundMs = 10000;
    RunOutcome outcome = run(base, options);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, prompt());
    EXPECT_EQ(outcome.err, loadsUnreadable(std::string(base) + ".txt",
                                           "это не обычный файл (устройство, канал или сокет)"));
    EXPECT_LT(outcome.seconds, 5.0);
    EXPECT_EQ(fileNames(), before);
    EXPECT_TRUE(fs::is_fifo("fifo.txt"));
    EXPECT_EQ(fs::read_symlink("zero.txt"), "/dev/zero");
  }
}

TEST_F(Fault, LargeLoadsFileIsReadOnlyAsFarAsItsLoads) {
  const std::string clean = cleanResult(kLoads);
  // 64 MB after the loads: reading it all would cost at least as much memory.
  writeFile("d.txt", kLoads + std::string(64 << 20, 'x'));
  RunOutcome outcome = run("d");
  EXPECT_EQ(outcome.status, 0);
  // The word after the loads is counted as it goes by, and said.
  EXPECT_EQ(outcome.err, leftOverWarning("d.txt", 1));
#if !defined(__SANITIZE_ADDRESS__)  // the sanitizer's shadow memory counts too
  EXPECT_LT(outcome.peakKilobytes, 32 * 1024);
#endif
  EXPECT_EQ(maskAfter(readFile("dallold.txt"), resultTimeLabel()), clean);
}

TEST_F(Fault, LongNumberOrLongTailCostsNoMoreMemoryThanAShortOne) {
  const std::string clean = cleanResult(kLoads);
  const std::string sevens(1 << 16, '7');
  std::string ones;
  for (int i = 0; i < (1 << 15); ++i) ones += "1\n";
  const struct {
    const char* name;
    // The file: `head`, `piece` so many times, then `tail`. Written piece by
    // piece: the memory of this process would count in a run started from it.
    std::string head;
    const std::string& piece;
    int pieces;
    std::string tail;
    int status;
    std::string err;
  } cases[] = {
      {"a first mass of 64 MB of digits", "2\n", sevens, 1 << 10, "\n1\n", 1,
       errorAbout("d.txt", kNoUsableLoadUtf8)},
      // Counted up to a bound, and said so.
      {"eight million words after the masses", kLoads, ones, 1 << 8, "", 0,
       toCp866("Предупреждение: файл \"d.txt\": в файле больше масс, чем указано в его начале: "
               "не используются ещё не меньше 1000.\n")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clearFolder();
    {
      std::ofstream file(dir() + "/d.txt", std::ios::binary);
      file << c.head;
      for (int i = 0; i < c.pieces; ++i) file << c.piece;
      file << c.tail;
    }
    RunOutcome outcome = run("d");
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.err, c.err);
#if !defined(__SANITIZE_ADDRESS__)  // the sanitizer's shadow memory counts too
    EXPECT_LT(outcome.peakKilobytes, 32 * 1024);
#endif
    if (c.status == 0) {
      EXPECT_EQ(maskAfter(readFile("dallold.txt"), resultTimeLabel()), clean);
    } else {
      EXPECT_EQ(fileNames(), std::set<std::string>{"d.txt"});
    }
  }
}

TEST_F(UnprivilegedFault, ScratchFileThatCannotBeCreatedStopsTheRunBeforeTheSearch) {
  const struct {
    const char* name;
    bool leftover;  // a scratch file of an earlier run, which cannot be removed
  } cases[] = {{"read-only current folder", false},
               {"leftover scratch file in a read-only current folder", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    setMode(dir(), fs::perms::owner_all);
    clearFolder();
    writeFile("d.txt", kLoads);
    FolderState expected{{"d.txt", kLoads}};
    if (c.leftover) {
      writeFile("outdos", "JUNK\r\n");
      expected["outdos"] = "JUNK\r\n";
    }
    handOver();
    setMode(dir(), fs::perms::owner_read | fs::perms::owner_exec);
    RunOutcome outcome = runUnprivileged("d");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, prompt());  // no summary, no closing message
    EXPECT_EQ(outcome.err, scratchFailure(kNoPermissionUtf8));
    EXPECT_EQ(folderState(), expected);
  }
}

TEST_F(UnprivilegedFault, LeftoverScratchFileWithoutWritePermissionIsReplaced) {
  const std::string clean = cleanResult(kLoads);
  writeFile("d.txt", kLoads);
  writeFile("outdos", "JUNK\r\n");
  handOver();
  setMode("outdos", fs::perms::owner_read);
  RunOutcome outcome = runUnprivileged("d");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(fileNames(), (std::set<std::string>{"d.txt", "dallold.txt"}));
  EXPECT_EQ(maskAfter(readFile("dallold.txt"), resultTimeLabel()), clean);
}

// The result is made before the search: a folder it cannot be written in
// refuses the run before any block, and nothing is created.
TEST_F(UnprivilegedFault, ResultInAFolderThatCannotBeWrittenIsRefusedBeforeTheSearch) {
  const struct {
    const char* name;
    const char* earlier;  // a result of an earlier run, or nullptr
  } cases[] = {{"no earlier result", nullptr}, {"an earlier result", "earlier\r\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    setMode(dir(), fs::perms::owner_all);
    if (fs::exists("data")) setMode("data", fs::perms::owner_all);
    clearFolder();
    fs::create_directory("data");
    writeFile("data/d.txt", kLoads);
    if (c.earlier) writeFile("data/dallold.txt", c.earlier);
    handOver();
    setMode("data", fs::perms::owner_read | fs::perms::owner_exec);
    const FolderState before = folderState();
    RunOutcome outcome = runUnprivileged("data/d");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, prompt());
    EXPECT_EQ(outcome.err, resultRefused("data/dallold.txt", kNoPermissionUtf8));
    EXPECT_EQ(folderState(), before);
  }
}

// A run that could not write its result is refused before a missing loads
// file is promised or made: the refusal is the result's (or the scratch
// file's), and no file of random masses is left behind.
// What keeps the rename from putting the result in place is found out before
// the search, not after the whole listing: the run is refused as a result
// that cannot be made is, naming the true reason, and nothing is made.
TEST_F(UnprivilegedFault, ResultThatCouldNotBePutInPlaceIsRefusedBeforeTheSearch) {
  if (geteuid() != 0) GTEST_SKIP() << "another user's file and the attributes i and a need root";
  enum class Block { kOthersFileInStickyFolder, kImmutable, kAppendOnly };
  const struct {
    const char* name;
    Block block;
    const char* reasonUtf8;
  } cases[] = {
      {"an earlier result of another user's in a sticky folder", Block::kOthersFileInStickyFolder,
       "прежний файл принадлежит другому пользователю, а в этом каталоге заменять файл может "
       "только его владелец (бит sticky)"},
      {"an immutable earlier result (chattr +i)", Block::kImmutable,
       "прежний файл защищён от изменения и замены (атрибут i, chattr +i)"},
      {"an append-only earlier result (chattr +a)", Block::kAppendOnly,
       "прежний файл можно только дописывать, но не заменить (атрибут a, chattr +a)"},
  };
  std::string attributesRefused;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    setMode(dir(), fs::perms::owner_all);
    clearFolder();
    fs::create_directory("shared");
    writeFile("shared/d.txt", kLoads);
    writeFile("shared/dallold.txt", "earlier\r\n");
    handOver();
    std::unique_ptr<FileAttribute> attribute;
    if (c.block == Block::kOthersFileInStickyFolder) {
      // Root's folder, open to all with the sticky bit, as /tmp is; root's file in it.
      ASSERT_EQ(lchown("shared", 0, 0), 0);
      ASSERT_EQ(lchown("shared/dallold.txt", 0, 0), 0);
      ASSERT_EQ(chmod("shared", 01777), 0);
    } else {
      attribute = std::make_unique<FileAttribute>(
          "shared/dallold.txt", c.block == Block::kImmutable ? FS_IMMUTABLE_FL : FS_APPEND_FL);
      if (!attribute->set()) {
        attributesRefused += std::string(" ") + c.name + ";";
        continue;
      }
    }
    const FolderState before = folderState();
    RunOutcome outcome = runUnprivileged("shared/d");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, prompt());
    EXPECT_EQ(outcome.err, resultRefused("shared/dallold.txt", c.reasonUtf8));
    EXPECT_EQ(folderState(), before);
  }
  if (!attributesRefused.empty()) {
    GTEST_SKIP() << "this file system takes no attributes i and a:" << attributesRefused;
  }
}

TEST_F(UnprivilegedFault, MissingLoadsFileInAFolderThatCannotBeWrittenIsNeitherPromisedNorMade) {
  const struct {
    const char* name;
    const char* base;
    const char* folder;  // the folder that is made read-only
    std::string err;
  } cases[] = {{"its folder is not writable", "data/x", "data",
                resultRefused("data/xallold.txt", kNoPermissionUtf8)},
               {"the current folder is read-only", "x", ".", scratchFailure(kNoPermissionUtf8)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    setMode(dir(), fs::perms::owner_all);
    clearFolder();
    fs::create_directory("data");
    handOver();
    setMode(c.folder, fs::perms::owner_read | fs::perms::owner_exec);
    RunOutcome outcome = runUnprivileged(c.base);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, prompt());
    EXPECT_EQ(outcome.err, c.err);
    EXPECT_EQ(folderState(), (FolderState{{"data", kFolderEntry}}));
  }
}

TEST_F(UnprivilegedFault, LoadsPathThatCannotBeReadIsReportedNotReplaced) {
  const struct {
    const char* name;
    const char* base;
  } cases[] = {{"a file without read permission", "x"},
               {"a file in a folder that cannot be searched", "closed/x"}};
  writeFile("x.txt", kLoads);
  fs::create_directory("closed");
  writeFile("closed/x.txt", kLoads);
  handOver();
  setMode("x.txt", fs::perms::owner_write);
  setMode("closed", fs::perms::owner_read | fs::perms::owner_write);
  const FolderState before = folderState();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunOutcome outcome = runUnprivileged(c.base);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, prompt());
    EXPECT_EQ(outcome.err, loadsUnreadable(std::string(c.base) + ".txt", kNoPermissionUtf8));
    EXPECT_EQ(folderState(), before);
  }
}

// Ctrl+C typed at the closing key wait is the key, on a terminal and on a
// console alike: the run is done, and it ends as done.
TEST_F(Fault, CtrlCTypedDuringTheKeyWaitIsTheKey) {
  writeFile("d.txt", kLoads);
  RunOptions options;
  options.terminalStandardError = true;
  options.controllingTerminal = true;
  options.keysOnTerminal = "\x03";
  options.terminalShows = [](const std::string& received) {  // the run waits for its key
    return received.find(toCp866("(нажмите любую клавишу)")) != std::string::npos;
  };
  options.timeBoundMs = 30000;
  RunOutcome outcome = runProgram(dir(), "d\n", options);
  EXPECT_FALSE(outcome.timedOut);
  // Under Wine the program takes the POSIX terminal for no console: its key
  // wait ends at once, with no hint, before the key is typed.
  if (!programIsForWindows()) {
    EXPECT_TRUE(outcome.caught);
  }
  EXPECT_EQ(outcome.status, 0);
  EXPECT_TRUE(fileExists("dallold.txt"));
}

TEST_F(PosixFault, KeyWaitOfARunInTheBackgroundEndsAtOnce) {
  // As "loadsplit &" from a shell: a job that waited for its terminal's key
  // would be stopped by the terminal for good.
  writeFile("d.txt", kLoads);
  RunOptions options;
  options.terminalStandardError = true;
  options.backgroundOnTerminal = true;
  options.timeBoundMs = 30000;
  RunOutcome outcome = runProgram(dir(), "d\n", options);
  EXPECT_FALSE(outcome.timedOut);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(maskAfter(outcome.out, consoleTimeLabel()),
            prompt() + summaryOfKLoads() + savedIn("dallold.txt"));
  EXPECT_EQ(outcome.err, "");
  EXPECT_TRUE(fileExists("dallold.txt"));
}

TEST_F(PosixFault, InterruptedKeyWaitLeavesTheTerminalAsItWas) {
  writeFile("d.txt", kLoads);
  const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
  for (int signal : signals) {
    SCOPED_TRACE(signal);
    RunOptions options;
    options.terminalStandardError = true;
    options.controllingTerminal = true;
    options.signal = signal;
    options.terminalShows = [](const std::string& received) {  // the run waits for its key
      return received.find(toCp866("(нажмите любую клавишу)")) != std::string::npos;
    };
    RunOutcome outcome = runProgram(dir(), "d\n", options);
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_TRUE(outcome.caught);
    EXPECT_EQ(outcome.status, 128 + signal);
    EXPECT_TRUE(outcome.terminalInLineMode) << "echo or line mode left off";
    EXPECT_TRUE(fileExists("dallold.txt"));
  }
}

// A run refused before its search makes nothing: no file of its output and,
// for a missing loads file, no file of random masses, nor the promise of one.
TEST_F(Fault, RunRefusedBeforeItsSearchCreatesNothing) {
  const std::string longBase(248, 'n');  // its loads file's name fits, its result's does not
  const struct {
    const char* name;
    std::string typed;
    const char* folder;  // made before the run, or nullptr
    std::string err;
  } cases[] = {
      {"a result's name too long for the file system", longBase, nullptr,
       resultRefused(longBase + "allold.txt", "слишком длинное имя")},
      {"a folder named like the result", "f", "fallold.txt",
       resultRefused("fallold.txt", kIsFolderUtf8)},
      {"a typed name that is a folder and nothing in it", "folder/", "folder",
       toCp866("Ошибка: пустое базовое имя после каталога \"folder/\"; ничего не сделано.\n")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clearFolder();
    if (c.folder) fs::create_directory(c.folder);
    const FolderState before = folderState();
    RunOutcome outcome = run(c.typed + "\n");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, prompt());
    EXPECT_EQ(outcome.err, c.err);
    EXPECT_EQ(folderState(), before);
  }
}

// What stands at the loads file's name, or on the way to it, is told as it
// is, naming the file, before anything is promised: no "will be created"
// where nothing could be created, and nothing made or replaced.
TEST_F(Fault, LoadsPathsThatNoFileCanBeMadeAtAreToldForWhatTheyAre) {
  const struct {
    const char* name;
    const char* base;
    std::string err;
    bool posixOnly;  // symbolic links and sockets
  } cases[] = {
      {"a link to nothing", "dangling",
       loadsUnreadable("dangling.txt", "это символическая ссылка на несуществующий файл"), true},
      {"a link to itself", "self",
       loadsUnreadable("self.txt", "символические ссылки на пути образуют петлю"), true},
      {"two links to each other", "ping",
       loadsUnreadable("ping.txt", "символические ссылки на пути образуют петлю"), true},
      {"a folder on the way that is a link to itself", "round/x",
       loadsUnreadable("round/x.txt", "символические ссылки на пути образуют петлю"), true},
      {"a socket", "socket",
       loadsUnreadable("socket.txt", "это не обычный файл (устройство, канал или сокет)"), true},
      {"a folder that does not exist", "gone/x",
       errorAbout("gone/x.txt",
                  std::string(kCannotReadLoadsUtf8) + " Причина: нет каталога \"gone\"."),
       false},
      {"a folder that does not exist, in one that does", "here/gone/deeper/x",
       errorAbout("here/gone/deeper/x.txt",
                  std::string(kCannotReadLoadsUtf8) + " Причина: нет каталога \"here/gone\"."),
       false},
  };
  fs::create_directory("here");
  if (!programIsForWindows()) {
    fs::create_symlink("nowhere.txt", "dangling.txt");
    fs::create_symlink("self.txt", "self.txt");
    fs::create_symlink("pong.txt", "ping.txt");
    fs::create_symlink("ping.txt", "pong.txt");
    fs::create_symlink("round", "round");
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", "socket.txt");
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(listener);
  }
  const std::set<std::string> before = fileNames();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.posixOnly && programIsForWindows()) continue;
    RunOutcome outcome = run(c.base);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, prompt());
    EXPECT_EQ(outcome.err, c.err);
    EXPECT_EQ(fileNames(), before);
  }
  if (programIsForWindows()) return;
  EXPECT_EQ(fs::read_symlink("dangling.txt"), "nowhere.txt");
  EXPECT_EQ(fs::read_symlink("ping.txt"), "pong.txt");
  EXPECT_TRUE(fs::is_socket("socket.txt"));
  EXPECT_TRUE(fs::is_empty("here"));
}

// A run killed outright (SIGKILL: no clean-up of its own) while it writes
// leaves its scratch file and its temporary result behind; the next run in
// the folder removes both before it begins, and leaves the earlier result
// of the killed run as it was.
TEST_F(PosixFault, KilledRunsLeftoversAreRemovedByTheNextRun) {
  std::string loads = "22\n";
  for (int i = 0; i < 22; ++i) loads += "1\n";
  const std::string small = "3\n1\n2\n4\n";
  const struct {
    const char* name;
    const char* file;  // what is being written when the kill comes
  } moments[] = {{"writing the scratch file", "outdos"}, {"writing the result", ".loadsplit-"}};
  for (const auto& moment : moments) {
    SCOPED_TRACE(moment.name);
    const std::string clean = cleanResult(small);
    writeFile("e.txt", loads);
    writeFile("eallold.txt", "earlier\r\n");
    RunOptions options;
    options.signal = SIGKILL;
    options.holdAt = {moment.file, 2};  // the first write has given it bytes
    RunOutcome killed = run("e", options);
    EXPECT_TRUE(killed.caught);
    EXPECT_EQ(killed.status, 128 + SIGKILL);
    std::set<std::string> names = fileNames();
    EXPECT_EQ(names.count("outdos"), 1u);
    const auto temporary = std::find_if(names.begin(), names.end(), [](const std::string& name) {
      return name.rfind(".loadsplit-", 0) == 0;
    });
    EXPECT_NE(temporary, names.end());

    writeFile("small.txt", small);
    RunOutcome next = run("small");
    EXPECT_EQ(next.status, 0);
    EXPECT_EQ(next.err, "");
    names = fileNames();
    EXPECT_EQ(names,
              (std::set<std::string>{"e.txt", "eallold.txt", "small.txt", "smallallold.txt"}));
    EXPECT_EQ(readFile("eallold.txt"), "earlier\r\n");
    EXPECT_EQ(maskAfter(readFile("smallallold.txt"), resultTimeLabel()), clean);
    clearFolder();
  }
}

// Temporary results beside the result: those whose run has ended go, all
// else stays. An id no process has, or one that a process took only after
// the file was last written, is an ended run's.
TEST_F(Fault, OnlyTheTemporaryResultsOfEndedRunsAreRemoved) {
  const bool windows = programIsForWindows();
  const std::string ours = windows ? "loadsplit-" : ".loadsplit-";
  // kClaimed: held as a run holds its own, by a run the id does not tell of
  // (one on another machine sharing the folder).
  enum class Kind { kFile, kOldFile, kClaimed, kFolder, kLink };
  const struct {
    const char* name;
    std::string path;
    Kind kind;
    bool removed;
    bool posixOnly;  // a process of ours that runs, links
  } cases[] = {
      {"no process has its id", "sub/" + ours + "999999996.tmp", Kind::kFile, true, false},
      {"its process began after the file was last written", "sub/" + ours + "1.tmp", Kind::kOldFile,
       true, true},
      {"its process runs", "sub/" + ours + std::to_string(getpid()) + ".tmp", Kind::kFile, false,
       true},
      {"held by a run elsewhere", "sub/" + ours + "999999990.tmp", Kind::kClaimed, false, true},
      {"a folder of such a name", "sub/" + ours + "999999992.tmp", Kind::kFolder, false, false},
      {"a link of such a name", "sub/" + ours + "999999988.tmp", Kind::kLink, false, true},
      {"no id in the name", "sub/" + ours + "99999999x.tmp", Kind::kFile, false, false},
      {"not beside the result", ours + "999999984.tmp", Kind::kFile, false, false},
  };
  fs::create_directory("sub");
  writeFile("sub/r.txt", kLoads);
  writeFile("victim", "mine\r\n");
  FolderState expected = {{"sub", kFolderEntry}, {"sub/r.txt", kLoads}, {"victim", "mine\r\n"}};
  std::vector<int> claims;
  for (const auto& c : cases) {
    if (c.posixOnly && windows) continue;
    switch (c.kind) {
      case Kind::kClaimed:
        writeFile(c.path, "left\r\n");
        claims.push_back(open(c.path.c_str(), O_RDONLY));
        ASSERT_EQ(flock(claims.back(), LOCK_SH), 0);
        expected[c.path] = "left\r\n";
        break;
      case Kind::kFile:
      case Kind::kOldFile:
        writeFile(c.path, "left\r\n");
        if (c.kind == Kind::kOldFile) {
          fs::last_write_time(c.path,
                              fs::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 20));
        }
        if (!c.removed) expected[c.path] = "left\r\n";
        break;
      case Kind::kFolder:
        fs::create_directory(c.path);
        expected[c.path] = kFolderEntry;
        break;
      case Kind::kLink:
        fs::create_symlink("../victim", c.path);
        expected[c.path] = linkEntry("../victim");
        break;
    }
  }
  RunOutcome outcome = run("sub/r");
  for (const int claim : claims) close(claim);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  FolderState after = folderState();
  EXPECT_EQ(after.count("sub/rallold.txt"), 1u);
  after.erase("sub/rallold.txt");
  for (const auto& c : cases) {
    if (c.posixOnly && windows) continue;
    EXPECT_EQ(after.count(c.path), c.removed ? 0u : 1u) << c.name;
  }
  EXPECT_EQ(after, expected);
}

// The scratch file and the temporary result are open to no one else while
// the run writes them, whatever the umask or the earlier result allows: they
// are made so, not changed after. Caught at the scratch file's first write,
// when both exist.
TEST_F(PosixFault, RunsFilesAreOpenToNoOneElseWhileItWritesThem) {
  const struct {
    const char* name;
    mode_t mask;
    int earlier;  // the earlier result's mode; -1 for none
  } cases[] = {
      {"umask 022, no earlier result", 022, -1},
      {"umask 000, no earlier result", 0, -1},
      {"an earlier result open to all", 022, 0666},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clearFolder();
    writeFile("p.txt", kLoads);
    if (c.earlier >= 0) {
      writeFile("pallold.txt", "earlier\r\n");
      ASSERT_EQ(chmod("pallold.txt", static_cast<mode_t>(c.earlier)), 0);
    }
    std::map<std::string, mode_t> modes;
    RunOptions options;
    options.holdAt = {"outdos", 1};
    options.whenCaught = [&] {
      for (const auto& entry : fs::directory_iterator(dir())) {
        const std::string name = entry.path().filename().string();
        const bool temporary = name.rfind(".loadsplit-", 0) == 0;
        if (name != "outdos" && !temporary) continue;
        struct stat info;
        ASSERT_EQ(lstat(entry.path().c_str(), &info), 0);
        modes[temporary ? "the temporary result" : name] = info.st_mode & 07777;
      }
    };
    options.release = true;
    const mode_t before = umask(c.mask);
    RunOutcome outcome = run("p", options);
    umask(before);
    EXPECT_TRUE(outcome.caught);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(modes,
              (std::map<std::string, mode_t>{{"outdos", 0600}, {"the temporary result", 0600}}));
  }
}

// The new result takes the permission bits of the earlier one, as an editor
// keeps them when it writes a file anew; with no earlier file, or a link in
// its place (replaced, never written through), it follows the umask. Modes
// are the file's even for root, so stat tells them whoever runs the tests.
TEST_F(PosixFault, EarlierResultsPermissionBitsCarryOverAndANewResultFollowsTheUmask) {
  const struct {
    const char* name;
    int earlier;  // the earlier result's mode; -1 for none, -2 for a link to a file of 0600
    mode_t mask;
    int expected;
  } cases[] = {
      {"kept private", 0600, 022, 0600},
      {"read by its group, under a narrow umask", 0640, 077, 0640},
      {"read-only for all", 0444, 022, 0444},
      {"open to all, under a narrow umask", 0666, 077, 0666},
      {"set-user bit on it", 04755, 022, 0755},
      {"none, umask 022", -1, 022, 0644},
      {"none, umask 077", -1, 077, 0600},
      {"a link in its place", -2, 022, 0644},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clearFolder();
    writeFile("p.txt", kLoads);
    if (c.earlier == -2) {
      writeFile("target", "mine\r\n");
      setMode("target", fs::perms::owner_read | fs::perms::owner_write);
      fs::create_symlink("target", "pallold.txt");
    } else if (c.earlier >= 0) {
      writeFile("pallold.txt", "earlier\r\n");
      ASSERT_EQ(chmod("pallold.txt", static_cast<mode_t>(c.earlier)), 0);
    }
    const mode_t before = umask(c.mask);
    RunOutcome outcome = run("p");
    umask(before);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    struct stat info;
    ASSERT_EQ(lstat("pallold.txt", &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, static_cast<mode_t>(c.expected));
    EXPECT_NE(readFile("pallold.txt").find(toCp1251("Найдено 2 решений.")), std::string::npos);
    if (c.earlier == -2) {
      EXPECT_EQ(readFile("target"), "mine\r\n");
      ASSERT_EQ(stat("target", &info), 0);
      EXPECT_EQ(info.st_mode & 07777, 0600u);
    }
  }
}

}  // namespace

}  // namespace loadsplit::testing
