// Runs of many loads, beyond what the halves of the search hold: they start
// at once, stay within their memory bound, end cleanly when interrupted, and
// when they do finish, show their progress on a terminal and only there.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "encodings.h"
#include "fixtures.h"
#include "run_binary.h"
#include "temp_dir.h"

namespace {

using LargeRun = TempDirTest;

const std::string kPrompt = toCp866(kPromptUtf8);

std::string repeatedLoads(int count, const std::string& mass) {
  std::string text = std::to_string(count) + "\n";
  for (int i = 0; i < count; ++i) text += mass + "\n";
  return text;
}

// One heavy load and `count` - 1 of a gram: exactly two blocks ({1} and the
// rest), found only after every subset has been covered.
std::string oneHeavyLoad(int count) {
  std::string text = std::to_string(count) + "\n900.000\n";
  for (int i = 1; i < count; ++i) text += "0.001\n";
  return text;
}

// The largest resident size of any child process ended so far, in KiB.
[[maybe_unused]] long largestChildKilobytes() {
  struct rusage usage {};
  getrusage(RUSAGE_CHILDREN, &usage);
  return usage.ru_maxrss;
}

TEST_F(LargeRun, StartsWithinTheMemoryBoundAndEndsWhenInterrupted) {
  const struct {
    const char* name;
    std::string loads;
  } cases[] = {
      {"60 random loads", randomLoads(60, 1)},
      {"100 random loads", randomLoads(100, 2)},
      // An equal division is found at once, so the writing stage starts with
      // its largest tables.
      {"60 equal loads", repeatedLoads(60, "1.000")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(dir() + "/big.txt", c.loads);
    RunOutcome run = runProgramIn(dir(), "big\n", 1500, SIGINT);
    // Windows has no signals: Ctrl+C ends a console program with
    // STATUS_CONTROL_C_EXIT, of which an exit status keeps the low byte.
    const char* platform = std::getenv("LOADSPLIT_PLATFORM");
    const bool windows = platform != nullptr && std::string(platform) == "windows";
    EXPECT_EQ(run.status, windows ? 0x3A : 128 + SIGINT);
    EXPECT_EQ(run.out, kPrompt);
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(fileExists(dir() + "/bigallold.txt"));
#if !defined(__SANITIZE_ADDRESS__)  // the sanitizer's shadow memory counts too
    EXPECT_LT(largestChildKilobytes(), 512 * 1024);
#endif
  }
}

TEST_F(LargeRun, LongRunWithoutATerminalWritesNothingToStandardError) {
  writeFile(dir() + "/big.txt", oneHeavyLoad(50));
  RunOutcome run = runProgramIn(dir(), "big\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find(toCp866("Найдено 2 решений.\nПросмотрено   1125899906842624  "
                                 "сочетаний  из   1125899906842624\n")),
            std::string::npos);
}

struct TerminalRun {
  std::string out;  // standard output (a file)
  std::string err;  // what reached the terminal on standard error
  int status = -1;
};

// Runs the program with standard error on a pseudo-terminal of its own (not
// its controlling terminal, so the key wait still ends at once), in the C
// locale so that the terminal receives the CP866 bytes.
TerminalRun runWithTerminalStandardError(const std::string& folder, const std::string& input) {
  TerminalRun run;
  writeFile(folder + "/stdin", input);
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return run;
  const char* exe = std::getenv("LOADSPLIT_EXE");
  const std::string program = exe && *exe ? exe : LOADSPLIT_BINARY;
  pid_t child = fork();
  if (child == 0) {
    setsid();
    int in = open((folder + "/stdin").c_str(), O_RDONLY);
    int out = open((folder + "/stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || chdir(folder.c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(slave, 2);
    close(master);
    close(slave);
    setenv("LC_ALL", "C", 1);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(slave);
  char buffer[4096];
  for (;;) {  // until the terminal's last user is gone
    ssize_t got = read(master, buffer, sizeof buffer);
    if (got > 0) {
      run.err.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      break;
    }
  }
  close(master);
  int raw = 0;
  if (child > 0 && waitpid(child, &raw, 0) == child && WIFEXITED(raw)) {
    run.status = WEXITSTATUS(raw);
  }
  run.out = readFile(folder + "/stdout");
  return run;
}

TEST_F(LargeRun, LongRunOnATerminalShowsProgressInPlaceAndErasesIt) {
  if (const char* runner = std::getenv("LOADSPLIT_RUNNER"); runner && *runner) {
    GTEST_SKIP() << "the terminal is a POSIX one";
  }
  writeFile(dir() + "/big.txt", oneHeavyLoad(50));
  TerminalRun run = runWithTerminalStandardError(dir(), "big\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find(toCp866("Найдено 2 решений.")), std::string::npos);
  // The line waits for a second of searching; a machine fast enough to
  // finish sooner leaves nothing to check.
  const std::string timeLabel = toCp866("Время выполнения (c) = ");
  const std::size_t timeAt = run.out.find(timeLabel);
  ASSERT_NE(timeAt, std::string::npos);
  const double seconds = std::atof(run.out.c_str() + timeAt + timeLabel.size());
  if (seconds < 1.5) GTEST_SKIP() << "the search took only " << seconds << " s";

  // "\r" and a line, as often as it is refreshed; then "\r", blanks over the
  // widest line, "\r".
  SCOPED_TRACE("standard error: " + run.err);
  ASSERT_GE(run.err.size(), 3u);
  ASSERT_EQ(run.err.front(), '\r');
  ASSERT_EQ(run.err.back(), '\r');
  std::vector<std::string> lines;
  std::size_t at = 1;
  while (at < run.err.size()) {
    std::size_t end = run.err.find('\r', at);
    lines.push_back(run.err.substr(at, end - at));
    at = end + 1;
  }
  ASSERT_GE(lines.size(), 2u);
  const std::string stages[] = {toCp866("Поиск наименьшей разницы масс: "),
                                toCp866("Запись решений: ")};
  std::size_t widest = 0;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    SCOPED_TRACE("line " + std::to_string(i));
    const std::string& line = lines[i];
    EXPECT_TRUE(line.rfind(stages[0], 0) == 0 || line.rfind(stages[1], 0) == 0);
    EXPECT_NE(line.find('%'), std::string::npos);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    widest = std::max(widest, line.size());
  }
  EXPECT_EQ(lines.back(), std::string(widest, ' '));
}

}  // namespace
