// The progress line of a long run: one line on standard error, for the whole
// run, naming the stage at work, how far the run has got and the time left.
// The work only stores its latest fraction; a thread of this module redraws
// the line a few times a second from a clock, whatever the disk does, cut to
// the terminal's width, and erases it without a trace. Only a terminal gets
// it; a pipe or a file on standard error gets no byte at all.
#pragma once

#include <cstdint>
#include <string>

namespace loadsplit {

// The stages a progress line can name, in the order a run goes through them.
enum class ProgressStage {
  kLeastDifference,
  kCounting,
  kWritingSolutions,
  kWritingResult,
  kRemovingScratch,
};

// A stage's handle: whether it has started the line. The line itself is the
// run's one, kept by this module.
struct ProgressLine {
  bool started = false;
};

// Starts (or resumes) the run's line for a stage; the first start of a
// process is the start of the run. Nothing is shown for the first half second.
void startProgress(ProgressLine& line);

// Stores `stage` and its `fraction` (0..1) for the next redraw: two atomic
// stores, cheap enough for any loop. Does nothing when `line` is not started.
void updateProgress(ProgressLine& line, ProgressStage stage, double fraction);

// Stops the redraws and erases the line if one is shown, leaving the cursor
// where the line began, so that other output may follow; the run's clock and
// rate go on for the next stage. Does nothing when `line` is not started.
void finishProgress(ProgressLine& line);

// Erases and stops the run's line whoever started it: before a message.
void hideProgress();

// The work still to come once the listing's size is known: `listingBytes`
// written (with the result beside it when `resultAlongside`, else recoded
// afterwards), then the files closed and the scratch file removed. From then
// on the line tells the share of the whole run's work and the time left.
void expectProgressWork(std::uint64_t listingBytes, bool resultAlongside);

// The reports of a run's work, passed to every stage that reports: the
// terminal's line is one kind, a silent one serves pipes, files and tests.
class Progress {
 public:
  virtual ~Progress() = default;
  // Starts (or resumes) the line for the stages to come; the first start is
  // the start of the run.
  virtual void start() = 0;
  // Stores `stage` and its `fraction` (0..1) for the next redraw: cheap
  // (atomic stores), from any thread; ignored while not started.
  virtual void update(ProgressStage stage, double fraction) = 0;
  // Stops the redraws and erases the line if one is shown; ignored when not started.
  virtual void finish() = 0;
  // The listing's size is known: from then on the line tells the run's
  // share and the time left.
  virtual void expectWork(std::uint64_t listingBytes) = 0;
};

class SilentProgress final : public Progress {
 public:
  void start() override {}
  void update(ProgressStage, double) override {}
  void finish() override {}
  void expectWork(std::uint64_t) override {}
};

// A progress that tells nobody, shared by whoever needs one.
Progress& noProgress();

// The run's line on standard error, shown only on a terminal.
class LineProgress final : public Progress {
 public:
  void start() override { startProgress(line_); }
  void update(ProgressStage stage, double fraction) override {
    updateProgress(line_, stage, fraction);
  }
  void finish() override { finishProgress(line_); }
  void expectWork(std::uint64_t listingBytes) override { expectProgressWork(listingBytes, true); }

 private:
  ProgressLine line_;
};

// What the run's work is once the listing's size is known.
struct RunWork {
  bool known = false;
  bool recoding = false;  // the result is recoded from the scratch file afterwards
};

// The share of the run's known work that is done when `stage` is `fraction`
// done; negative while the work is not known, and for the searches before it.
double runFraction(const RunWork& work, ProgressStage stage, double fraction);

// The removal of a large scratch file (and the closing of the files before
// it), per byte, in units of the writing of one listing byte: removal tells
// no progress, so its share is estimated (a quarter to a half on ext4).
inline constexpr double kRemovalShare = 0.4;

// The seconds left of the run's known work at `share` of it done, `seconds`
// into the run, from its mean rate since it was first seen at `baseShare`,
// `baseSeconds`: the whole stretch smooths over the stalls of a disk and the
// burst of its cache at the start. Negative while that stretch is too short
// to tell (under a second or a hundredth of the work).
double secondsLeft(double baseShare, double baseSeconds, double share, double seconds);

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
