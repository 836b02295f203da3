// The time left the terminal line tells from the disk's rate, as the
// listing's writers measure it, on a clock the test moves: from the first
// megabytes on, through a stall of the disk, and for the removal after.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "common/progress.h"
#include "encodings.h"
#include "progress_doubles.h"

namespace loadsplit {

namespace {

using testing::redrawn;
using testing::TestClock;
using testing::TestScreen;

constexpr double kBytes = 1e9;

// What the writing has done by a time: its walk's steps and bytes, the
// first writer's time on bytes and the walk's waits for the writers.
struct Writing {
  double steps, bytes, busyMs, blockedMs;
};

struct WritingRun {
  const char* name;
  double stepsExpected;
  double endMs;  // when the writing ends
  Writing (*at)(double ms);
};

// The seconds a redraw tells as left, or -1 when it tells none.
double toldSecondsLeft(const std::string& write) {
  const std::string mark = testing::toCp866("осталось ");
  const std::size_t at = write.find(mark);
  if (at == std::string::npos) return -1;
  return std::stod(write.substr(at + mark.size()));
}

// Drives `line` through `run`'s writing to `untilMs`, a redraw every 250 ms;
// the time left told at each redraw (-1 for none).
std::vector<double> toldUntil(const WritingRun& run, double untilMs, TestClock& clock,
                              TestScreen& screen, TerminalProgress& line) {
  std::vector<double> told;
  for (double ms = 250; ms <= std::min(untilMs, run.endMs); ms += 250) {
    const Writing w = run.at(ms);
    line.updateWriting(static_cast<std::uint64_t>(w.steps),
                       static_cast<std::uint64_t>(run.stepsExpected),
                       static_cast<std::uint64_t>(w.bytes));
    line.updateDisk(static_cast<std::uint64_t>(w.bytes), w.busyMs, w.blockedMs);
    clock.moveTo(ms);
    for (const std::string& write : screen.takeWrites()) told.push_back(toldSecondsLeft(write));
  }
  return told;
}

const WritingRun kRuns[] = {
    {"the walk writes nothing for its first 4 s, then the disk takes 16 s", 1000, 20000,
     [](double ms) {
       const double t = std::min(ms, 20000.0);
       const double writing = std::max(0.0, t - 4000);
       return Writing{1000 * t / 20000, kBytes * writing / 16000, writing, 0};
     }},
    {"the disk stalls for 4 s in the middle, the walk waiting for it", 0, 24000,
     [](double ms) {
       // The stalled write returns at 12 s, its time counted then.
       const double t = ms < 8000 ? ms : ms < 12000 ? 8000 : std::min(ms - 4000, 20000.0);
       const double busy = ms < 12000 ? t : std::min(ms, 24000.0);
       return Writing{0, kBytes * t / 20000, busy, busy - t};
     }},
    {"the disk is the slower: the walk waits for it half the time", 1000, 20000,
     [](double ms) {
       const double t = std::min(ms, 20000.0);
       return Writing{1000 * t / 20000, kBytes * t / 20000, t, t / 2};
     }},
    {"the first 300 MB land in memory in half a second, the disk takes the rest in 14 s", 0, 14500,
     [](double ms) {
       const double t = std::min(ms, 14500.0);
       const double bytes =
           t < 500 ? 0.3 * kBytes * t / 500 : 0.3 * kBytes + kBytes * (t - 500) / 20000;
       return Writing{0, bytes, t, 0};
     }},
};

// The removal the runs end with, from the disk's time per byte.
double removalMs(const WritingRun& run) {
  const Writing end = run.at(run.endMs);
  return kRemovalOfDiskTime * end.busyMs;
}

TEST(TerminalLineDisk, TimeLeftWithinAFactorOf1_5FromAFifthOfTheRunOn) {
  for (const WritingRun& run : kRuns) {
    SCOPED_TRACE(run.name);
    const double runMs = run.endMs + removalMs(run);
    for (const double checkAt : {runMs / 5, runMs / 2}) {
      TestClock clock;
      TestScreen screen;
      TerminalProgress line(clock, screen);
      line.expectWork(static_cast<std::uint64_t>(kBytes));
      line.start();
      const std::vector<double> told = toldUntil(run, checkAt, clock, screen, line);
      ASSERT_FALSE(told.empty());
      const double atMs = 250 * std::floor(checkAt / 250);
      const double really = (runMs - atMs) / 1000;
      ASSERT_GE(told.back(), 0) << "nothing told at " << atMs << " ms";
      EXPECT_LE(told.back(), really * 1.5) << atMs << " ms";
      EXPECT_GE(told.back() * 1.5, really) << atMs << " ms";
    }
  }
}

TEST(TerminalLineDisk, NothingToldUntilTheFirstMegabytesAreWritten) {
  // The first run writes its first 8 MB 4.128 s in.
  const WritingRun& run = kRuns[0];
  TestClock clock;
  TestScreen screen;
  TerminalProgress line(clock, screen);
  line.expectWork(static_cast<std::uint64_t>(kBytes));
  line.start();
  const std::vector<double> told = toldUntil(run, 4000, clock, screen, line);
  ASSERT_EQ(told.size(), 15u);  // from 500 ms on
  for (const double left : told) EXPECT_EQ(left, -1);
}

// The writing of the removal tests: 1 GB in 10 s of the disk's time, in
// 0.75 s of the line's (the system's memory took it).
void writeAGigabyteAtOnce(TestClock& clock, TerminalProgress& line) {
  line.updateWriting(0, 0, 500000000);
  line.updateDisk(500000000, 5000, 0);
  clock.moveTo(500);
  line.updateWriting(0, 0, 1000000000);
  line.updateDisk(1000000000, 10000, 0);
  clock.moveTo(750);
  line.finish();
}

// The removal's span: what was measured before the listing, or else its
// share of the disk's time (4 s of the writing's 10 s on the disk, though
// the writing took 0.75 s of the line's).
TEST(TerminalLineDisk, RemovalSpansItsMeasureOrItsShareOfTheDisksTime) {
  const struct {
    const char* name;
    double measuredMsPerByte;  // negative: not measured
    const char* lineUtf8;      // a quarter second into the removal
  } cases[] = {
      // 0.75 s and 0.25 of the removal's 4 s, of 4.75 s.
      {"not measured", -1, "Удаление рабочего файла: 21.1%, прошло 1 с"},
      // 0.75 s and 0.25 of the removal's 2 s, of 2.75 s.
      {"measured at 2 s a gigabyte", 2e-6, "Удаление рабочего файла: 36.4%, прошло 1 с"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestClock clock;
    TestScreen screen;
    TerminalProgress line(clock, screen);
    line.expectWork(std::uint64_t{1000000000});
    line.expectRemoval(c.measuredMsPerByte);
    line.start();
    writeAGigabyteAtOnce(clock, line);
    ASSERT_EQ(screen.takeWrites().size(), 3u);
    line.start();
    line.update(ProgressStage::kRemovingScratch, 0);
    clock.moveTo(1000);
    EXPECT_EQ(screen.takeWrites(), std::vector<std::string>{redrawn(c.lineUtf8)});
  }
}

TEST(TerminalLineDisk, RemovalToldInPiecesForetellsItsEndFromItsPace) {
  // A removal told in pieces: its first 30 % at once (bytes the system had in
  // its memory), then a fifth of it a second, so that it ends at 4.25 s; each
  // share is told a quarter second before the redraw that shows it.
  TestClock clock;
  TestScreen screen;
  TerminalProgress line(clock, screen);
  line.expectWork(std::uint64_t{1000000000});
  line.start();
  writeAGigabyteAtOnce(clock, line);
  screen.takeWrites();
  line.start();
  line.update(ProgressStage::kRemovingScratch, 0);
  std::vector<std::string> writes;
  for (double ms = 1000; ms <= 3000; ms += 250) {
    line.update(ProgressStage::kRemovingScratch, 0.3 + 0.2 * (ms - 1000) / 1000);
    clock.moveTo(ms);
    for (std::string& write : screen.takeWrites()) writes.push_back(std::move(write));
  }
  ASSERT_EQ(writes.size(), 9u);
  // Nothing is told while the pace of the last second is not the one of the second before.
  for (std::size_t i = 0; i + 1 < writes.size(); ++i) {
    EXPECT_EQ(toldSecondsLeft(writes[i]), -1) << i;
  }
  EXPECT_EQ(writes.back(), redrawn("Удаление рабочего файла: 70.6%, прошло 3 с, осталось 1.3 с"));
}

}  // namespace

}  // namespace loadsplit
