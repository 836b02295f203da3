// The terminal line, driven by a clock the test moves and drawn on a screen
// the test reads: when it shows, how it redraws and erases itself, and the
// time left its model tells.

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

class TerminalLine : public ::testing::Test {
 protected:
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
  // The share stays put; only the seconds elapsed move on.
  const std::string at0 = redrawn("Поиск наименьшей разницы масс: 12.5%, прошло 0 с");
  const std::string at1 = redrawn("Поиск наименьшей разницы масс: 12.5%, прошло 1 с");
  const std::string at2 = redrawn("Поиск наименьшей разницы масс: 12.5%, прошло 2 с");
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
      {"lasting 250 ms: drawn, then erased",
       250,
       {redrawn("Запись решений: 50.0%, прошло 1 с"), erased(33)}},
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
            (std::vector<std::string>{redrawn("Поиск наименьшей разницы масс: 12.3%, прошло 0 с"),
                                      redrawn("Подсчёт решений: 50.0%, прошло 0 с", 14)}));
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
  EXPECT_EQ(screen.takeWrites(),
            std::vector<std::string>{redrawn("Подсчёт решений: 50.0%, прошло 0 с")});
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
       redrawn("Поиск наименьшей разницы масс: 12.3%, прошло 0 с")},
      {"a shorter one, blanks over the rest", ProgressStage::kCounting, 0.5, 80,
       redrawn("Подсчёт решений: 50.0%, прошло 0 с", 14)},
      {"40 columns: blanks up to the 39th", ProgressStage::kCounting, 0.5, 40,
       redrawn("Подсчёт решений: 50.0%, прошло 1 с", 5)},
      {"20 columns: the figures alone, blanks up to the 19th", ProgressStage::kCounting, 0.5, 20,
       redrawn("50.0%, прошло 1 с", 2)},
      {"width not known: whole, blanks over the longest", ProgressStage::kCounting, 0.5, 0,
       redrawn("Подсчёт решений: 50.0%, прошло 1 с", 14)},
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

TEST_F(TerminalLine, TimeLeftOnceKnownWorkHasGoneOnLongEnough) {
  struct Redraw {
    double ms, fraction;
    const char* expected;
  };
  const struct {
    const char* name;
    std::uint64_t listingBytes;
    std::vector<Redraw> redraws;
  } cases[] = {
      {"a listing of 1 GB: the run's share, the time left once borne out a second later",
       std::uint64_t{1} << 30,
       {{500, 0, "Запись решений: 0.0%, прошло 0 с"},
        {1000, 0.14, "Запись решений: 10.0%, прошло 1 с"},
        {1500, 0.28, "Запись решений: 20.0%, прошло 1 с"},
        {2000, 0.42, "Запись решений: 30.0%, прошло 2 с"},
        {2500, 0.56, "Запись решений: 40.0%, прошло 2 с, осталось 3.0 с"}}},
      {"a listing under 16 MB: the stage's own share, never a time left",
       std::uint64_t{1} << 20,
       {{500, 0, "Запись решений: 0.0%, прошло 0 с"},
        {1000, 0.14, "Запись решений: 14.0%, прошло 1 с"},
        {1500, 0.28, "Запись решений: 28.0%, прошло 1 с"},
        {2000, 0.42, "Запись решений: 42.0%, прошло 2 с"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestClock runClock;
    TestScreen runScreen;
    TerminalProgress run(runClock, runScreen);
    run.expectWork(c.listingBytes);
    run.start();
    for (const Redraw& r : c.redraws) {
      run.update(ProgressStage::kWritingSolutions, r.fraction);
      runClock.moveTo(r.ms);
      EXPECT_EQ(runScreen.takeWrites(), std::vector<std::string>{redrawn(r.expected)}) << r.ms;
    }
  }
}

TEST(TerminalLineModel, TimeLeftFollowsTheRecentPaceAndIsHiddenWhileItChanges) {
  // A writing that walks for 4 s with next to no bytes, then writes at a
  // steady 5 % of its share a second for 10 s more, then stalls at the end.
  // The run's share is the writing's over 1.4 (the removal after it).
  TestClock clock;
  TestScreen screen;
  TerminalProgress line(clock, screen);
  line.expectWork(std::uint64_t{1} << 30);
  line.start();
  const auto writingAt = [](double ms) {
    if (ms < 4000) return 0.0005 * ms / 1000;
    return std::min(0.002 + 0.1 * (ms - 4000) / 1000, 1.0);
  };
  std::vector<std::pair<double, std::string>> told;  // the redraws that tell a time left
  for (double ms = 500; ms <= 16000; ms += 250) {
    line.update(ProgressStage::kWritingSolutions, writingAt(ms));
    clock.moveTo(ms);
    for (const std::string& write : screen.takeWrites()) {
      const std::size_t at = write.find(testing::toCp866("осталось "));
      if (at != std::string::npos) told.emplace_back(ms, write.substr(at));
    }
  }
  // Nothing until the last 4 s hold the new pace alone: from then on the
  // share left (the removal's 0.4 of the writing included) at 0.1 / 1.4 of
  // the run a second.
  ASSERT_FALSE(told.empty());
  const std::pair<double, std::string> expected[] = {
      {8500, testing::toCp866("осталось 9.5 с")},
      {10000, testing::toCp866("осталось 8.0 с")},
  };
  EXPECT_EQ(told.front(), expected[0]);
  bool found = false;
  for (const auto& t : told) found = found || t == expected[1];
  EXPECT_TRUE(found);
  // Stalled at the end of the writing, with the removal still to come: the
  // estimate grows, and is no longer told.
  EXPECT_EQ(told.back().first, 14250);
}

// The seconds a redraw tells as left, or -1 when it tells none.
double toldSecondsLeft(const std::string& write) {
  const std::string mark = testing::toCp866("осталось ");
  const std::size_t at = write.find(mark);
  if (at == std::string::npos) return -1;
  return std::stod(write.substr(at + mark.size()));
}

TEST(TerminalLineModel, TimeLeftFromTheWalksStepsAndTheBytesWithinAFactorOf1_5) {
  constexpr double kBytes = 1e9;
  struct Work {
    double steps, bytes;
  };
  const struct {
    const char* name;
    double stepsExpected;
    double endMs;      // when the writing ends
    double removalMs;  // the removal the line is to foresee after it
    Work (*at)(double ms);
  } cases[] = {
      {"steady: bytes alone, 20 s", 0, 20000, 8000,
       [](double ms) {
         return Work{0, kBytes * std::min(ms, 20000.0) / 20000};
       }},
      {"the first 2 s and the last 5 s walk and write nothing", 1000, 20000, 0,
       [](double ms) {
         const double t = std::min(ms, 20000.0);
         return Work{1000 * t / 20000, kBytes * std::clamp((t - 2000) / 13000, 0.0, 1.0)};
       }},
      {"the disk stalls for 2 s in the middle", 0, 22000, 8000,
       [](double ms) {
         const double t = ms < 8000 ? ms : ms < 10000 ? 8000 : std::min(ms - 2000, 20000.0);
         return Work{0, kBytes * t / 20000};
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestClock runClock;
    TestScreen runScreen;
    TerminalProgress run(runClock, runScreen);
    run.expectWork(static_cast<std::uint64_t>(kBytes));
    run.start();
    const double runMs = c.endMs + c.removalMs;
    for (const double checkAt : {runMs / 5, runMs / 2}) {
      double told = -1, atMs = 0;
      for (double ms = 250; ms <= c.endMs; ms += 250) {
        const Work work = c.at(ms);
        run.updateWriting(static_cast<std::uint64_t>(work.steps),
                          static_cast<std::uint64_t>(c.stepsExpected),
                          static_cast<std::uint64_t>(work.bytes));
        if (ms > 250 * std::ceil(checkAt / 250) || ms <= runClock.now()) continue;
        runClock.moveTo(ms);
        for (const std::string& write : runScreen.takeWrites()) {
          told = toldSecondsLeft(write);
          atMs = ms;
        }
      }
      const double really = (runMs - atMs) / 1000;
      ASSERT_GE(told, 0) << "nothing told by " << checkAt << " ms";
      EXPECT_LE(told, really * 1.5) << atMs << " ms";
      EXPECT_GE(told * 1.5, really) << atMs << " ms";
    }
  }
}

TEST_F(TerminalLine, RemovalIsEstimatedFromTheWritingsRateAndNeverShownOver) {
  line.expectWork(std::uint64_t{1} << 30);
  line.start();
  line.update(ProgressStage::kWritingSolutions, 0);
  clock.moveTo(500);
  line.update(ProgressStage::kWritingSolutions, 0.7);
  clock.moveTo(1500);  // half the run in a second
  line.finish();
  ASSERT_EQ(screen.takeWrites().size(), 3u);
  line.start();
  line.update(ProgressStage::kRemovingScratch, 0);
  // A quarter second from its start at half the run a second: 0.125 of the
  // run, of the removal's 0.4 / 1.4.
  clock.moveTo(1750);
  EXPECT_EQ(screen.takeWrites(),
            std::vector<std::string>{redrawn("Удаление рабочего файла: 83.9%, прошло 1 с")});
  clock.moveTo(2500);
  EXPECT_EQ(screen.takeWrites(),
            std::vector<std::string>{redrawn("Удаление рабочего файла: 99.7%, прошло 2 с")});
}

}  // namespace

}  // namespace loadsplit
