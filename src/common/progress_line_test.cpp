// The terminal line, driven by a clock the test moves and drawn on a screen
// the test reads: when it shows, how it redraws and erases itself.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/progress.h"
#include "encodings.h"
#include "progress_doubles.h"

namespace loadsplit {

namespace {

using testing::erased;
using testing::redrawn;
using testing::TestClock;
using testing::TestScreen;

// A run that writes no listing: its count is its last stage.
class TerminalLine : public ::testing::Test {
 protected:
  TerminalLine() { line.expectListing(0); }
  TestClock clock;
  TestScreen screen;
  TerminalProgress line{clock, screen};
};

TEST_F(TerminalLine, NothingIsShownForTheFirstHalfSecond) {
  line.start();
  line.update(ProgressStage::kCounting, 0.5);
  for (double ms = 0; ms < 500; ms += 50) {
    clock.moveTo(ms);
    EXPECT_TRUE(screen.takeWrites().empty()) << ms << " ms";
  }
  clock.moveTo(500);
  EXPECT_EQ(screen.takeWrites(),
            std::vector<std::string>{redrawn("Подсчёт решений: 50.0%, прошло 0 с")});
  // A run over within its first half second leaves no byte behind.
  TestClock quickClock;
  TestScreen quickScreen;
  TerminalProgress quick(quickClock, quickScreen);
  quick.start();
  quick.update(ProgressStage::kCounting, 0.5);
  quickClock.moveTo(450);
  quick.finish();
  EXPECT_TRUE(quickScreen.takeWrites().empty());
}

TEST_F(TerminalLine, RedrawnFourTimesASecondTheClockAloneMovingIt) {
  line.start();
  line.update(ProgressStage::kLeastDifference, 0.125);
  std::vector<std::pair<double, std::string>> seen;
  for (double ms = 0; ms <= 2000; ms += 50) {
    clock.moveTo(ms);
    for (std::string& write : screen.takeWrites()) seen.emplace_back(ms, std::move(write));
  }
  // The share stays put (the stage's 1/8, the unknown stages after it taken
  // to cost as much as the run so far: 1/9); only the seconds elapsed move on.
  const std::string at0 = redrawn("Поиск наименьшей разницы масс: 11.1%, прошло 0 с");
  const std::string at1 = redrawn("Поиск наименьшей разницы масс: 11.1%, прошло 1 с");
  const std::string at2 = redrawn("Поиск наименьшей разницы масс: 11.1%, прошло 2 с");
  const std::vector<std::pair<double, std::string>> expected = {
      {500, at0}, {750, at0}, {1000, at1}, {1250, at1}, {1500, at1}, {1750, at1}, {2000, at2}};
  EXPECT_EQ(seen, expected);
}

TEST_F(TerminalLine, AStageOverAtOnceIsNotFlashed) {
  // The run's first half second is long past: a stage that starts now is
  // still kept quiet for a fifth of a second.
  line.start();
  line.update(ProgressStage::kCounting, 1);
  clock.moveTo(1000);
  ASSERT_EQ(screen.takeWrites().size(), 1u);
  line.finish();
  ASSERT_EQ(screen.takeWrites(), std::vector<std::string>{erased(35)});
  const struct {
    const char* name;
    double lastsMs;
    std::vector<std::string> expected;
  } cases[] = {
      {"over in 150 ms: never drawn", 150, {}},
      {"lasting 250 ms: drawn, then erased, the run's share kept",
       250,
       {redrawn("Запись решений: 100.0%, прошло 1 с"), erased(34)}},
  };
  double startMs = 1000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    line.start();
    line.update(ProgressStage::kWritingSolutions, 0.5);
    clock.moveTo(startMs + 100);
    clock.moveTo(startMs + c.lastsMs);
    line.finish();
    EXPECT_EQ(screen.takeWrites(), c.expected);
    startMs += c.lastsMs;
  }
}

TEST_F(TerminalLine, FinishErasesTheLineAndNothingIsDrawnAfter) {
  line.start();
  line.update(ProgressStage::kLeastDifference, 0.123);
  clock.moveTo(500);
  line.update(ProgressStage::kCounting, 0.5);
  clock.moveTo(750);
  EXPECT_EQ(screen.takeWrites(),
            (std::vector<std::string>{redrawn("Поиск наименьшей разницы масс: 11.0%, прошло 0 с"),
                                      redrawn("Подсчёт решений: 11.0%, прошло 0 с", 14)}));
  line.finish();
  // Blanks over the longest line shown, the cursor back where it began.
  EXPECT_EQ(screen.takeWrites(), std::vector<std::string>{"\r" + std::string(48, ' ') + "\r"});
  EXPECT_FALSE(clock.threadWaits());
  line.update(ProgressStage::kCounting, 0.75);
  clock.moveWithoutThread(5000);
  EXPECT_TRUE(screen.takeWrites().empty());
  // A second finish has nothing left to erase.
  line.finish();
  EXPECT_TRUE(screen.takeWrites().empty());
}

TEST_F(TerminalLine, UpdatesWhileNotStartedAreIgnored) {
  line.update(ProgressStage::kCounting, 0.75);
  line.start();
  clock.moveTo(500);
  EXPECT_EQ(screen.takeWrites(),
            std::vector<std::string>{redrawn("Поиск наименьшей разницы масс: 0.0%, прошло 0 с")});
  line.update(ProgressStage::kCounting, 0.5);
  line.finish();
  line.update(ProgressStage::kCounting, 0.75);
  screen.takeWrites();
  line.start();
  clock.moveTo(750);
  // Half the count in its 250 ms, of the run's 750 ms: 75 %, where 0.75 would give 90 %.
  EXPECT_EQ(screen.takeWrites(),
            std::vector<std::string>{redrawn("Подсчёт решений: 75.0%, прошло 0 с")});
}

TEST_F(TerminalLine, AnInterruptIsHandedTheBlanksOfWhatIsShown) {
  line.start();
  line.update(ProgressStage::kLeastDifference, 0.123);
  clock.moveTo(500);
  EXPECT_EQ(screen.erasure(), erased(48));
  line.update(ProgressStage::kCounting, 0.5);
  clock.moveTo(750);
  EXPECT_EQ(screen.erasure(), erased(48));  // the longer line's blanks still
  line.finish();
  EXPECT_EQ(screen.erasure(), "");
}

TEST_F(TerminalLine, OnceAnInterruptHasClosedTheLineNothingDrawsIt) {
  line.start();
  line.update(ProgressStage::kCounting, 0.5);
  clock.moveTo(500);
  ASSERT_EQ(screen.takeWrites().size(), 1u);
  screen.close();
  clock.moveTo(750);
  clock.moveTo(1000);
  line.finish();
  EXPECT_TRUE(screen.takeWrites().empty());
}

TEST_F(TerminalLine, NothingIsDrawnWhileTheJobIsInTheBackground) {
  line.start();
  line.update(ProgressStage::kCounting, 0.5);
  clock.moveTo(500);
  ASSERT_EQ(screen.takeWrites(),
            std::vector<std::string>{redrawn("Подсчёт решений: 50.0%, прошло 0 с")});
  // Stopped and continued with "bg": the line was erased as it stopped.
  screen.moveToForeground(false);
  for (double ms = 750; ms <= 3000; ms += 250) {
    clock.moveTo(ms);
    EXPECT_TRUE(screen.takeWrites().empty()) << ms << " ms";
  }
  // An interrupt then has nothing of the line to erase over the shell's.
  EXPECT_EQ(screen.erasure(), "");
  // "fg": drawn again at the next redraw, the run's time gone on meanwhile.
  screen.moveToForeground(true);
  clock.moveTo(3250);
  EXPECT_EQ(screen.takeWrites(),
            std::vector<std::string>{redrawn("Подсчёт решений: 50.0%, прошло 3 с")});
  EXPECT_EQ(screen.erasure(), erased(34));
  // Finished in the background: the line it no longer shows is not erased.
  screen.moveToForeground(false);
  line.finish();
  EXPECT_TRUE(screen.takeWrites().empty());
  EXPECT_EQ(screen.erasure(), "");
}

TEST_F(TerminalLine, ANarrowerTerminalCutsTheLineAndBlanksNeverPassItsLastColumn) {
  const struct {
    const char* name;
    ProgressStage stage;
    double fraction;
    int width;
    std::string expected;
  } redraws[] = {
      {"the first line, whole", ProgressStage::kLeastDifference, 0.123, 80,
       redrawn("Поиск наименьшей разницы масс: 11.0%, прошло 0 с")},
      {"a shorter one, blanks over the rest", ProgressStage::kCounting, 0.5, 80,
       redrawn("Подсчёт решений: 11.0%, прошло 0 с", 14)},
      {"40 columns: blanks up to the 39th", ProgressStage::kCounting, 0.5, 40,
       redrawn("Подсчёт решений: 80.0%, прошло 1 с", 5)},
      {"20 columns: the figures alone, blanks up to the 19th", ProgressStage::kCounting, 0.5, 20,
       redrawn("80.0%, прошло 1 с", 2)},
      {"width not known: whole, blanks over the longest", ProgressStage::kCounting, 0.5, 0,
       redrawn("Подсчёт решений: 80.0%, прошло 1 с", 14)},
  };
  line.start();
  double ms = 500;
  for (const auto& r : redraws) {
    SCOPED_TRACE(r.name);
    line.update(r.stage, r.fraction);
    screen.resize(r.width);
    clock.moveTo(ms);
    EXPECT_EQ(screen.takeWrites(), std::vector<std::string>{r.expected});
    ms += 250;
  }
}

}  // namespace

}  // namespace loadsplit
