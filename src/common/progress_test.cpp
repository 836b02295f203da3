#include "common/progress.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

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
      {"writing, time left rounded", ProgressStage::kWritingSolutions, 0.4567, 12.2, 80, 7.5,
       "Запись решений: 45.7%, прошло 12 с, осталось 8 с"},
      {"recoding", ProgressStage::kWritingResult, 0.9, 20, 0, 0.4,
       "Запись файла результата: 90.0%, прошло 20 с, осталось 0 с"},
      {"removing", ProgressStage::kRemovingScratch, 0.95, 30, 0, 1,
       "Удаление рабочего файла: 95.0%, прошло 30 с, осталось 1 с"},
      {"below 0 and NaN as 0", ProgressStage::kCounting, std::nan(""), 0, 0, -1,
       "Подсчёт решений: 0.0%, прошло 0 с"},
      {"above 1 as 1", ProgressStage::kCounting, 1.7, 0, 0, -1,
       "Подсчёт решений: 100.0%, прошло 0 с"},
      {"the last column stays free", ProgressStage::kWritingSolutions, 0.5, 2, 11, 3, "Запись реш"},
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
  for (bool recoding : {false, true}) {
    SCOPED_TRACE(recoding ? "recoded afterwards" : "result alongside");
    const RunWork work{true, recoding};
    // The searches come before the work was known.
    EXPECT_LT(runFraction(work, ProgressStage::kCounting, 0.5), 0);
    EXPECT_DOUBLE_EQ(runFraction(work, ProgressStage::kWritingSolutions, 0), 0);
    EXPECT_DOUBLE_EQ(runFraction(work, ProgressStage::kRemovingScratch, 1), 1);
    // Each stage starts where the one before it ended, and grows with it.
    const ProgressStage stages[] = {ProgressStage::kWritingSolutions, ProgressStage::kWritingResult,
                                    ProgressStage::kRemovingScratch};
    double before = 0;
    for (ProgressStage stage : stages) {
      EXPECT_DOUBLE_EQ(runFraction(work, stage, 0), before);
      EXPECT_LE(runFraction(work, stage, 0.5), runFraction(work, stage, 1));
      before = runFraction(work, stage, 1);
    }
    const double writingEnds = runFraction(work, ProgressStage::kWritingSolutions, 1);
    EXPECT_DOUBLE_EQ(writingEnds, 1 / (1 + (recoding ? 1 : 0) + kRemovalShare));
  }
}

TEST(ProgressRate, SmoothsTowardTheLatestStep) {
  const struct {
    const char* name;
    double rate, done, seconds;
    double expected;
  } cases[] = {
      {"the first step is the rate", -1, 0.05, 0.25, 0.2},
      {"no time, no change", 0.2, 0.5, 0, 0.2},
      {"a steady rate stays", 0.1, 0.025, 0.25, 0.1},
      {"a stall lowers it a little", 0.1, 0, 0.25, 0.1 * std::exp(-0.25 / 3)},
      {"after a long gap the step counts most", 0.1, 0.3, 30, 0.01 + 0.09 * std::exp(-10.0)},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(smoothRate(c.rate, c.done, c.seconds, 3), c.expected, 1e-12) << c.name;
  }
  // A stall of three seconds at a steady 5 % a second leaves the time left
  // within about double what it was.
  double rate = 0.05;
  for (int tick = 0; tick < 12; ++tick) rate = smoothRate(rate, 0, 0.25, 3);
  EXPECT_GT(rate, 0.05 / 3);
}

}  // namespace

}  // namespace loadsplit
