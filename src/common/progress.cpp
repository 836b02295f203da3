#include "common/progress.h"

#include "common/common.h"
#include "platform/clock.h"
#include "platform/console.h"

namespace {

// A quick run stays silent; a long one is refreshed a few times a second,
// which the eye takes as live without costing the search anything.
constexpr double kFirstShowMs = 1000;
constexpr double kRefreshMs = 250;

}  // namespace

std::string progressText(ProgressStage stage, double fraction, double elapsedSeconds) {
  if (!(fraction >= 0)) fraction = 0;  // also NaN
  if (fraction > 1) fraction = 1;
  std::string text(stage == ProgressStage::kLeastDifference    ? texts::kLeastDifference.view()
                   : stage == ProgressStage::kWritingSolutions ? texts::kWritingSolutions.view()
                                                               : texts::kWritingResult.view());
  appendFixed(text, fraction * 100.0, 0, 1);
  text += texts::kElapsedBefore.view();
  appendDecimal(text, static_cast<std::int64_t>(elapsedSeconds));
  text += texts::kElapsedAfter.view();
  return text;
}

void startProgress(ProgressLine& line) {
  line = ProgressLine();
  line.enabled = consoleIsTerminal(ConsoleStream::kError);
  line.startMs = millisecondsSinceStart();
  line.nextShowMs = line.startMs + kFirstShowMs;
}

void updateProgress(ProgressLine& line, ProgressStage stage, double fraction) {
  if (!line.enabled) return;
  double now = millisecondsSinceStart();
  if (now < line.nextShowMs) return;
  line.nextShowMs = now + kRefreshMs;
  std::string text = progressText(stage, fraction, (now - line.startMs) / 1000.0);
  std::size_t width = text.size();  // one CP866 byte is one character on the screen
  // Blanks cover whatever is left of a longer previous line.
  if (width < line.shownWidth) text.append(line.shownWidth - width, ' ');
  text.insert(text.begin(), '\r');
  writeConsoleText(ConsoleStream::kError, text);
  line.shownWidth = width > line.shownWidth ? width : line.shownWidth;
}

void finishProgress(ProgressLine& line) {
  if (!line.enabled || line.shownWidth == 0) return;
  std::string blank(line.shownWidth + 2, ' ');
  blank.front() = '\r';
  blank.back() = '\r';
  writeConsoleText(ConsoleStream::kError, blank);
  line.shownWidth = 0;
}
