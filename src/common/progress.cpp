#include "common/progress.h"

#include "common/common.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/interrupt.h"

namespace loadsplit {

namespace {

// A quick run stays silent; a long one is refreshed a few times a second,
// which the eye takes as live without costing the search anything.
constexpr double kFirstShowMs = 1000;
constexpr double kRefreshMs = 250;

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
  }
  return {};
}

}  // namespace

std::string progressText(ProgressStage stage, double fraction, double elapsedSeconds, int width,
                         double stageSeconds) {
  if (stageSeconds < 0) stageSeconds = elapsedSeconds;
  if (!(fraction >= 0)) fraction = 0;  // also NaN
  if (fraction > 1) fraction = 1;
  std::string text(stageText(stage));
  appendFixed(text, fraction * 100.0, 0, 1);
  text += texts::kElapsedBefore.view();
  appendDecimal(text, static_cast<std::int64_t>(elapsedSeconds));
  text += texts::kElapsedAfter.view();
  const bool byBytes =
      stage == ProgressStage::kWritingSolutions || stage == ProgressStage::kWritingResult;
  // A rate needs a little of the stage behind it before it says anything.
  if (byBytes && fraction >= 0.001 && fraction < 1) {
    text += texts::kLeftBefore.view();
    appendDecimal(text, static_cast<std::int64_t>(stageSeconds * (1 - fraction) / fraction + 0.5));
    text += texts::kElapsedAfter.view();
  }
  // One CP866 byte is one character on the screen; the last column stays
  // free, since writing into it makes some terminals wrap.
  if (width > 1 && text.size() > static_cast<std::size_t>(width - 1)) text.resize(width - 1);
  return text;
}

void startProgress(ProgressLine& line) {
  line = ProgressLine();
  line.enabled = consoleIsTerminal(ConsoleStream::kError);
  line.width = line.enabled ? consoleWidth(ConsoleStream::kError) : 0;
  line.startMs = millisecondsSinceStart();
  line.stageStartMs = line.startMs;
  line.nextShowMs = line.startMs + kFirstShowMs;
}

void updateProgress(ProgressLine& line, ProgressStage stage, double fraction) {
  if (!line.enabled) return;
  const double now = millisecondsSinceStart();
  if (stage != line.stage) {
    line.stage = stage;
    line.stageStartMs = now;
  }
  if (now < line.nextShowMs) return;
  line.nextShowMs = now + kRefreshMs;
  std::string text = progressText(stage, fraction, (now - line.startMs) / 1000.0, line.width,
                                  (now - line.stageStartMs) / 1000.0);
  std::size_t width = text.size();  // one CP866 byte is one character on the screen
  // Blanks cover whatever is left of a longer previous line.
  if (width < line.shownWidth) text.append(line.shownWidth - width, ' ');
  text.insert(text.begin(), '\r');
  writeConsoleText(ConsoleStream::kError, text);
  line.shownWidth = width > line.shownWidth ? width : line.shownWidth;
  // An interrupt would leave the line standing; it is erased the same way.
  std::string blank(line.shownWidth + 2, ' ');
  blank.front() = '\r';
  blank.back() = '\r';
  eraseOnInterrupt(blank);
}

void finishProgress(ProgressLine& line) {
  if (!line.enabled || line.shownWidth == 0) return;
  std::string blank(line.shownWidth + 2, ' ');
  blank.front() = '\r';
  blank.back() = '\r';
  writeConsoleText(ConsoleStream::kError, blank);
  eraseOnInterrupt({});
  line.shownWidth = 0;
}

}  // namespace loadsplit
