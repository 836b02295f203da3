#include "common/progress.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "common/common.h"
#include "common/format.h"
#include "common/texts.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/interrupt.h"

namespace loadsplit {

namespace {

// A quick run stays silent; a long one is redrawn a few times a second,
// which the eye takes as live and costs the run nothing.
constexpr double kFirstShowMs = 500;
constexpr int kRedrawMs = 250;
constexpr double kQuietMs = 200;
// The time left is told once this much of the known work lies behind it.
constexpr double kLeastShareForTimeLeft = 0.01;
constexpr double kLeastSecondsForTimeLeft = 1;

std::string_view stageText(ProgressStage stage) {
  switch (stage) {
    case ProgressStage::kLeastDifference:
      return texts::kLeastDifference;
    case ProgressStage::kCounting:
      return texts::kCounting;
    case ProgressStage::kWritingSolutions:
      return texts::kWritingSolutions;
    case ProgressStage::kWritingResult:
      return texts::kWritingResult;
    case ProgressStage::kRemovingScratch:
      return texts::kRemovingScratch;
  }
  return {};
}

double clampFraction(double fraction) {
  if (!(fraction >= 0)) return 0;  // also NaN
  return fraction > 1 ? 1 : fraction;
}

// "\r", blanks over `width` characters, "\r".
std::string blankLine(std::size_t width) {
  std::string blank(width + 2, ' ');
  blank.front() = '\r';
  blank.back() = '\r';
  return blank;
}

// The run's one line. The work's threads only store into the atomics; the
// redraw thread alone writes the line while it runs, and the caller of
// start and stop alone while it does not, so the rest needs no lock.
class ProgressDisplay {
 public:
  ~ProgressDisplay() { stop(); }

  void start() {
    stop();
    if (!runStarted_) {
      runStarted_ = true;
      runStartMs_ = millisecondsSinceStart();
    }
    if (!consoleIsTerminal(ConsoleStream::kError)) return;
    startedMs_ = millisecondsSinceStart();
    freshStart_ = true;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = false;
    }
    // Without a thread to spare the run goes on without its line.
    try {
      thread_ = std::thread([this] { redrawLoop(); });
    } catch (const std::system_error&) {
    }
  }

  void store(ProgressStage stage, double fraction) {
    fraction_.store(fraction, std::memory_order_relaxed);
    stage_.store(static_cast<int>(stage), std::memory_order_relaxed);
  }

  void expect(std::uint64_t bytes, bool alongside) {
    work_.store(bytes >= kLargeListing ? (alongside ? kAlongside : kRecoding) : kUnknown);
  }

  // Joins the redraw thread, then erases what it left on the screen.
  void stop() {
    if (thread_.joinable()) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
      }
      wake_.notify_all();
      thread_.join();
    }
    if (shownWidth_ == 0) return;
    if (enterRedrawnLine()) {
      writeConsoleText(ConsoleStream::kError, blankLine(shownWidth_));
      eraseOnInterrupt({});
      leaveRedrawnLine();
    }
    shownWidth_ = 0;
  }

 private:
  // Below this a listing is written in well under a second: its share of
  // the run is not worth telling.
  static constexpr std::uint64_t kLargeListing = std::uint64_t{16} << 20;
  enum Work { kUnknown, kAlongside, kRecoding };

  void redrawLoop() {
    blockInterruptsOnThisThread();
    // A stage that is over at once is not worth a flash of its line.
    const double firstMs =
        std::max(runStartMs_ + kFirstShowMs, millisecondsSinceStart() + kQuietMs);
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      const double now = millisecondsSinceStart();
      if (now >= firstMs) {
        lock.unlock();
        redraw(now);
        lock.lock();
      }
      const double untilFirst = firstMs - now;
      const int waitMs =
          untilFirst > 0 && untilFirst < kRedrawMs ? static_cast<int>(untilFirst) + 1 : kRedrawMs;
      if (wake_.wait_for(lock, std::chrono::milliseconds(waitMs), [this] { return stopping_; }))
        return;
    }
  }

  void redraw(double now) {
    const auto stage = static_cast<ProgressStage>(stage_.load(std::memory_order_relaxed));
    double fraction = clampFraction(fraction_.load(std::memory_order_relaxed));
    // A stage seen first in the first redraw began when its line was started.
    if (static_cast<int>(stage) != shownStage_) {
      shownStage_ = static_cast<int>(stage);
      stageStartMs_ = freshStart_ ? startedMs_ : now;
      removalRate_ = rate_;
    }
    freshStart_ = false;
    const int work = work_.load();
    const RunWork runWork{work != kUnknown, work == kRecoding};
    // Removal tells nothing while it goes on: it is taken to go at the rate
    // of the writing before it, and never to end before it has.
    if (stage == ProgressStage::kRemovingScratch && runWork.known && removalRate_ > 0) {
      const double span = runFraction(runWork, stage, 1) - runFraction(runWork, stage, 0);
      fraction =
          std::min(kMostRemovalEstimate, (now - stageStartMs_) / 1000.0 * removalRate_ / span);
    }
    double shown = runFraction(runWork, stage, fraction);
    double left = -1;
    if (shown < 0) {
      shown = fraction;  // the run's work is not known yet: the stage's own share
    } else {
      if (baseMs_ < 0) {
        baseShare_ = shown;
        baseMs_ = now;
      }
      left = secondsLeft(baseShare_, baseMs_ / 1000.0, shown, now / 1000.0);
      // Nothing tells how far a removal has got, and from run to run it takes
      // a quarter to nearly the whole of the writing's time: its share of the
      // line is an estimate, and no time left is told for it.
      if (stage == ProgressStage::kRemovingScratch) left = -1;
      if (now > baseMs_ && shown > baseShare_)
        rate_ = (shown - baseShare_) / (now - baseMs_) * 1000;
    }
    // Read every time: the terminal may be resized while the run goes on.
    const int width = consoleWidth(ConsoleStream::kError);
    std::string text = progressText(stage, shown, (now - runStartMs_) / 1000.0, width, left);
    const std::size_t textWidth = text.size();  // one CP866 byte is one character on the screen
    // Blanks cover whatever is left of a longer line before it, but never
    // pass the last column of a terminal made narrower meanwhile.
    std::size_t cover = shownWidth_;
    if (width > 1) cover = std::min(cover, static_cast<std::size_t>(width - 1));
    if (textWidth < cover) text.append(cover - textWidth, ' ');
    text.insert(text.begin(), '\r');
    // Once an interrupt has erased the line, nothing may draw it again.
    if (!enterRedrawnLine()) return;
    writeConsoleText(ConsoleStream::kError, text);
    shownWidth_ = std::max(shownWidth_, textWidth);
    eraseOnInterrupt(blankLine(shownWidth_));
    leaveRedrawnLine();
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;  // under mutex_
  std::thread thread_;
  std::atomic<int> stage_{0};
  std::atomic<double> fraction_{0};
  std::atomic<int> work_{kUnknown};

  bool runStarted_ = false;
  double runStartMs_ = 0;
  double startedMs_ = 0;     // when the redraw thread was last started
  bool freshStart_ = false;  // no redraw since then
  int shownStage_ = -1;
  double stageStartMs_ = 0;
  double baseShare_ = 0, baseMs_ = -1;  // the first sight of the known work
  double rate_ = -1;                    // the run's share per second since then
  double removalRate_ = -1;             // that rate when the stage began
  std::size_t shownWidth_ = 0;
};

ProgressDisplay& display() {
  static ProgressDisplay theDisplay;
  return theDisplay;
}

}  // namespace

double runFraction(const RunWork& work, ProgressStage stage, double fraction) {
  if (!work.known) return -1;
  fraction = clampFraction(fraction);
  // In units of the writing of the listing: the listing, its recoding when
  // the result is made from it afterwards, and the removal.
  const double recoding = work.recoding ? 1 : 0;
  const double total = 1 + recoding + kRemovalShare;
  switch (stage) {
    case ProgressStage::kLeastDifference:
    case ProgressStage::kCounting:
      return -1;  // a search before the size of its listing was known
    case ProgressStage::kWritingSolutions:
      return fraction / total;
    case ProgressStage::kWritingResult:
      return (1 + recoding * fraction) / total;
    case ProgressStage::kRemovingScratch:
      return (1 + recoding + kRemovalShare * fraction) / total;
  }
  return 0;
}

double secondsLeft(double baseShare, double baseSeconds, double share, double seconds) {
  const double done = share - baseShare;
  const double spent = seconds - baseSeconds;
  if (!(done >= kLeastShareForTimeLeft) || !(spent >= kLeastSecondsForTimeLeft)) return -1;
  if (share >= 1) return 0;
  return (1 - share) * spent / done;
}

std::string progressText(ProgressStage stage, double fraction, double elapsedSeconds, int width,
                         double secondsLeft) {
  std::string text(stageText(stage));
  appendFixed(text, clampFraction(fraction) * 100.0, 0, 1);
  text += texts::kElapsedBefore.view();
  appendDecimal(text, static_cast<std::int64_t>(elapsedSeconds));
  text += texts::kElapsedAfter.view();
  if (secondsLeft >= 0) {
    text += texts::kLeftBefore.view();
    // Whole seconds would be half wrong in the last second or two.
    if (secondsLeft < 9.95) {
      appendFixed(text, secondsLeft, 0, 1);
    } else {
      appendDecimal(text, static_cast<std::int64_t>(secondsLeft + 0.5));
    }
    text += texts::kElapsedAfter.view();
  }
  // One CP866 byte is one character on the screen; the last column stays
  // free, since writing into it makes some terminals wrap.
  if (width > 1 && text.size() > static_cast<std::size_t>(width - 1)) text.resize(width - 1);
  return text;
}

Progress& noProgress() {
  static SilentProgress silent;
  return silent;
}

void startProgress(ProgressLine& line) {
  line.started = true;
  display().start();
}

void updateProgress(ProgressLine& line, ProgressStage stage, double fraction) {
  if (line.started) display().store(stage, fraction);
}

void finishProgress(ProgressLine& line) {
  if (!line.started) return;
  line.started = false;
  display().stop();
}

void hideProgress() { display().stop(); }

void expectProgressWork(std::uint64_t listingBytes, bool resultAlongside) {
  display().expect(listingBytes, resultAlongside);
}

}  // namespace loadsplit
