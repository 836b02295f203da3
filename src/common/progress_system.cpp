// The progress of a real run: the process's clock, standard error's terminal
// and its interrupt hand-off behind the interfaces the line is built on, and
// the silent progress that callers with nobody watching share.

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>

#include "common/progress.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/interrupt.h"

namespace loadsplit {

namespace {

class SystemClock final : public ProgressClock {
 public:
  double now() override { return millisecondsSinceStart(); }

  bool waitUntil(double untilMs) override {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      if (woken_) {
        woken_ = false;
        return true;
      }
      const double left = untilMs - millisecondsSinceStart();
      if (left <= 0) return false;
      // Whole milliseconds on both sides: a wait that ends a little early
      // is taken up again for the rest.
      wake_.wait_for(lock, std::chrono::milliseconds(static_cast<long long>(std::ceil(left))),
                     [this] { return woken_; });
    }
  }

  void wake() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      woken_ = true;
    }
    wake_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool woken_ = false;  // under mutex_
};

class StandardErrorScreen final : public ProgressScreen {
 public:
  int width() override { return consoleWidth(ConsoleStream::kError); }
  bool inForeground() override { return consoleInForeground(ConsoleStream::kError); }
  void enterRedrawThread() override { blockInterruptsOnThisThread(); }
  bool enterLine() override { return enterRedrawnLine(); }
  void leaveLine() override { leaveRedrawnLine(); }
  void write(std::string_view cp866Text) override {
    writeConsoleText(ConsoleStream::kError, cp866Text);
  }
  void eraseOnInterrupt(std::string_view bytes) override { loadsplit::eraseOnInterrupt(bytes); }
};

// The terminal line with a clock of its own, which its line alone waits on.
class RunTerminalProgress final : public Progress {
 public:
  void start() override { line_.start(); }
  void update(ProgressStage stage, double fraction) override { line_.update(stage, fraction); }
  void finish() override { line_.finish(); }
  void expectListing(std::uint64_t bytes) override { line_.expectListing(bytes); }
  void listingOnDisk(std::uint64_t bytes) override { line_.listingOnDisk(bytes); }

 private:
  SystemClock clock_;
  StandardErrorScreen screen_;
  TerminalProgress line_{clock_, screen_};  // after what it is built on, so ended before them
};

}  // namespace

std::unique_ptr<Progress> makeRunProgress() {
  if (!consoleIsTerminal(ConsoleStream::kError)) return std::make_unique<SilentProgress>();
  return std::make_unique<RunTerminalProgress>();
}

Progress& noProgress() {
  static SilentProgress silent;
  return silent;
}

}  // namespace loadsplit
