// The progress line of a long search or of writing a large result file: once
// either has lasted about a second, one line on standard error tells which
// stage is working and how far it has got, rewritten in place and erased when
// it ends. It appears only when standard error is a terminal; otherwise
// nothing at all is written.
#pragma once

#include <cstddef>
#include <string>

struct ProgressLine {
  bool enabled = false;        // standard error is a terminal
  double startMs = 0;          // clock reading when the run started
  double nextShowMs = 0;       // the earliest clock reading for the next refresh
  std::size_t shownWidth = 0;  // characters now on the line, 0 when none
};

// The stages a progress line can name.
enum class ProgressStage { kLeastDifference, kWritingSolutions, kWritingResult };

// Starts timing a search or a result file; nothing is shown yet.
void startProgress(ProgressLine& line);

// Shows `stage` with `fraction` (0..1) done, when the run has lasted long
// enough and the last refresh is old enough; otherwise costs one clock reading.
void updateProgress(ProgressLine& line, ProgressStage stage, double fraction);

// Erases the line if one is shown, leaving the cursor where the line began.
void finishProgress(ProgressLine& line);

// The text of the line (CP866), without the carriage return that precedes it.
std::string progressText(ProgressStage stage, double fraction, double elapsedSeconds);
