// The progress line's pieces that need no clock: its text, the run's share,
// the time left from a pace, and the silent progress.

#include "common/progress.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "encodings.h"

namespace loadsplit {

namespace {

TEST(ProgressText, StageShareElapsedAndTimeLeftCutToTheWidth) {
  const struct {
    const char* name;
    ProgressStage stage;
    double fraction, elapsed;
    int width;
    double left;
    const char* expected;  // UTF-8
  } cases[] = {
      {"searching, no time left", ProgressStage::kLeastDifference, 0.123, 3.9, 0, -1,
       "Поиск наименьшей разницы масс: 12.3%, прошло 3 с"},
      {"counting", ProgressStage::kCounting, 0.5, 1, 80, -1, "Подсчёт решений: 50.0%, прошло 1 с"},
      {"writing, time left in whole seconds", ProgressStage::kWritingSolutions, 0.4567, 12.2, 80,
       17.5, "Запись решений: 45.7%, прошло 12 с, осталось 18 с"},
      {"from 10 s down, in tenths", ProgressStage::kWritingSolutions, 0.5, 12, 80, 9.96,
       "Запись решений: 50.0%, прошло 12 с, осталось 10 с"},
      {"under 10 s, in tenths", ProgressStage::kWritingSolutions, 0.9, 20, 0, 9.94,
       "Запись решений: 90.0%, прошло 20 с, осталось 9.9 с"},
      {"removing", ProgressStage::kRemovingScratch, 0.95, 30, 0, 0.04,
       "Удаление рабочего файла: 95.0%, прошло 30 с, осталось 0.0 с"},
      {"below 0 and NaN as 0", ProgressStage::kCounting, std::nan(""), 0, 0, -1,
       "Подсчёт решений: 0.0%, прошло 0 с"},
      {"above 1 as 1", ProgressStage::kCounting, 1.7, 0, 0, -1,
       "Подсчёт решений: 100.0%, прошло 0 с"},
      {"the last column stays free", ProgressStage::kWritingSolutions, 0.5, 2, 11, 3, "50.0%, ост"},
      {"30 columns: the name and the time elapsed give way", ProgressStage::kWritingSolutions,
       0.457, 12, 30, 17, "Запись: 45.7%, осталось 17 с"},
      {"the name shortened to fit", ProgressStage::kLeastDifference, 0.123, 3, 40, -1,
       "Поиск наименьшей раз: 12.3%, прошло 3 с"},
      {"too narrow for a name: the figures alone", ProgressStage::kCounting, 0.5, 1, 22, -1,
       "50.0%, прошло 1 с"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(progressText(c.stage, c.fraction, c.elapsed, c.width, c.left),
              testing::toCp866(c.expected))
        << c.name;
  }
}

TEST(ProgressShare, RunsThroughTheKnownWorkInOrder) {
  const RunWork unknown{};
  EXPECT_LT(runFraction(unknown, ProgressStage::kWritingSolutions, 0.5), 0);
  const RunWork work{true};
  // The searches come before the work was known.
  EXPECT_LT(runFraction(work, ProgressStage::kCounting, 0.5), 0);
  EXPECT_DOUBLE_EQ(runFraction(work, ProgressStage::kWritingSolutions, 0), 0);
  EXPECT_DOUBLE_EQ(runFraction(work, ProgressStage::kRemovingScratch, 1), 1);
  // Each stage starts where the one before it ended, and grows with it.
  const ProgressStage stages[] = {ProgressStage::kWritingSolutions,
                                  ProgressStage::kRemovingScratch};
  double before = 0;
  for (ProgressStage stage : stages) {
    EXPECT_DOUBLE_EQ(runFraction(work, stage, 0), before);
    // Within rounding: a 32-bit x87 build keeps some of it in wider registers.
    EXPECT_LE(runFraction(work, stage, 0.5), runFraction(work, stage, 1) + 1e-12);
    before = runFraction(work, stage, 1);
  }
  const double writingEnds = runFraction(work, ProgressStage::kWritingSolutions, 1);
  EXPECT_DOUBLE_EQ(writingEnds, 1 / (1 + kRemovalShare));
}

TEST(ProgressTimeLeft, FromTheMeanRateSinceTheWorkWasFirstSeen) {
  const struct {
    const char* name;
    double baseShare, baseSeconds, share, seconds;
    double expected;  // negative: not told
  } cases[] = {
      {"steady: 10 % in 2 s, 60 % to go", 0.3, 1, 0.4, 3, 12},
      {"a burst at the start counts for the whole stretch", 0.2, 0.5, 0.5, 10.5,
       16.666666666666668},
      {"a stall lengthens it", 0.3, 1, 0.4, 6, 30},
      {"done", 0.3, 1, 1, 9, 0},
      {"too little of the work yet", 0.3, 1, 0.305, 9, -1},
      {"too short a stretch yet", 0.3, 1, 0.5, 1.5, -1},
      {"nothing since: not told", 0.3, 1, 0.3, 30, -1},
      {"NaN: not told", 0.3, 1, std::nan(""), 30, -1},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(secondsLeft(c.baseShare, c.baseSeconds, c.share, c.seconds), c.expected)
        << c.name;
  }
}

TEST(ProgressTimeLeft, ToldOnlyWhenTheEstimateOfASecondAgoBearsItOut) {
  const struct {
    const char* name;
    double earlierLeft, earlierSeconds, left, seconds;
    bool expected;
  } cases[] = {
      {"steady: 10 s, then 9 s a second later", 10, 5, 9, 6, true},
      {"within a factor of 1.25", 10, 5, 11.2, 6, true},
      {"beyond it, falling", 100, 5, 40, 6, false},
      {"beyond it, rising: a stall", 10, 5, 14, 6, false},
      {"near the end, tenths apart", 0.6, 5, 0.3, 6, true},
      {"no earlier estimate", -1, 5, 9, 6, false},
      {"none now", 10, 5, -1, 6, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(timeLeftAgrees(c.earlierLeft, c.earlierSeconds, c.left, c.seconds), c.expected)
        << c.name;
  }
}

TEST(ProgressSilent, WritesNothing) {
  // Standard error is a file while it is captured: the run gets the silent line.
  ::testing::internal::CaptureStderr();
  std::unique_ptr<Progress> progress = makeRunProgress();
  const bool silent = dynamic_cast<SilentProgress*>(progress.get()) != nullptr;
  progress->expectWork(std::uint64_t{1} << 30);
  progress->start();
  progress->update(ProgressStage::kWritingSolutions, 0.5);
  progress->finish();
  progress.reset();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(silent);
}

}  // namespace

}  // namespace loadsplit
