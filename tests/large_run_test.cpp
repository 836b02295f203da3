// Runs of many loads, beyond what the halves of the search hold: they start
// at once, stay within their memory bound, end cleanly when interrupted, and
// when they do finish, show their progress on a terminal and only there.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "encodings.h"
#include "fixtures.h"
#include "program_runs.h"

namespace loadsplit::testing {

namespace {

using LargeRun = ProgramTest;

TEST_F(LargeRun, StartsWithinTheMemoryBoundAndEndsWhenInterrupted) {
  const struct {
    const char* name;
    std::string loads;
  } cases[] = {
      // Sums too wide for any table, and tens of millions of optimal
      // divisions: the whole search and count run within the bound, and then
      // a listing of tens of gigabytes begins.
      {"60 heavy loads", heavyLoads(60)},
      {"100 heavy loads", heavyLoads(100)},
      // Two outer loads, each of whose subsets meets the half in millions of
      // ways: gathered while counting, they would pass the bound.
      {"46 dense heavy loads", denseHeavyLoads(46)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clearFolder();
    writeFile(dir() + "/big.txt", c.loads);
    // Interrupted at the listing's first write, after all of the search;
    // where the disk lacks room for the listing, the run is refused before
    // it and ends by itself, having searched as much.
    RunOptions interrupted;
    interrupted.holdAt = {"outdos", 1};
    interrupted.signal = SIGINT;
    interrupted.timeBoundMs = 240000;  // a search of seconds, under Wine on a busy machine
    RunOutcome outcome = run("big\n", interrupted);
    EXPECT_EQ(outcome.out, prompt());
    if (outcome.caught) {
      // Windows has no signals: Ctrl+C ends a console program with
      // STATUS_CONTROL_C_EXIT, of which an exit status keeps the low byte.
      EXPECT_EQ(outcome.status, programIsForWindows() ? 0x3A : 128 + SIGINT);
      EXPECT_EQ(outcome.err, "");
    } else {
      EXPECT_EQ(outcome.status, 1);
      EXPECT_EQ(outcome.err.rfind(toCp866("Ошибка: решения не поместятся на диске: "), 0), 0u)
          << outcome.err;
    }
    EXPECT_EQ(folderState(), (FolderState{{"big.txt", c.loads}}));
#if !defined(__SANITIZE_ADDRESS__)  // the sanitizer's shadow memory counts too
    // Under Wine the emulator's own memory counts as well.
    EXPECT_LT(outcome.peakKilobytes, (programIsForWindows() ? 512 : 256) * 1024);
#endif
  }
}

TEST_F(LargeRun, LongRunWithoutATerminalWritesNothingToStandardError) {
  writeFile(dir() + "/big.txt", oneHeavyLoad(50));
  RunOutcome outcome = run("big\n");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  EXPECT_NE(outcome.out.find(toCp866("Найдено 2 решений.\nПросмотрено   1125899906842624  "
                                     "сочетаний  из   1125899906842624\n")),
            std::string::npos);
}

TEST_F(LargeRun, LongRunOnATerminalShowsProgressInPlaceAndErasesIt) {
  if (const char* runner = std::getenv("LOADSPLIT_RUNNER"); runner && *runner) {
    GTEST_SKIP() << "the terminal is a POSIX one";
  }
  // The line waits for half a second of the run; however soon the search is
  // done, the run is held at the listing's first write until the terminal
  // shows the line, and then goes on to its end. The listing is long enough
  // (some 90 MB) that its first write comes while its stage is shown.
  writeFile(dir() + "/big.txt", equalLoads(20));
  RunOptions onATerminal;
  onATerminal.terminalStandardError = true;
  onATerminal.holdAt = {"outdos", 1};
  onATerminal.terminalShows = [](const std::string& received) {
    return received.find(toCp866("%, прошло ")) != std::string::npos;
  };
  onATerminal.release = true;
  const RunOutcome terminalRun = run("big\n", onATerminal);
  EXPECT_TRUE(terminalRun.caught);
  EXPECT_EQ(terminalRun.status, 0);
  EXPECT_NE(terminalRun.out.find(toCp866("Найдено 184756 решений.")), std::string::npos);

  // "\r" and a line, as often as it is refreshed; then "\r", blanks over the
  // widest line, "\r".
  SCOPED_TRACE("standard error: " + terminalRun.err);
  ASSERT_GE(terminalRun.err.size(), 3u);
  ASSERT_EQ(terminalRun.err.front(), '\r');
  ASSERT_EQ(terminalRun.err.back(), '\r');
  std::vector<std::string> lines;
  std::size_t at = 1;
  while (at < terminalRun.err.size()) {
    std::size_t end = terminalRun.err.find('\r', at);
    lines.push_back(terminalRun.err.substr(at, end - at));
    at = end + 1;
  }
  ASSERT_GE(lines.size(), 2u);
  const std::string stages[] = {toCp866("Поиск наименьшей разницы масс: "),
                                toCp866("Подсчёт решений: "), toCp866("Запись решений: "),
                                toCp866("Удаление рабочего файла: ")};
  // Between two stages the line may be erased and drawn anew; every erasure
  // covers the widest line since the one before it.
  std::size_t widest = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE("line " + std::to_string(i));
    const std::string& line = lines[i];
    if (line.empty()) continue;  // an erasure's "\r" and the next line's
    if (line.find_first_not_of(' ') == std::string::npos) {
      EXPECT_EQ(line.size(), widest);
      widest = 0;
      continue;
    }
    EXPECT_LT(i + 1, lines.size());
    EXPECT_TRUE(line.rfind(stages[0], 0) == 0 || line.rfind(stages[1], 0) == 0 ||
                line.rfind(stages[2], 0) == 0 || line.rfind(stages[3], 0) == 0);
    EXPECT_NE(line.find('%'), std::string::npos);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    widest = std::max(widest, line.size());
  }
  EXPECT_EQ(widest, 0u);  // erased at the end
  EXPECT_NE(lines.back(), "");
}

TEST_F(LargeRun, InterruptedRunOnATerminalErasesItsProgressLine) {
  if (const char* runner = std::getenv("LOADSPLIT_RUNNER"); runner && *runner) {
    GTEST_SKIP() << "the terminal is a POSIX one";
  }
  // Held at the listing's first write until the line shows (after half a
  // second of the run), then interrupted.
  writeFile(dir() + "/big.txt", equalLoads(22));
  RunOptions options;
  options.terminalStandardError = true;
  options.holdAt = {"outdos", 1};
  options.terminalShows = [](const std::string& received) {
    return received.find(toCp866("%, прошло ")) != std::string::npos;
  };
  options.signal = SIGINT;
  const RunOutcome outcome = run("big\n", options);
  EXPECT_TRUE(outcome.caught);
  EXPECT_EQ(outcome.status, 128 + SIGINT);
  SCOPED_TRACE("standard error: " + outcome.err);
  // The last thing the terminal got: "\r", blanks over the line, "\r".
  ASSERT_GE(outcome.err.size(), 3u);
  ASSERT_EQ(outcome.err.back(), '\r');
  const std::size_t lastLine = outcome.err.rfind('\r', outcome.err.size() - 2);
  ASSERT_NE(lastLine, std::string::npos);
  const std::string blanks = outcome.err.substr(lastLine + 1, outcome.err.size() - lastLine - 2);
  EXPECT_FALSE(blanks.empty());
  EXPECT_EQ(blanks, std::string(blanks.size(), ' '));
  // Before them, the line of the stage the run was in when interrupted: the
  // listing's, at whose first write the run was held, or a search's, when
  // the redraw came before the stage changed.
  ASSERT_GT(lastLine, 0u);
  const std::size_t shownAt = outcome.err.rfind('\r', lastLine - 1);
  ASSERT_NE(shownAt, std::string::npos);
  const std::string shown = outcome.err.substr(shownAt + 1, lastLine - shownAt - 1);
  EXPECT_TRUE(shown.rfind(toCp866("Поиск наименьшей разницы масс: "), 0) == 0 ||
              shown.rfind(toCp866("Подсчёт решений: "), 0) == 0 ||
              shown.rfind(toCp866("Запись решений: "), 0) == 0);
  EXPECT_NE(shown.find('%'), std::string::npos);
  EXPECT_GE(blanks.size(), shown.size());
  EXPECT_EQ(folderState(), (FolderState{{"big.txt", equalLoads(22)}}));
}

}  // namespace

}  // namespace loadsplit::testing
