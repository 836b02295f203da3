// A run seen on a terminal: the progress line is redrawn from a clock while
// no byte moves, and the key wait shows a hint that it erases again, so that
// what stays on the screen is what a run without them leaves.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "encodings.h"
#include "fixtures.h"
#include "program_runs.h"

namespace loadsplit::testing {

namespace {

using OnATerminal = ProgramTest;

bool throughARunner() {
  const char* runner = std::getenv("LOADSPLIT_RUNNER");
  return runner != nullptr && *runner != '\0';
}

// The lines a terminal was shown, each after its "\r".
std::vector<std::string> redrawnLines(const std::string& err) {
  std::vector<std::string> lines;
  for (std::size_t at = err.find('\r'); at != std::string::npos;) {
    const std::size_t end = err.find('\r', at + 1);
    if (end == std::string::npos) break;
    lines.push_back(err.substr(at + 1, end - at - 1));
    at = end;
  }
  return lines;
}

// Whether two lines in a row are of the same stage and share and yet differ:
// the clock alone has moved the line on.
bool clockMovedTheLine(const std::vector<std::string>& lines) {
  const std::string elapsed = toCp866("%, прошло ");
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    const std::string& a = lines[i];
    const std::string& b = lines[i + 1];
    const std::size_t shareEnd = a.find(elapsed);
    if (shareEnd == std::string::npos || a.compare(0, shareEnd, b, 0, shareEnd) != 0) continue;
    if (a != b) return true;
  }
  return false;
}

TEST_F(OnATerminal, KeyWaitShowsAHintAndErasesItWhenTheKeyComes) {
  if (throughARunner()) GTEST_SKIP() << "the terminal is a POSIX one";
  const std::string hint = toCp866("(нажмите любую клавишу)");
  const auto erasure = [](const std::string& shown) {
    return std::string(shown.size(), '\b') + std::string(shown.size(), ' ') +
           std::string(shown.size(), '\b');
  };
  const std::string done = prompt() + summary(2, "16", "16") + savedIn("tallold.txt");
  const std::string failed =
      prompt() + "\n" +
      toCp866("Ошибка: ввод закончился раньше, чем было введено имя файла; ничего не сделано.\n");
  // With standard output on the terminal too, the hint follows the closing
  // line with its blanks, and the line is ended once the wait is over; a
  // line a message has ended is not ended again.
  const struct {
    const char* name;
    std::string input;
    int signal;  // ends the wait instead of the key, when not 0
    bool outputOnTerminal;
    std::string out;  // with outputOnTerminal, what the terminal shows before the hint
    std::string shownHint;
    std::string lineEnd;
  } cases[] = {
      {"after the result", "t\n", 0, false, done, hint, ""},
      {"after a failure", "", 0, false, prompt() + "\n", hint, ""},
      {"ended by a signal", "t\n", SIGTERM, false, done, hint, ""},
      {"after the result, output on the terminal", "t\n", 0, true, done, "  " + hint, "\n"},
      {"after a failure, output on the terminal", "", 0, true, failed, hint, ""},
      {"ended by a signal, output on the terminal", "t\n", SIGTERM, true, done, "  " + hint, "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clearFolder();
    writeFile("t.txt", "4\n1\n2\n3\n4\n");
    RunOptions options;
    options.terminalStandardError = true;
    options.terminalStandardOutput = c.outputOnTerminal;
    options.controllingTerminal = true;
    // The key, or the signal, comes once the wait has shown its hint.
    options.terminalShows = [&](const std::string& received) {
      return received.find(hint) != std::string::npos;
    };
    if (c.signal != 0) {
      options.signal = c.signal;
    } else {
      options.keysOnTerminal = "x";
    }
    options.timeBoundMs = 20000;
    const RunOutcome outcome = run(c.input, options);
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_TRUE(outcome.caught);
    EXPECT_EQ(outcome.status, c.signal != 0 ? 128 + c.signal : c.input.empty() ? 1 : 0);
    const std::string ending = c.shownHint + erasure(c.shownHint) + c.lineEnd;
    if (c.outputOnTerminal) {
      EXPECT_EQ(outcome.out, "");
      EXPECT_EQ(maskAfter(outcome.err, consoleTimeLabel()), c.out + ending);
    } else {
      EXPECT_EQ(maskAfter(outcome.out, consoleTimeLabel()), c.out);
      // Standard output is a file here, so the terminal's line holds nothing
      // before the hint: it starts without its blanks, and is the last thing
      // the terminal got, erased.
      const std::string& err = outcome.err;
      ASSERT_GE(err.size(), ending.size());
      EXPECT_EQ(err.substr(err.size() - ending.size()), ending);
    }
    EXPECT_TRUE(outcome.terminalInLineMode);
  }
}

TEST_F(OnATerminal, ProgressLineIsRedrawnWhileTheSearchWritesNothing) {
  if (throughARunner()) GTEST_SKIP() << "the terminal is a POSIX one";
  // The run is held at the first write of its listing, so no byte moves and
  // the share stands still however fast the search was: the redraws that
  // follow are the clock's alone. The search's stages come first; the held
  // write is the listing's, so the line shows its stage last. The run is
  // interrupted once the clock has moved the line on.
  const std::string loads = equalLoads(22);
  writeFile(dir() + "/big.txt", loads);
  RunOptions options;
  options.terminalStandardError = true;
  options.holdAt = {"outdos", 1};
  options.terminalShows = [](const std::string& received) {
    return clockMovedTheLine(redrawnLines(received));
  };
  options.signal = SIGINT;
  const RunOutcome outcome = run("big\n", options);
  EXPECT_TRUE(outcome.caught);
  EXPECT_EQ(outcome.status, 128 + SIGINT);
  SCOPED_TRACE("standard error: " + outcome.err);
  EXPECT_EQ(readFile(dir() + "/big.txt"), loads);
  const std::vector<std::string> lines = redrawnLines(outcome.err);
  ASSERT_GE(lines.size(), 2u);
  const std::string stages[] = {toCp866("Поиск наименьшей разницы масс: "),
                                toCp866("Подсчёт решений: "), toCp866("Запись решений: ")};
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    SCOPED_TRACE("line " + std::to_string(i));
    EXPECT_TRUE(lines[i].rfind(stages[0], 0) == 0 || lines[i].rfind(stages[1], 0) == 0 ||
                lines[i].rfind(stages[2], 0) == 0);
  }
  EXPECT_TRUE(clockMovedTheLine(lines));
  // The interrupt erased the line last, and nothing was drawn after it.
  EXPECT_EQ(lines.back(), std::string(lines.back().size(), ' '));
  EXPECT_EQ(outcome.err.back(), '\r');
}

TEST_F(OnATerminal, ProgressLineIsErasedWhenTheJobStopsAndDrawnAgainWhenItGoesOn) {
  if (throughARunner()) GTEST_SKIP() << "the terminal is a POSIX one";
  // Held at the listing's first write, the line shows the writing stage;
  // Ctrl+Z stops the job, "fg" brings it back, and an interrupt ends it
  // once it has drawn its line again.
  const std::string writing = toCp866("Запись решений: ");
  const std::string loads = equalLoads(22);
  writeFile(dir() + "/big.txt", loads);
  RunOptions options;
  options.terminalStandardError = true;
  options.holdAt = {"outdos", 1};
  options.terminalShows = [&](const std::string& received) {
    return received.find(writing) != std::string::npos;
  };
  options.stopAndContinue = true;
  options.shownAfterContinue = options.terminalShows;
  options.signal = SIGINT;
  options.timeBoundMs = 60000;
  const RunOutcome outcome = run("big\n", options);
  EXPECT_FALSE(outcome.timedOut);
  EXPECT_TRUE(outcome.caught);
  EXPECT_EQ(outcome.status, 128 + SIGINT);
  SCOPED_TRACE("standard error: " + outcome.err);
  const std::size_t stopped = outcome.err.find(kJobStopped);
  ASSERT_NE(stopped, std::string::npos);
  // Before the job stopped, the line it showed was erased.
  const std::string before = outcome.err.substr(0, stopped);
  const std::vector<std::string> linesBefore = redrawnLines(before);
  ASSERT_GE(linesBefore.size(), 2u);
  EXPECT_EQ(linesBefore.back(), std::string(linesBefore.back().size(), ' '));
  EXPECT_EQ(linesBefore[linesBefore.size() - 2].rfind(writing, 0), 0u);
  EXPECT_EQ(before.back(), '\r');
  // Back in the foreground it was drawn again, then erased by the interrupt.
  const std::string after = outcome.err.substr(stopped + std::string(kJobStopped).size());
  const std::vector<std::string> linesAfter = redrawnLines(after);
  ASSERT_GE(linesAfter.size(), 2u);
  EXPECT_EQ(linesAfter.front().rfind(writing, 0), 0u);
  EXPECT_EQ(linesAfter.back(), std::string(linesAfter.back().size(), ' '));
  EXPECT_EQ(after.back(), '\r');
  EXPECT_EQ(readFile(dir() + "/big.txt"), loads);
}

}  // namespace

}  // namespace loadsplit::testing
