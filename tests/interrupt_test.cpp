// Runs caught while they work, end to end, by a write held for the test:
// interrupted and killed runs, signals close together, a second run beside
// the first, standard streams that fail or start closed, and the closing
// key wait. Each test checks the exit status and every file left behind.

#include "fault_fixtures.h"

namespace loadsplit::testing {

namespace {

TEST_F(PosixFault, LoadsFileIsNeverRewrittenByAKilledRun) {
  checkLoadsFileSurvives({{"a killed run", equalLoads(22), "", true, 128 + SIGTERM}});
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

}  // namespace

}  // namespace loadsplit::testing
