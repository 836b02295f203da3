// The harness itself, driving the shell instead of the program: what every
// end-to-end test relies on it for, that streams arrive whole, that no run
// outlasts its bound, that signals and the terminal reach the program; and
// the held program, which waits at its write until it is released.

#include "run_program.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "temp_dir.h"

namespace loadsplit::testing {

namespace {

// Each test hands a script to `/bin/sh` on standard input through `runProgram` and compares the
// returned `RunOutcome` with what the script must have produced. The shell starts in `dir()`, so
// files a script makes can be checked there or watched for as a signal's trigger. With a runner
// set, `runProgram` would put it before the shell on the command line, so `SetUp` skips the test.
class Harness : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    if (const char* runner = std::getenv("LOADSPLIT_RUNNER"); runner && *runner) {
      GTEST_SKIP() << "the shell cannot be started through " << runner;
    }
  }

  // Runs `script` with the shell in dir().
  RunOutcome shell(const std::string& script, RunOptions options = {}) {
    // `options` is a copy, so a caller can change its own and use it for another run.
    options.program = "/bin/sh";
    return runProgram(dir(), script, options);
  }
};

TEST_F(Harness, CapturesBothStreamsExactlyWithTheStatusInTheFolder) {
  RunOutcome outcome =
      shell("printf 'a\\0b\\r\\n'; pwd >&2; printf '\\377' >&2; touch made; exit 3\n");
  EXPECT_EQ(outcome.status, 3);
  // The explicit length keeps the NUL: a, NUL, b, CR and LF make five bytes, where a plain literal
  // would end after the "a".
  EXPECT_EQ(outcome.out, std::string("a\0b\r\n", 5));
  EXPECT_EQ(outcome.err, dir() + "\n\xFF");
  EXPECT_FALSE(outcome.timedOut);
  EXPECT_TRUE(fileExists("made"));
}

TEST_F(Harness, RunThatOutlastsItsBoundIsKilledAndSaysSo) {
  const struct {
    const char* name;
    const char* script;
  } cases[] = {
      {"a busy shell", "while :; do :; done\n"},
      {"a shell waiting for a child", "sleep 30\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunOptions options;
    options.timeBoundMs = 300;
    RunOutcome outcome = shell(c.script, options);
    EXPECT_TRUE(outcome.timedOut);
    EXPECT_EQ(outcome.status, 128 + SIGKILL);
    EXPECT_GE(outcome.seconds, 0.3);
    // Well below the 30 seconds of the sleep, so a run that waited for the script's own end would
    // fail here.
    EXPECT_LT(outcome.seconds, 10.0);
  }
}

TEST_F(Harness, UnboundedRunStillGetsTheDefaultBound) {
  RunOptions options;
  options.timeBoundMs = 0;
  RunOutcome outcome = shell("exit 0\n", options);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_FALSE(outcome.timedOut);
}

TEST_F(Harness, SignalReachesTheProgramEvenWhenWeIgnoreIt) {
  // The program must meet the signal's default action, whatever the test
  // runner's own disposition of it.
  auto previous = std::signal(SIGTERM, SIG_IGN);
  RunOptions options;
  options.signalAfterMs = 200;
  options.signal = SIGTERM;
  // An ignored signal stays ignored across fork and exec; were it not reset in the child, the loop
  // would run into this bound and end with `SIGKILL` instead.
  options.timeBoundMs = 5000;
  RunOutcome outcome = shell("while :; do :; done\n", options);
  std::signal(SIGTERM, previous);
  EXPECT_EQ(outcome.status, 128 + SIGTERM);
  EXPECT_FALSE(outcome.timedOut);
}

TEST_F(Harness, TerminalAndEnvironmentReachTheProgram) {
  const char* script =
      "printf '%s|%s|' \"$LC_ALL\" \"$EXTRA\" >&2; "
      "if [ -t 2 ]; then printf 'terminal\\n' >&2; else printf 'file\\n' >&2; fi; "
      "if [ -t 1 ]; then echo out-terminal; else echo out-file; fi\n";
  RunOptions options;
  options.environment = {{"EXTRA", "x y"}, {"LC_ALL", "ru_RU.UTF-8"}};
  RunOutcome plain = shell(script, options);
  EXPECT_EQ(plain.err, "ru_RU.UTF-8|x y|file\n");
  EXPECT_EQ(plain.out, "out-file\n");

  // The line end arrives as it was written: the terminal does no output processing.
  options.environment = {{"EXTRA", "z"}};
  options.terminalStandardError = true;
  RunOutcome terminal = shell(script, options);
  EXPECT_EQ(terminal.status, 0);
  EXPECT_EQ(terminal.err, "C.CP866|z|terminal\n");
  EXPECT_EQ(terminal.out, "out-file\n");
}

TEST_F(Harness, TerminalTextCatchesTheRun) {
  RunOptions options;
  options.terminalStandardError = true;
  options.terminalShows = [](const std::string& received) {
    return received.find("ready") != std::string::npos;
  };
  options.signal = SIGTERM;
  RunOutcome outcome =
      shell("printf 'not yet ' >&2; sleep 1; printf 'ready' >&2; exec sleep 30\n", options);
  EXPECT_TRUE(outcome.caught);
  EXPECT_EQ(outcome.status, 128 + SIGTERM);
  EXPECT_EQ(outcome.err, "not yet ready");
  EXPECT_GE(outcome.seconds, 0.9);
  EXPECT_LT(outcome.seconds, 10.0);
}

// The held program, with loads whose listing is one write: held there, the
// run has made its scratch file and put no result in place; released, it
// ends as a run that was never held.
TEST_F(Harness, HeldRunWaitsAtItsWriteUntilReleased) {
  writeFile("t.txt", "2\n1\n1\n");
  RunOptions options;
  options.holdAt = {"outdos", 1};
  bool scratchMade = false, resultMade = true;
  options.whenCaught = [&] {
    scratchMade = fileExists("outdos");
    resultMade = fileExists("tallold.txt");
  };
  options.release = true;
  options.timeBoundMs = 20000;
  RunOutcome outcome = runProgram(dir(), "t\n", options);
  EXPECT_TRUE(outcome.held);
  EXPECT_TRUE(outcome.caught);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_TRUE(scratchMade);
  EXPECT_FALSE(resultMade);
  EXPECT_TRUE(fileExists("tallold.txt"));
  EXPECT_FALSE(fileExists("outdos"));

  // A write that never comes holds nothing, and the run passes through.
  std::filesystem::remove("tallold.txt");
  options.holdAt = {"nothing-of-the-run", 1};
  options.whenCaught = nullptr;
  outcome = runProgram(dir(), "t\n", options);
  EXPECT_FALSE(outcome.held);
  EXPECT_FALSE(outcome.caught);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_TRUE(fileExists("tallold.txt"));
}

TEST_F(Harness, StandardOutputCanFailAsAUsersWould) {
  const struct {
    const char* name;
    const char* output;
    int status;
  } cases[] = {
      {"a pipe nobody reads", kClosedPipe, 128 + SIGPIPE},
      {"a full device", "/dev/full", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunOptions options;
    options.output = c.output;
    RunOutcome outcome = shell("echo lost || exit 1\n", options);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.out, "");
  }
}

}  // namespace

}  // namespace loadsplit::testing
