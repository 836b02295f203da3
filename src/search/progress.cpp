#include "search/progress.h"

#include "common/common.h"
#include "platform/clock.h"
#include "platform/console.h"

namespace {

// A quick run stays silent; a long one is refreshed a few times a second,
// which the eye takes as live without costing the search anything.
constexpr double kFirstShowMs = 1000;
constexpr double kRefreshMs = 250;

constexpr auto kLeastDifference = CP866("Поиск наименьшей разницы масс: ");
constexpr auto kWritingSolutions = CP866("Запись решений: ");
constexpr auto kWritingResult = CP866("Запись файла результата: ");
constexpr auto kElapsedBefore = CP866("%, прошло ");
constexpr auto kElapsedAfter = CP866(" с");

}  // namespace

std::string progressText(ProgressStage stage, double fraction, double elapsedSeconds) {
  if (!(fraction >= 0)) fraction = 0;  // also NaN
  if (fraction > 1) fraction = 1;
  std::string text(stage == ProgressStage::kLeastDifference    ? kLeastDifference.view()
                   : stage == ProgressStage::kWritingSolutions ? kWritingSolutions.view()
                                                               : kWritingResult.view());
  appendFixed(text, fraction * 100.0, 0, 1);
  text += kElapsedBefore.view();
  appendDecimal(text, static_cast<std::int64_t>(elapsedSeconds));
  text += kElapsedAfter.view();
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
