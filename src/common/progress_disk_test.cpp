// The terminal line through whole runs on a clock the test moves: the
// searches, the listing's bytes as the disk takes them, and the removal, on a
// fast disk, a slow one, one that stalls and a slow processor; what the line
// shows at chosen redraws, the time left it tells, and its share.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/progress.h"
#include "encodings.h"
#include "progress_doubles.h"

namespace loadsplit {

namespace {

using testing::redrawn;
using testing::TestClock;
using testing::TestScreen;

constexpr double kMiB = 1 << 20;
constexpr std::uint64_t kListing = std::uint64_t{1800} << 20;

// Where a run is at a time: its stage and the stage's share, or for the
// writing, the listing's bytes on the disk.
struct Reading {
  ProgressStage stage;
  double fraction;
  double onDisk;
};

// The searches of the disk runs: 0.2 s each.
Reading quickSearch(double ms) {
  if (ms < 200) return {ProgressStage::kLeastDifference, ms / 200, 0};
  return {ProgressStage::kCounting, (ms - 200) / 200, 0};
}

struct Redraw {
  double ms;
  std::string text;
};

struct DiskRun {
  const char* name;
  double endMs;  // when the removal ends
  Reading (*at)(double ms);
  std::vector<std::pair<double, const char*>> texts;  // chosen redraws, whole
  bool meetsGoal;  // every time left from a fifth on within 1.5 times, half of them told
  std::vector<std::pair<double, bool>> told;  // whether a time left is told then
};

const std::vector<DiskRun>& runs() {
  static const std::vector<DiskRun> table = {
      {"a fast disk: 600 MB/s, 3 s of writing",
       3600,
       [](double ms) -> Reading {
         if (ms < 400) return quickSearch(ms);
         if (ms < 3400) return {ProgressStage::kWritingSolutions, 0, (ms - 400) * 0.6 * kMiB};
         return {ProgressStage::kRemovingScratch, 0, 0};
       },
       {{500, "Запись решений: 3.3%, прошло 0 с"},
        {1500, "Запись решений: 41.9%, прошло 1 с, осталось 2.1 с"},
        {3500, "Удаление рабочего файла: 90.8%, прошло 3 с"}},
       true,
       // The removal past its estimate: no time left, the share held.
       {{1250, false}, {1500, true}, {3250, true}, {3500, false}}},
      {"a slow disk: 100 MB/s, told 8 MB at a time",
       18600,
       [](double ms) -> Reading {
         if (ms < 400) return quickSearch(ms);
         const double onDisk = 8 * kMiB * std::floor((ms - 400) * 0.1 / 8);
         if (onDisk < static_cast<double>(kListing))
           return {ProgressStage::kWritingSolutions, 0, onDisk};
         return {ProgressStage::kRemovingScratch, 0, 0};
       },
       {{2000, "Запись решений: 10.9%, прошло 2 с, осталось 16 с"},
        {10000, "Запись решений: 53.8%, прошло 10 с, осталось 8.6 с"}},
       true,
       {{1000, false}, {1500, true}}},
      {"a disk that stalls for 5 s in the middle of the writing",
       11600,
       [](double ms) -> Reading {
         if (ms < 400) return quickSearch(ms);
         if (ms >= 11400) return {ProgressStage::kRemovingScratch, 0, 0};
         const double active = std::min(ms, 3400.0) - 400 + std::max(0.0, ms - 8400);
         return {ProgressStage::kWritingSolutions, 0, active * 0.3 * kMiB};
       },
       {{3000, "Запись решений: 45.6%, прошло 3 с, осталось 3.6 с"},
        {6000, "Запись решений: 51.6%, прошло 6 с"}},
       false,
       // Hidden as the stall begins, and until the pace after it fills the window.
       {{3250, true}, {4250, false}, {8000, false}, {10500, false}, {11250, true}}},
      {"a slow processor: 8 s of searches, the bytes in bursts at 150 MB/s",
       20200,
       [](double ms) -> Reading {
         if (ms < 2000) return {ProgressStage::kLeastDifference, ms / 2000, 0};
         if (ms < 8000) return {ProgressStage::kCounting, (ms - 2000) / 6000, 0};
         if (ms >= 20000) return {ProgressStage::kRemovingScratch, 0, 0};
         const double t = (ms - 8000) / 1000;
         const double whole = std::floor(t), part = std::min(t - whole, 0.5);
         return {ProgressStage::kWritingSolutions, 0, (150 * whole + 300 * part) * kMiB};
       },
       {{1000, "Поиск наименьшей разницы масс: 20.0%, прошло 1 с"},
        {5000, "Подсчёт решений: 27.8%, прошло 5 с"},
        {15000, "Запись решений: 74.3%, прошло 15 с, осталось 5.2 с"}},
       true,
       {{7000, false}, {9000, false}, {9500, true}}},
  };
  return table;
}

// Drives a line through `run`, a redraw every 250 ms, as a run drives it: the
// listing expected as the writing begins, the line finished and started
// again for the removal.
std::vector<Redraw> drive(const DiskRun& run) {
  TestClock clock;
  TestScreen screen;
  screen.resize(120);
  TerminalProgress line(clock, screen);
  line.start();
  ProgressStage last = ProgressStage::kLeastDifference;
  std::vector<Redraw> redraws;
  for (double ms = 0; ms <= run.endMs; ms += 250) {
    const Reading r = run.at(ms);
    if (r.stage == ProgressStage::kWritingSolutions && last != r.stage)
      line.expectListing(kListing);
    if (r.stage == ProgressStage::kRemovingScratch && last != r.stage) {
      line.finish();
      line.start();
    }
    line.update(r.stage, r.fraction);
    if (r.stage == ProgressStage::kWritingSolutions)
      line.listingOnDisk(static_cast<std::uint64_t>(r.onDisk));
    last = r.stage;
    clock.moveTo(ms);
    for (std::string& write : screen.takeWrites()) redraws.push_back(Redraw{ms, std::move(write)});
  }
  line.finish();
  return redraws;
}

// The figure after `mark` in a redraw, or -1 when it has none.
double figureAfter(const std::string& text, const char* mark) {
  const std::string cp866 = testing::toCp866(mark);
  const std::size_t at = text.find(cp866);
  if (at == std::string::npos) return -1;
  return std::stod(text.substr(at + cp866.size()));
}

double secondsLeft(const std::string& text) { return figureAfter(text, "осталось "); }

double share(const std::string& text) {
  const std::size_t percent = text.find('%');
  std::size_t from = text.rfind(' ', percent);
  from = from == std::string::npos ? 1 : from + 1;
  return std::stod(text.substr(from, percent - from));
}

const Redraw* redrawAt(const std::vector<Redraw>& redraws, double ms) {
  for (const Redraw& r : redraws) {
    if (r.ms == ms && r.text.find('%') != std::string::npos) return &r;
  }
  return nullptr;
}

TEST(ProgressRun, ShowsTheReadingsOfEachRun) {
  for (const DiskRun& run : runs()) {
    SCOPED_TRACE(run.name);
    const std::vector<Redraw> redraws = drive(run);
    for (const auto& [ms, expected] : run.texts) {
      const Redraw* r = redrawAt(redraws, ms);
      ASSERT_NE(r, nullptr) << ms << " ms";
      // Less the blanks over a longer line before it.
      const std::string text = r->text.substr(0, r->text.find_last_not_of(' ') + 1);
      EXPECT_EQ(text, redrawn(expected)) << ms << " ms";
    }
    for (const auto& [ms, told] : run.told) {
      const Redraw* r = redrawAt(redraws, ms);
      ASSERT_NE(r, nullptr) << ms << " ms";
      EXPECT_EQ(secondsLeft(r->text) >= 0, told) << ms << " ms";
    }
  }
}

TEST(ProgressRun, TimeLeftFromAFifthOfTheRunOnIsWithinTheGoal) {
  for (const DiskRun& run : runs()) {
    if (!run.meetsGoal) continue;
    SCOPED_TRACE(run.name);
    int redraws = 0, told = 0;
    for (const Redraw& r : drive(run)) {
      if (r.ms < run.endMs / 5 || r.text.find('%') == std::string::npos) continue;
      ++redraws;
      const double left = secondsLeft(r.text);
      if (left < 0) continue;
      ++told;
      const double really = (run.endMs - r.ms) / 1000;
      if (really < 1) {
        EXPECT_LE(std::abs(left - really), 1) << r.ms << " ms";
      } else {
        EXPECT_LE(left, really * 1.5) << r.ms << " ms";
        EXPECT_GE(left * 1.5, really) << r.ms << " ms";
      }
    }
    EXPECT_GE(2 * told, redraws) << told << " of " << redraws << " redraws tell a time left";
  }
}

TEST(ProgressRun, ShareNeverGoesBackAcrossTheStages) {
  for (const DiskRun& run : runs()) {
    SCOPED_TRACE(run.name);
    double last = 0;
    for (const Redraw& r : drive(run)) {
      if (r.text.find('%') == std::string::npos) continue;  // an erasure
      const double shown = share(r.text);
      EXPECT_GE(shown, last) << r.ms << " ms";
      EXPECT_LE(shown, 100) << r.ms << " ms";
      last = shown;
    }
  }
}

}  // namespace

}  // namespace loadsplit
