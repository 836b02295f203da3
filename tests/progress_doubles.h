// A clock the test moves and a screen the test reads, for the terminal line
// of the progress: every redraw falls at a time the test chose, and every
// write it makes is kept for the test to check.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/progress.h"
#include "encodings.h"

namespace loadsplit::testing {

// The terminal line, driven by a clock the test moves: the redraw thread
// waits on it, and the test moves it on and waits (bounded) until the thread
// has done all it does by then, so every redraw falls at a known time.
class TestClock final : public ProgressClock {
 public:
  double now() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return now_;
  }

  bool waitUntil(double untilMs) override {
    std::unique_lock<std::mutex> lock(mutex_);
    waitingUntil_ = untilMs;
    changed_.notify_all();
    changed_.wait(lock, [&] { return woken_ || now_ >= untilMs; });
    waitingUntil_ = -1;
    const bool woken = woken_;
    woken_ = false;
    return woken;
  }

  void wake() override {
    std::lock_guard<std::mutex> lock(mutex_);
    woken_ = true;
    changed_.notify_all();
  }

  // Moves the clock to `ms`, and returns once the redraw thread waits for a
  // later time: all it draws up to `ms` is drawn. Fails the test if it does
  // not come to such a wait within ten seconds.
  void moveTo(double ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    now_ = ms;
    changed_.notify_all();
    if (!changed_.wait_for(lock, std::chrono::seconds(10), [&] { return waitingUntil_ > now_; }))
      ADD_FAILURE() << "the redraw thread did not wait again by " << ms << " ms";
  }

  // Moves the clock without waiting for a redraw thread: for when none runs.
  void moveWithoutThread(double ms) {
    std::lock_guard<std::mutex> lock(mutex_);
    now_ = ms;
    changed_.notify_all();
  }

  bool threadWaits() {
    std::lock_guard<std::mutex> lock(mutex_);
    return waitingUntil_ >= 0;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  double now_ = 0;
  double waitingUntil_ = -1;  // the time the thread waits for; -1 while it waits for none
  bool woken_ = false;
};

// A terminal that keeps every write, and can be resized or closed by an interrupt.
class TestScreen final : public ProgressScreen {
 public:
  int width() override { return width_.load(); }
  bool inForeground() override { return foreground_.load(); }
  void enterRedrawThread() override {}
  bool enterLine() override { return !closed_.load(); }
  void leaveLine() override {}
  void write(std::string_view cp866Text) override {
    std::lock_guard<std::mutex> lock(mutex_);
    writes_.emplace_back(cp866Text);
  }
  void eraseOnInterrupt(std::string_view bytes) override {
    std::lock_guard<std::mutex> lock(mutex_);
    erasure_ = bytes;
  }

  void resize(int width) { width_.store(width); }
  void moveToForeground(bool foreground) { foreground_.store(foreground); }
  void close() { closed_.store(true); }
  // The writes since the last call, one string each.
  std::vector<std::string> takeWrites() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(writes_, {});
  }
  std::string erasure() {
    std::lock_guard<std::mutex> lock(mutex_);
    return erasure_;
  }

 private:
  std::atomic<int> width_{80};
  std::atomic<bool> foreground_{true};
  std::atomic<bool> closed_{false};
  std::mutex mutex_;
  std::vector<std::string> writes_;
  std::string erasure_;
};

// A redraw: the carriage return and the line's text (UTF-8 here), with
// `blanks` after it to cover a longer line before it.
inline std::string redrawn(const char* utf8, std::size_t blanks = 0) {
  std::string text = "\r";
  text += testing::toCp866(utf8);
  text.append(blanks, ' ');
  return text;
}

inline std::string erased(std::size_t width) {
  std::string blanks(width + 2, ' ');
  blanks.front() = blanks.back() = '\r';
  return blanks;
}

}  // namespace loadsplit::testing
