// The progress line of a long run: one line on standard error, for the whole
// run, naming the stage at work, how far the run has got and the time left.
// The work only stores its latest fraction in a Progress; the terminal line
// redraws it a few times a second from a clock, whatever the disk does, cut to
// the terminal's width, and erases it without a trace. Only a terminal gets
// it; a pipe or a file on standard error gets the silent one, and no byte.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace loadsplit {

// The stages a progress line can name, in the order a run goes through them.
enum class ProgressStage {
  kLeastDifference,
  kCounting,
  kWritingSolutions,
  kRemovingScratch,
};

// How far a run has got, told to whoever watches it. A run has one, passed to
// its stages; each stage starts it, updates it and finishes it.
class Progress {
 public:
  virtual ~Progress() = default;
  // Starts (or resumes) the line for the stages to come; the first start is the start of the run.
  virtual void start() = 0;
  // Stores `stage` and its `fraction` (0..1) for the next redraw: cheap (atomic stores), from any
  // thread; ignored while not started. The removal of the scratch file tells
  // its share a piece at a time, each as the piece is done.
  virtual void update(ProgressStage stage, double fraction) = 0;
  // Stops the redraws and erases the line if one is shown; ignored when not started.
  virtual void finish() = 0;
  // The listing's size is known: from then on the line tells the run's share and the time left.
  virtual void expectWork(std::uint64_t listingBytes) = 0;
  // What removing the scratch file costs, in ms per byte of the listing, as
  // measured on its disk before the listing; negative when it was not.
  virtual void expectRemoval(double msPerByte) = 0;
  // The writing's known work: `steps` of its walk's costly steps done of the
  // `stepsExpected` (an estimate, which may change as the walk goes on), and
  // `bytes` of the listing written. Cheap (atomic stores), from any thread;
  // ignored while not started.
  virtual void updateWriting(std::uint64_t steps, std::uint64_t stepsExpected,
                             std::uint64_t bytes) = 0;
  // The writer of the listing's first file has written `bytes` of it in
  // `busyMs` spent on them (the disk's rate), and the walk has waited
  // `blockedMs` for the writers in all. Cheap (atomic stores), from any
  // thread; ignored while not started.
  virtual void updateDisk(std::uint64_t bytes, double busyMs, double blockedMs) = 0;
};

// Progress that nobody watches: for pipes, files and tests.
class SilentProgress final : public Progress {
 public:
  void start() override {}
  void update(ProgressStage, double) override {}
  void finish() override {}
  void expectWork(std::uint64_t) override {}
  void expectRemoval(double) override {}
  void updateWriting(std::uint64_t, std::uint64_t, std::uint64_t) override {}
  void updateDisk(std::uint64_t, double, double) override {}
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
// outlive it, and `clock` serves this line alone.
class TerminalProgress final : public Progress {
 public:
  TerminalProgress(ProgressClock& clock, ProgressScreen& screen);
  ~TerminalProgress() override;
  TerminalProgress(const TerminalProgress&) = delete;
  TerminalProgress& operator=(const TerminalProgress&) = delete;

  // Without a thread to spare the run goes on without its line.
  void start() override;
  // A removal's share is stamped with the clock's time: its pieces' pace.
  void update(ProgressStage stage, double fraction) override;
  // Leaves the cursor where the line began, so that other output may follow;
  // the run's clock and rate go on for the next stage.
  void finish() override;
  // Below 16 MB a listing is written in well under a second: its work stays unknown.
  void expectWork(std::uint64_t listingBytes) override;
  // Told, the removal's span is the measured cost of the listing's bytes;
  // else it is guessed from the disk's rate at writing.
  void expectRemoval(double msPerByte) override;
  void updateWriting(std::uint64_t steps, std::uint64_t stepsExpected,
                     std::uint64_t bytes) override;
  void updateDisk(std::uint64_t bytes, double busyMs, double blockedMs) override;

 private:
  void stop();
  void redrawLoop();
  void redraw(double now);
  // Fits what a step and a byte cost to the redraws of the last seconds.
  void measureWritingCosts(double stepsExpected, double bytesExpected);
  // Takes a byte's cost from the disk's rate over the writing so far but
  // its first quarter, and a step's from the walk's own time, the writing's
  // less its waits for the writers; false while too few bytes were written
  // to tell.
  bool measureDiskCosts(double now, double steps);
  // The removal's span in ms for a listing of `listing` bytes: as measured
  // before the listing, else from the cost per byte last measured; negative
  // while neither is known.
  double removalEstimateMs(double listing) const;
  // Fills `leftMs` with the ms left at `now` of a removal last told
  // `fraction` (> 0) done: from its pace over the second or so before it
  // was told, less the time since; -1 while there is no pace to go by.
  // True when the estimate of a second before bears it out.
  bool removalMsLeft(double now, double fraction, double& leftMs);

  ProgressClock& clock_;
  ProgressScreen& screen_;
  // The work's threads only store into the atomics; the redraw thread alone
  // touches the rest while it runs, and the caller of start and finish alone
  // while it does not, so the rest needs no lock.
  std::thread thread_;
  std::atomic<bool> started_{false};
  std::atomic<int> stage_{0};
  std::atomic<double> fraction_{0};
  std::atomic<double> toldMs_{0};  // when the removal last told its share
  std::atomic<bool> workKnown_{false};
  std::atomic<std::uint64_t> listingBytes_{0};
  std::atomic<std::uint64_t> steps_{0}, stepsExpected_{0}, bytes_{0};
  std::atomic<bool> writingTold_{false};  // the writing tells its work, not a fraction
  std::atomic<std::uint64_t> diskBytes_{0};
  std::atomic<double> diskBusyMs_{0}, walkBlockedMs_{0};
  std::atomic<double> removalMsPerByte_{-1};

  bool runStarted_ = false;
  double runStartMs_ = 0;
  double startedMs_ = 0;     // when the redraw thread was last started
  double firstShowMs_ = 0;   // when it may first draw
  bool freshStart_ = false;  // no redraw since then
  int shownStage_ = -1;
  double stageStartMs_ = 0;
  // The latest redraws of the writing (some seconds of them): when, its
  // steps and bytes done then, and the time left estimated then (negative
  // when none).
  struct Sample {
    double ms, steps, bytes, left;
  };
  std::deque<Sample> samples_;
  // The disk's bytes and busy time at each redraw of the writing, for its
  // rate over a stretch: the first writes land in memory, faster than the
  // disk takes them.
  struct DiskSample {
    double ms, bytes, busyMs;
  };
  std::vector<DiskSample> diskSamples_;
  // The removal's shares told over the last second or so: when, the share,
  // and the ms left estimated then.
  struct RemovalSample {
    double ms, fraction, left;
    bool agreed;  // with the estimate of a second before
  };
  std::deque<RemovalSample> removalSamples_;
  // What a step and a byte of the writing cost, in ms, as last measured;
  // negative until measured.
  double msPerStep_ = -1, msPerByte_ = -1;
  bool diskCosts_ = false;  // those costs are the writer's, not fitted to the time
  double writingMs_ = -1;   // the writing's whole work in ms, as last estimated
  double removalMs_ = -1;   // the removal's estimated span, fixed as it begins
  double shownShare_ = 0;   // the line's share never goes back
  std::size_t shownWidth_ = 0;
};

// The run's progress: the terminal line on the process's clock when standard
// error is a terminal, else the silent one.
std::unique_ptr<Progress> makeRunProgress();

// A progress that tells nobody, shared by whoever needs one.
Progress& noProgress();

// What the run's work is once the listing's size is known: the listing
// written beside the result, then the files closed and the scratch file removed.
struct RunWork {
  bool known = false;
};

// The share of the run's known work that is done when `stage` is `fraction`
// done; negative while the work is not known, and for the searches before it.
double runFraction(const RunWork& work, ProgressStage stage, double fraction);

// The removal of a large scratch file (and the closing of the files before
// it), per byte, in units of the writing of one listing byte: removal tells
// no progress, so its share is estimated (a quarter to a half on ext4).
inline constexpr double kRemovalShare = 0.4;

// The same, in units of the disk's busy time per listing byte, as the
// listing's writers measure it.
inline constexpr double kRemovalOfDiskTime = 0.4;

// The bytes the writers must have written before their rate is taken: the
// first writes go to the system's memory faster than the disk takes them.
inline constexpr std::uint64_t kLeastDiskBytes = std::uint64_t{8} << 20;

// The seconds left of the run's known work at `share` of it done, `seconds`
// into the run, from its mean rate since `baseShare` at `baseSeconds` (the
// line takes the last few seconds, over which a disk's stalls even out).
// Negative while that stretch is too short to tell (under a second or a
// hundredth of the work).
double secondsLeft(double baseShare, double baseSeconds, double share, double seconds);

// Whether the time left estimated at `seconds`, `left`, bears out the one
// estimated at `earlierSeconds`, `earlierLeft`, once the time between is
// taken off it: within a factor of 1.25, or half a second near the end.
// False when either is negative (not estimated).
bool timeLeftAgrees(double earlierLeft, double earlierSeconds, double left, double seconds);

// The writing's work: its walk's costly steps and its listing's bytes, those
// done and those expected in all.
struct WritingWork {
  double steps = 0, stepsExpected = 0, bytes = 0, bytesExpected = 0;
};

// The ms left of `work` when a step costs `msPerStep` and a byte `msPerByte`;
// negative when work is left in a unit whose cost is not known (negative).
double writingMsLeft(const WritingWork& work, double msPerStep, double msPerByte);

// The ms left of `work` when its walk and the writing of its bytes go on
// side by side, a step costing `msPerStep` of the walk's time and a byte
// `msPerByte` of the disk's: the longer of the two; negative when either
// cost is not known (negative).
double sideBySideMsLeft(const WritingWork& work, double msPerStep, double msPerByte);

// The share of `work` done since `steps` and `bytes` were done: the larger of
// the two units' shares of their whole.
double workShare(const WritingWork& work, double steps, double bytes);

// What a stretch of the writing cost each unit, in ms: `timeMs[i]` spent on
// `steps[i]` and `bytes[i]` done in its i-th part, least squares; the costs
// fitted add up to the whole stretch, so a stall counts. A unit that did not
// move, or far less for its whole (`stepsExpected`, `bytesExpected`) than the
// other, keeps its cost from `costs`; false when the stretch tells nothing.
struct UnitCosts {
  double msPerStep = -1, msPerByte = -1;
  double stepsExpected = 0, bytesExpected = 0;
};
bool fitUnitCosts(const double* timeMs, const double* steps, const double* bytes, std::size_t parts,
                  UnitCosts& costs);

// The most of its span a removal is taken to have done by its estimate: it
// is never shown as over before it is.
inline constexpr double kMostRemovalEstimate = 0.99;

// The text of the line (CP866), without the carriage return that precedes it,
// cut to `width` characters unless that is 0 or less: the stage's name,
// `fraction` (of the run, or of the stage while the run's work is not known)
// as a percentage, the seconds elapsed and, when not negative, those left.
std::string progressText(ProgressStage stage, double fraction, double elapsedSeconds, int width,
                         double secondsLeft = -1);

}  // namespace loadsplit
