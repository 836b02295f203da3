// The progress line of a long stage of a run (finding the least difference,
// counting the solutions, writing them, writing the result file): once a stage
// has lasted about a second, one line on standard error tells which stage is
// working, how far it has got and, for the writing stages, the time left. It
// is rewritten in place, never wider than the terminal, and erased when the
// stage ends. It appears only when standard error is a terminal; otherwise
// nothing at all is written.
#pragma once

#include <cstddef>
#include <string>

namespace loadsplit {

// The stages a progress line can name.
enum class ProgressStage { kLeastDifference, kCounting, kWritingSolutions, kWritingResult };

struct ProgressLine {
  bool enabled = false;        // standard error is a terminal
  int width = 0;               // the terminal's columns, 0 when unknown
  double startMs = 0;          // clock reading when the run started
  double stageStartMs = 0;     // and when the stage now shown started
  double nextShowMs = 0;       // the earliest clock reading for the next refresh
  std::size_t shownWidth = 0;  // characters now on the line, 0 when none
  ProgressStage stage = ProgressStage::kLeastDifference;
};

// Starts timing a run of stages; nothing is shown yet.
void startProgress(ProgressLine& line);

// Shows `stage` with `fraction` (0..1) done, when the run has lasted long
// enough and the last refresh is old enough; otherwise costs one clock reading.
void updateProgress(ProgressLine& line, ProgressStage stage, double fraction);

// Erases the line if one is shown, leaving the cursor where the line began.
void finishProgress(ProgressLine& line);

// The text of the line (CP866), without the carriage return that precedes it,
// cut to `width` characters unless that is 0. The writing stages, whose
// fraction counts bytes, also tell the time left, from `stageSeconds` spent in
// the stage (when negative, the whole elapsed time).
std::string progressText(ProgressStage stage, double fraction, double elapsedSeconds, int width = 0,
                         double stageSeconds = -1);

}  // namespace loadsplit
