// The progress line of a long run, on standard error's terminal only: the
// stage at work, the share of the whole run (0 to 100, never going back) and,
// once the recent pace has settled, the time left. The work only stores how
// far it has got; the line is redrawn from a clock, cut to the terminal's
// width, and erased without a trace. A pipe or a file gets no byte.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

namespace loadsplit {

// The stages a progress line can name, in the order a run goes through them.
enum class ProgressStage { kLeastDifference, kCounting, kWritingSolutions, kRemovingScratch };

// How far a run has got, told to whoever watches it. A run has one, passed to
// its stages. Every call is cheap (atomic stores) and may come from any
// thread; the updates are ignored while the line is not started.
class Progress {
 public:
  virtual ~Progress() = default;
  // Starts (or resumes) the line for the stages to come; the first start is the start of the run.
  virtual void start() = 0;
  // Stops the redraws and erases the line if one is shown; ignored when not started.
  virtual void finish() = 0;
  // The meter of a stage: `stage` is `fraction` (0..1) done. The searches tell
  // their steps so; the writing and the removal tell their start (0).
  virtual void update(ProgressStage stage, double fraction) = 0;
  // The listing this run writes is `bytes` long in each of its files; 0 told
  // before the searches by a run that writes none.
  virtual void expectListing(std::uint64_t bytes) = 0;
  // The listing's writers have `bytes` of it on the disk in every file; a
  // smaller figure than one told before is ignored.
  virtual void listingOnDisk(std::uint64_t bytes) = 0;
};

// Progress that nobody watches: for pipes, files and tests.
class SilentProgress final : public Progress {
 public:
  void start() override {}
  void finish() override {}
  void update(ProgressStage, double) override {}
  void expectListing(std::uint64_t) override {}
  void listingOnDisk(std::uint64_t) override {}
};

// The time a terminal line goes by, and the wait of its redraw thread. One
// clock serves one line: its wake() is meant for that line's thread alone.
class ProgressClock {
 public:
  virtual ~ProgressClock() = default;
  // Milliseconds since the process started; never goes backwards.
  virtual double now() = 0;
  // Blocks until now() has reached `untilMs` (false), or returns true as soon
  // as wake() has been called since the last wait it ended.
  virtual bool waitUntil(double untilMs) = 0;
  // Ends the wait under way, or else the next one, from any thread.
  virtual void wake() = 0;
};

// Where a terminal line is drawn: standard error's terminal, shared with the
// interrupt clean-up, which erases the line and closes it for good.
class ProgressScreen {
 public:
  virtual ~ProgressScreen() = default;
  // The columns of the terminal now (it may be resized meanwhile), or 0 when it cannot tell.
  virtual int width() = 0;
  // False while the run is a job in the background of the terminal: nothing
  // is drawn then, since it would land over the shell's lines.
  virtual bool inForeground() = 0;
  // Called first on the redraw thread: keeps the interrupt handlers off it,
  // so that they never wait for a redraw that it would have to finish.
  virtual void enterRedrawThread() = 0;
  // Opens one drawing of the line: false once an interrupt has closed it for
  // good; every true one is followed by leaveLine().
  virtual bool enterLine() = 0;
  virtual void leaveLine() = 0;
  // Writes CP866 `text` to the line, between enterLine and leaveLine.
  virtual void write(std::string_view cp866Text) = 0;
  // The bytes an interrupt writes to erase what the line shows now; empty
  // when it shows nothing. Between enterLine and leaveLine.
  virtual void eraseOnInterrupt(std::string_view bytes) = 0;
};

// The line on a terminal: nothing for the first half second of the run nor
// for a stage that is over at once, then redrawn four times a second by a
// thread of its own that waits on `clock`, and drawn on `screen`; both must
// outlive it, and `clock` serves this line alone. The share is the run's
// time so far over that time and the time left.
class TerminalProgress final : public Progress {
 public:
  TerminalProgress(ProgressClock& clock, ProgressScreen& screen);
  ~TerminalProgress() override;
  TerminalProgress(const TerminalProgress&) = delete;
  TerminalProgress& operator=(const TerminalProgress&) = delete;

  // Without a thread to spare the run goes on without its line.
  void start() override;
  // Leaves the cursor where the line began, so that other output may follow;
  // the run's clock goes on for the next stage.
  void finish() override;
  void update(ProgressStage stage, double fraction) override;
  void expectListing(std::uint64_t bytes) override;
  void listingOnDisk(std::uint64_t bytes) override;

 private:
  void stop();
  void redrawLoop();
  void redraw(double now);
  // Notes the stage's `done` of its `whole` at `now`; returns the ms left of
  // it at its recent pace (-1 while nothing has moved), `settled` set once
  // that pace was watched long enough to tell.
  double msLeft(double now, double done, double whole, bool& settled);

  ProgressClock& clock_;
  ProgressScreen& screen_;
  // The work's threads only store into the atomics; the redraw thread alone
  // touches the rest while it runs, and the caller of start and finish alone
  // while it does not, so the rest needs no lock.
  std::thread thread_;
  std::atomic<bool> started_{false};
  std::atomic<int> stage_{0};
  std::atomic<double> fraction_{0};
  std::atomic<std::int64_t> listingBytes_{-1};  // -1 until known
  std::atomic<std::uint64_t> onDisk_{0};

  double runStartMs_ = -1;   // -1 until the first start
  double startedMs_ = 0;     // when the redraw thread was last started
  double firstShowMs_ = 0;   // when it may first draw
  bool freshStart_ = false;  // no redraw since then
  int shownStage_ = -1;
  double stageStartMs_ = 0;
  // When, and the stage's work done then, at the redraws of the last few
  // seconds: its recent pace.
  std::deque<std::pair<double, double>> samples_;
  double shownShare_ = 0;  // the share drawn last: it never goes back
  std::size_t shownWidth_ = 0;
};

// The run's progress: the terminal line on the process's clock when standard
// error is a terminal, else the silent one.
std::unique_ptr<Progress> makeRunProgress();

// A progress that tells nobody, shared by whoever needs one.
Progress& noProgress();

// The text of the line (CP866), without the carriage return that precedes it,
// cut to `width` characters unless that is 0 or less: the stage's name, the
// run's share `fraction` as a percentage, the seconds elapsed and, when not
// negative, those left.
std::string progressText(ProgressStage stage, double fraction, double elapsedSeconds, int width,
                         double secondsLeft = -1);

}  // namespace loadsplit
