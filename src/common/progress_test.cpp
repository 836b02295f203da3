// The progress line's pieces that need no clock: its text and the silent progress.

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

TEST(ProgressSilent, WritesNothing) {
  // Standard error is a file while it is captured: the run gets the silent line.
  ::testing::internal::CaptureStderr();
  std::unique_ptr<Progress> progress = makeRunProgress();
  const bool silent = dynamic_cast<SilentProgress*>(progress.get()) != nullptr;
  progress->expectListing(std::uint64_t{1} << 30);
  progress->listingOnDisk(std::uint64_t{1} << 29);
  progress->start();
  progress->update(ProgressStage::kWritingSolutions, 0.5);
  progress->finish();
  progress.reset();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(silent);
}

}  // namespace

}  // namespace loadsplit
