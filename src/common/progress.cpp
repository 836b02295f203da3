#include "common/progress.h"

#include <algorithm>
#include <system_error>

#include "common/format.h"
#include "common/texts.h"

namespace loadsplit {

namespace {

// A quick run stays silent; a long one is redrawn a few times a second.
constexpr double kFirstShowMs = 500;
constexpr int kRedrawMs = 250;
constexpr double kQuietMs = 200;
// The pace is taken over the last few seconds, over which a disk's stalls and
// its flushes even out, and is told once it has been watched this long.
constexpr double kPaceWindowMs = 4000;
constexpr double kSettledMs = 1000;
constexpr double kMostPaceChange = 1.5;
// Removing a scratch file, per byte of it: 0.06 to 0.2 s a gigabyte on ext4
// (its space set aside) and tmpfs, measured; one call that tells nothing.
constexpr double kRemovalMsPerByte = 0.1 / (1 << 20);
// A stage's name cut shorter than this tells nothing: it goes whole.
constexpr std::size_t kLeastNameShown = 4;

std::string_view stageText(ProgressStage stage) {
  const std::string_view names[] = {texts::kLeastDifference, texts::kCounting,
                                    texts::kWritingSolutions, texts::kRemovingScratch};
  return names[static_cast<int>(stage)];
}

double clampFraction(double fraction) { return fraction >= 0 ? std::min(fraction, 1.0) : 0; }

// "\r", blanks over `width` characters, "\r".
std::string blankLine(std::size_t width) {
  std::string blank(width + 2, ' ');
  blank.front() = blank.back() = '\r';
  return blank;
}

}  // namespace

TerminalProgress::TerminalProgress(ProgressClock& clock, ProgressScreen& screen)
    : clock_(clock), screen_(screen) {}

TerminalProgress::~TerminalProgress() { stop(); }

void TerminalProgress::start() {
  stop();
  const double now = clock_.now();
  if (runStartMs_ < 0) runStartMs_ = now;
  startedMs_ = now;
  // A stage that is over at once is not worth a flash of its line.
  firstShowMs_ = std::max(runStartMs_ + kFirstShowMs, now + kQuietMs);
  freshStart_ = true;
  started_.store(true);
  try {
    thread_ = std::thread([this] { redrawLoop(); });
  } catch (const std::system_error&) {
  }
}

void TerminalProgress::update(ProgressStage stage, double fraction) {
  if (!started_.load(std::memory_order_relaxed)) return;
  fraction_.store(fraction, std::memory_order_relaxed);
  stage_.store(static_cast<int>(stage), std::memory_order_relaxed);
}

void TerminalProgress::finish() {
  started_.store(false);
  stop();
}

void TerminalProgress::expectListing(std::uint64_t bytes) {
  listingBytes_.store(static_cast<std::int64_t>(std::min<std::uint64_t>(bytes, INT64_MAX)));
}

void TerminalProgress::listingOnDisk(std::uint64_t bytes) {
  // Each file's writer tells its own figure: the larger one stays.
  std::uint64_t told = onDisk_.load(std::memory_order_relaxed);
  while (told < bytes && !onDisk_.compare_exchange_weak(told, bytes, std::memory_order_relaxed)) {
  }
}

// Joins the redraw thread, then erases what it left on the screen.
void TerminalProgress::stop() {
  if (thread_.joinable()) {
    // The thread ends at the wait this ends, and only there, so no wake is
    // left over for the next one.
    clock_.wake();
    thread_.join();
  }
  if (shownWidth_ == 0) return;
  if (screen_.enterLine()) {
    // A job sent to the background had its line erased as it stopped.
    if (screen_.inForeground()) screen_.write(blankLine(shownWidth_));
    screen_.eraseOnInterrupt({});
    screen_.leaveLine();
  }
  shownWidth_ = 0;
}

void TerminalProgress::redrawLoop() {
  screen_.enterRedrawThread();
  for (;;) {
    const double now = clock_.now();
    if (now >= firstShowMs_) redraw(now);
    const double untilFirst = firstShowMs_ - now;
    const int waitMs =
        untilFirst > 0 && untilFirst < kRedrawMs ? static_cast<int>(untilFirst) + 1 : kRedrawMs;
    if (clock_.waitUntil(now + waitMs)) return;
  }
}

void TerminalProgress::redraw(double now) {
  const auto stage = static_cast<ProgressStage>(stage_.load(std::memory_order_relaxed));
  const double fraction = clampFraction(fraction_.load(std::memory_order_relaxed));
  // A stage seen first in the first redraw began when its line was started.
  if (static_cast<int>(stage) != shownStage_) {
    shownStage_ = static_cast<int>(stage);
    stageStartMs_ = freshStart_ ? startedMs_ : now;
    samples_.clear();
  }
  freshStart_ = false;
  const double elapsed = now - runStartMs_;
  const std::int64_t listing = listingBytes_.load();
  const double removal = listing > 0 ? kRemovalMsPerByte * static_cast<double>(listing) : 0;
  double left = -1;  // the run's ms left, -1 while unknown
  bool settled = false;
  if (stage == ProgressStage::kWritingSolutions && listing > 0) {
    const double whole = static_cast<double>(listing);
    left = msLeft(now, std::min(whole, static_cast<double>(onDisk_.load())), whole, settled);
    if (left >= 0) left += removal;
  } else if (stage == ProgressStage::kRemovingScratch) {
    // Past its estimate the removal's end is not known, and "0.0 s" tells
    // nothing: the share holds.
    left = removal - (now - stageStartMs_);
    settled = left >= 50;
    if (!settled) left = -1;
  } else if (stage != ProgressStage::kWritingSolutions) {
    left = msLeft(now, fraction, 1, settled);
    // Each stage after this one (the writing and the removal count as two) is
    // taken to cost at least what the run has so far, and no time left is
    // told; a run that writes no listing ends with its count.
    const int after = (stage == ProgressStage::kLeastDifference) + (listing != 0 ? 2 : 0);
    if (after > 0) {
      settled = false;
      if (left >= 0) left += after * elapsed;
    }
  }
  double shown = shownShare_;
  if (left >= 0 && elapsed + left > 0) shown = std::max(shown, elapsed / (elapsed + left));
  // A job in the background draws nothing, nor erases anything on an
  // interrupt; back in the foreground it draws where the shell left the cursor.
  if (!screen_.inForeground()) {
    if (screen_.enterLine()) {
      screen_.eraseOnInterrupt({});
      screen_.leaveLine();
    }
    return;
  }
  // Read every time: the terminal may be resized while the run goes on.
  const int width = screen_.width();
  std::string text =
      progressText(stage, shown, elapsed / 1000.0, width, settled ? left / 1000.0 : -1);
  const std::size_t textWidth = text.size();  // one CP866 byte is one character on the screen
  // Blanks cover whatever is left of a longer line before it, but never
  // pass the last column of a terminal made narrower meanwhile.
  std::size_t cover = shownWidth_;
  if (width > 1) cover = std::min(cover, static_cast<std::size_t>(width - 1));
  if (textWidth < cover) text.append(cover - textWidth, ' ');
  text.insert(text.begin(), '\r');
  // Once an interrupt has erased the line, nothing may draw it again.
  if (!screen_.enterLine()) return;
  screen_.write(text);
  shownShare_ = shown;
  shownWidth_ = std::max(shownWidth_, textWidth);
  screen_.eraseOnInterrupt(blankLine(shownWidth_));
  screen_.leaveLine();
}

double TerminalProgress::msLeft(double now, double done, double whole, bool& settled) {
  if (samples_.empty() || now > samples_.back().first) samples_.emplace_back(now, done);
  while (samples_.size() > 1 && now - samples_[1].first >= kPaceWindowMs) samples_.pop_front();
  const double span = now - samples_.front().first;
  const double rate = span > 0 ? (done - samples_.front().second) / span : 0;
  // Settled once watched a while, the later half of the window at the pace
  // of the whole: a stall, or the pace after one, is not told from.
  settled = false;
  if (span >= kSettledMs && rate > 0) {
    auto half = samples_.begin();
    while (now - half->first > span / 2) ++half;
    const double recent = now > half->first ? (done - half->second) / (now - half->first) : 0;
    settled = recent <= rate * kMostPaceChange && rate <= recent * kMostPaceChange;
  }
  if (rate > 0) return std::max(0.0, whole - done) / rate;
  // Until the window has moved, the stage's mean pace gives the share something to go by.
  if (done > 0 && now > stageStartMs_)
    return std::max(0.0, whole - done) * (now - stageStartMs_) / done;
  return -1;
}

std::string progressText(ProgressStage stage, double fraction, double elapsedSeconds, int width,
                         double secondsLeft) {
  std::string share;
  appendFixed(share, clampFraction(fraction) * 100.0, 0, 1);
  std::string elapsed(texts::kElapsedBefore.view());
  appendDecimal(elapsed, static_cast<std::int64_t>(elapsedSeconds));
  elapsed += texts::kElapsedAfter.view();
  std::string left;
  if (secondsLeft >= 0) {
    left = texts::kLeftBefore.view();
    // Whole seconds would be half wrong in the last second or two.
    if (secondsLeft < 9.95) {
      appendFixed(left, secondsLeft, 0, 1);
    } else {
      appendDecimal(left, static_cast<std::int64_t>(secondsLeft + 0.5));
    }
    left += texts::kElapsedAfter.view();
  }
  std::string_view name = stageText(stage);
  std::string text = std::string(name) + share + elapsed + left;
  // One CP866 byte is one character on the screen; the last column stays
  // free, since writing into it makes some terminals wrap.
  if (width <= 1 || text.size() <= static_cast<std::size_t>(width - 1)) return text;
  const std::size_t room = static_cast<std::size_t>(width - 1);
  // A narrow terminal loses the end of the stage's name first, then the time
  // elapsed: the share and the time left are what the user watches.
  constexpr std::string_view kSeparator = ": ";
  name.remove_suffix(kSeparator.size());
  std::string figures = share + elapsed + left;
  if (figures.size() + kSeparator.size() + kLeastNameShown > room && !left.empty()) {
    figures = share + '%' + left;
  }
  text.clear();
  if (room >= figures.size() + kSeparator.size() + kLeastNameShown) {
    name = name.substr(0, room - figures.size() - kSeparator.size());
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    text.assign(name);
    text += kSeparator;
  }
  text += figures;
  if (text.size() > room) text.resize(room);
  return text;
}

}  // namespace loadsplit
