#include "common/progress.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <vector>

#include "common/format.h"
#include "common/texts.h"

namespace loadsplit {

namespace {

// A quick run stays silent; a long one is redrawn a few times a second,
// which the eye takes as live and costs the run nothing.
constexpr double kFirstShowMs = 500;
constexpr int kRedrawMs = 250;
constexpr double kQuietMs = 200;
// The time left is told once this much of the known work lies behind it.
constexpr double kLeastShareForTimeLeft = 0.01;
constexpr double kLeastSecondsForTimeLeft = 1;
// The time left is taken from the rate over this stretch, and told once an
// estimate at least this much older agrees with it within this factor.
constexpr double kRateWindowMs = 4000;
constexpr double kLeastAgreementMs = 1000;
constexpr double kMostDisagreement = 1.25;
constexpr double kNearlyDoneSeconds = 0.5;
// A removal told in pieces foretells its end from its pace over this stretch.
constexpr double kRemovalPaceMs = 1000;
// Steps and bytes that went on together more closely than this (the share
// of their variation that is their own) cannot be told apart.
constexpr double kLeastIndependence = 0.01;
// A unit whose share of its whole went on less than this part of the other's
// is left out of a fit.
constexpr double kLeastRelativeShare = 0.5;
// Below this a listing is written in well under a second: its share of the
// run is not worth telling.
constexpr std::uint64_t kLargeListing = std::uint64_t{16} << 20;
// A stage's name cut shorter than this tells nothing: it goes whole.
constexpr std::size_t kLeastNameShown = 4;

std::string_view stageText(ProgressStage stage) {
  switch (stage) {
    case ProgressStage::kLeastDifference:
      return texts::kLeastDifference;
    case ProgressStage::kCounting:
      return texts::kCounting;
    case ProgressStage::kWritingSolutions:
      return texts::kWritingSolutions;
    case ProgressStage::kRemovingScratch:
      return texts::kRemovingScratch;
  }
  return {};
}

double clampFraction(double fraction) {
  if (!(fraction >= 0)) return 0;  // also NaN
  return fraction > 1 ? 1 : fraction;
}

// "\r", blanks over `width` characters, "\r".
std::string blankLine(std::size_t width) {
  std::string blank(width + 2, ' ');
  blank.front() = '\r';
  blank.back() = '\r';
  return blank;
}

}  // namespace

TerminalProgress::TerminalProgress(ProgressClock& clock, ProgressScreen& screen)
    : clock_(clock), screen_(screen) {}

TerminalProgress::~TerminalProgress() { stop(); }

void TerminalProgress::start() {
  stop();
  const double now = clock_.now();
  if (!runStarted_) {
    runStarted_ = true;
    runStartMs_ = now;
  }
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
  // A removal tells its share a piece at a time: when it did is its pace.
  if (stage == ProgressStage::kRemovingScratch)
    toldMs_.store(clock_.now(), std::memory_order_relaxed);
  fraction_.store(fraction, std::memory_order_relaxed);
  stage_.store(static_cast<int>(stage), std::memory_order_relaxed);
}

void TerminalProgress::finish() {
  started_.store(false);
  stop();
}

void TerminalProgress::expectWork(std::uint64_t listingBytes) {
  workKnown_.store(listingBytes >= kLargeListing);
  listingBytes_.store(listingBytes);
}

void TerminalProgress::expectRemoval(double msPerByte) {
  removalMsPerByte_.store(msPerByte >= 0 ? msPerByte : -1);
}

void TerminalProgress::updateWriting(std::uint64_t steps, std::uint64_t stepsExpected,
                                     std::uint64_t bytes) {
  if (!started_.load(std::memory_order_relaxed)) return;
  steps_.store(steps, std::memory_order_relaxed);
  stepsExpected_.store(stepsExpected, std::memory_order_relaxed);
  bytes_.store(bytes, std::memory_order_relaxed);
  writingTold_.store(true, std::memory_order_relaxed);
  stage_.store(static_cast<int>(ProgressStage::kWritingSolutions), std::memory_order_relaxed);
}

void TerminalProgress::updateDisk(std::uint64_t bytes, double busyMs, double blockedMs) {
  if (!started_.load(std::memory_order_relaxed)) return;
  diskBusyMs_.store(busyMs, std::memory_order_relaxed);
  walkBlockedMs_.store(blockedMs, std::memory_order_relaxed);
  diskBytes_.store(bytes, std::memory_order_relaxed);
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
  double fraction = clampFraction(fraction_.load(std::memory_order_relaxed));
  // A stage seen first in the first redraw began when its line was started.
  if (static_cast<int>(stage) != shownStage_) {
    shownStage_ = static_cast<int>(stage);
    stageStartMs_ = freshStart_ ? startedMs_ : now;
    if (stage == ProgressStage::kWritingSolutions) diskSamples_.clear();
    if (stage == ProgressStage::kRemovingScratch) {
      removalSamples_.clear();
      removalMs_ = removalEstimateMs(static_cast<double>(listingBytes_.load()));
    }
  }
  freshStart_ = false;
  const double listing = static_cast<double>(listingBytes_.load());
  const bool told = writingTold_.load(std::memory_order_relaxed);
  const double steps = told ? static_cast<double>(steps_.load(std::memory_order_relaxed)) : 0;
  const double stepsExpected =
      told ? std::max(steps, static_cast<double>(stepsExpected_.load(std::memory_order_relaxed)))
           : 0;
  // A small listing is written in well under a second: only its walk counts.
  const bool bytesCount = workKnown_.load();
  const double bytes = !bytesCount ? 0
                       : told      ? static_cast<double>(bytes_.load(std::memory_order_relaxed))
                                   : fraction * listing;
  const double bytesExpected = bytesCount ? std::max(bytes, listing) : 0;
  double shown = -1;
  double left = -1;
  // A removal told in pieces foretells its own end.
  double removalLeftMs = -1;
  const bool removalTold = stage == ProgressStage::kRemovingScratch && fraction > 0 &&
                           removalMsLeft(now, fraction, removalLeftMs);
  if (removalTold) left = removalLeftMs / 1000;
  if (stage == ProgressStage::kWritingSolutions && (stepsExpected > 0 || bytesExpected > 0)) {
    while (samples_.size() > 1 && now - samples_[1].ms >= kRateWindowMs) samples_.pop_front();
    if (samples_.empty() || now > samples_.back().ms) {
      samples_.push_back(Sample{now, steps, bytes, -1});
    }
    // The writer's own rate holds through the disk's stalls and is known from
    // its first megabytes; only without it are the costs fitted to the time.
    const bool diskTold = bytesCount && measureDiskCosts(now, steps);
    if (!diskTold) measureWritingCosts(stepsExpected, bytesExpected);
    const WritingWork work{steps, stepsExpected, bytes, bytesExpected};
    const double writingLeft = diskTold ? sideBySideMsLeft(work, msPerStep_, msPerByte_)
                                        : writingMsLeft(work, msPerStep_, msPerByte_);
    const double removal = bytesCount ? std::max(0.0, removalEstimateMs(listing)) : 0;
    double estimate = -1;
    if (writingLeft >= 0 &&
        (diskTold || (now - samples_.front().ms >= kLeastSecondsForTimeLeft * 1000 &&
                      workShare(work, samples_.front().steps, samples_.front().bytes) >=
                          kLeastShareForTimeLeft))) {
      estimate = (writingLeft + removal) / 1000;
      // Side by side, what is done is the time gone by.
      writingMs_ = writingLeft + (diskTold ? now - stageStartMs_
                                           : (msPerStep_ > 0 ? msPerStep_ * steps : 0) +
                                                 (msPerByte_ > 0 ? msPerByte_ * bytes : 0));
      if (writingMs_ + removal > 0) shown = (writingMs_ - writingLeft) / (writingMs_ + removal);
    }
    // Told only once the estimate of a second ago, moved on by the time
    // since, agrees with it: a pace still changing gives no figure to trust.
    for (auto it = samples_.rbegin(); it != samples_.rend(); ++it) {
      if (now - it->ms < kLeastAgreementMs) continue;
      if (timeLeftAgrees(it->left, it->ms / 1000.0, estimate, now / 1000.0)) left = estimate;
      break;
    }
    samples_.back().left = estimate;
    // Until the costs are measured, the walk and the bytes count alike.
    if (shown < 0) {
      shown = (stepsExpected > 0 ? steps / stepsExpected : 0) + (bytesCount ? bytes / listing : 0);
      shown /= (stepsExpected > 0 ? 1 : 0) + (bytesCount ? 1 + kRemovalShare : 0);
    }
  } else if (stage == ProgressStage::kRemovingScratch && writingMs_ >= 0 &&
             (removalMs_ > 0 || fraction > 0)) {
    // A removal told in pieces has its span from its own pace so far; else
    // it is estimated, and never shown as over before it is.
    const double spent = now - stageStartMs_;
    // Until its pace is borne out, the share follows the span foreseen.
    double span = removalTold ? spent + removalLeftMs : removalMs_;
    if (!(span > 0) && fraction > 0 && spent > 0) span = spent / fraction;
    if (span > 0) {
      const double done = std::min(kMostRemovalEstimate, spent / span);
      shown = (writingMs_ + done * span) / (writingMs_ + span);
    }
  } else {
    const RunWork runWork{bytesCount};
    shown = runFraction(runWork, stage, fraction);
  }
  if (shown < 0) {
    shown = fraction;  // the run's work is not known yet: the stage's own share
  } else {
    shown = std::max(shown, shownShare_);
    shownShare_ = shown;
  }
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
  std::string text = progressText(stage, shown, (now - runStartMs_) / 1000.0, width, left);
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
  shownWidth_ = std::max(shownWidth_, textWidth);
  screen_.eraseOnInterrupt(blankLine(shownWidth_));
  screen_.leaveLine();
}

bool TerminalProgress::measureDiskCosts(double now, double steps) {
  const double bytes = static_cast<double>(diskBytes_.load(std::memory_order_relaxed));
  const double busyMs = diskBusyMs_.load(std::memory_order_relaxed);
  if (diskSamples_.empty() || now > diskSamples_.back().ms) {
    diskSamples_.push_back(DiskSample{now, bytes, busyMs});
  }
  if (bytes < static_cast<double>(kLeastDiskBytes) || !(busyMs > 0)) return false;
  // Over the writing so far but its first quarter: long enough that a stall
  // counts as the share of the disk's time it is, and past the first bytes,
  // which the system takes into its memory faster than the disk takes them.
  const double since = stageStartMs_ + (now - stageStartMs_) / 4;
  const auto from = std::lower_bound(diskSamples_.begin(), diskSamples_.end(), since,
                                     [](const DiskSample& s, double ms) { return s.ms < ms; });
  const double laterBytes = from == diskSamples_.end() ? 0 : bytes - from->bytes;
  const double laterMs = from == diskSamples_.end() ? 0 : busyMs - from->busyMs;
  msPerByte_ = laterBytes >= static_cast<double>(kLeastDiskBytes) && laterMs > 0
                   ? laterMs / laterBytes
                   : busyMs / bytes;
  // Until its first step is done the walk is taken to cost nothing beside
  // the disk: the first estimate is the listing's bytes at the disk's rate.
  const double walkMs =
      std::max(0.0, now - stageStartMs_ - walkBlockedMs_.load(std::memory_order_relaxed));
  msPerStep_ = steps > 0 ? walkMs / steps : 0;
  diskCosts_ = true;
  return true;
}

bool TerminalProgress::removalMsLeft(double now, double fraction, double& leftMs) {
  const double toldMs = std::min(now, toldMs_.load(std::memory_order_relaxed));
  // A new share told is a new piece done; between pieces the estimate made
  // at the last one runs down with the clock.
  if (removalSamples_.empty() || toldMs > removalSamples_.back().ms) {
    while (removalSamples_.size() > 1 && toldMs - removalSamples_[1].ms >= kRemovalPaceMs) {
      removalSamples_.pop_front();
    }
    // The pace of the last second or so, not of the whole removal: its first
    // pieces, which the system may have held in its memory still, cost next
    // to nothing.
    double sinceMs = toldMs - stageStartMs_, done = fraction;
    const RemovalSample* paced = nullptr;
    if (!removalSamples_.empty() && toldMs - removalSamples_.front().ms >= kRemovalPaceMs) {
      paced = &removalSamples_.front();
      if (fraction > paced->fraction) {
        sinceMs = toldMs - paced->ms;
        done = fraction - paced->fraction;
      }
    }
    const double estimate = done > 0 && sinceMs > 0 ? (1 - fraction) * sinceMs / done : -1;
    // Told only once the estimate of a second before, moved on by the time
    // since, agrees with it: a pace still changing gives no figure to trust.
    const bool agrees = paced != nullptr && timeLeftAgrees(paced->left / 1000, paced->ms / 1000,
                                                           estimate / 1000, toldMs / 1000);
    removalSamples_.push_back(RemovalSample{toldMs, fraction, estimate, agrees});
  }
  const RemovalSample& last = removalSamples_.back();
  leftMs = last.left >= 0 ? std::max(0.0, last.left - (now - last.ms)) : -1;
  return last.agreed && leftMs >= 0;
}

double TerminalProgress::removalEstimateMs(double listing) const {
  const double measured = removalMsPerByte_.load();
  if (measured >= 0) return measured * listing;
  if (!(msPerByte_ >= 0)) return -1;
  return (diskCosts_ ? kRemovalOfDiskTime : kRemovalShare) * msPerByte_ * listing;
}

void TerminalProgress::measureWritingCosts(double stepsExpected, double bytesExpected) {
  if (samples_.size() < 2) return;
  std::vector<double> timeMs, steps, bytes;
  for (std::size_t i = 1; i < samples_.size(); ++i) {
    timeMs.push_back(samples_[i].ms - samples_[i - 1].ms);
    steps.push_back(samples_[i].steps - samples_[i - 1].steps);
    bytes.push_back(samples_[i].bytes - samples_[i - 1].bytes);
  }
  UnitCosts costs{msPerStep_, msPerByte_, stepsExpected, bytesExpected};
  if (fitUnitCosts(timeMs.data(), steps.data(), bytes.data(), timeMs.size(), costs)) {
    msPerStep_ = costs.msPerStep;
    msPerByte_ = costs.msPerByte;
  }
}

bool fitUnitCosts(const double* timeMs, const double* steps, const double* bytes, std::size_t parts,
                  UnitCosts& costs) {
  double span = 0, stepsDone = 0, bytesDone = 0;
  for (std::size_t i = 0; i < parts; ++i) {
    span += timeMs[i];
    stepsDone += steps[i];
    bytesDone += bytes[i];
  }
  if (!(span > 0)) return false;
  if (!(stepsDone > 0) && !(bytesDone > 0)) return false;  // a stall tells no cost
  // A unit that went on far less, for its whole, than the other cannot be
  // told from noise: a few megabytes in a walk's stretch would cost each
  // byte seconds. The stretch's time goes to the other unit alone.
  if (stepsDone > 0 && bytesDone > 0 && costs.stepsExpected > 0 && costs.bytesExpected > 0) {
    const double stepsShare = stepsDone / costs.stepsExpected;
    const double bytesShare = bytesDone / costs.bytesExpected;
    if (bytesShare < kLeastRelativeShare * stepsShare) bytesDone = 0;
    if (stepsShare < kLeastRelativeShare * bytesShare) stepsDone = 0;
  }
  if (!(bytesDone > 0)) {
    costs.msPerStep = span / stepsDone;
    return true;
  }
  if (!(stepsDone > 0)) {
    costs.msPerByte = span / bytesDone;
    return true;
  }
  // The time of each part as the sum of its steps' and its bytes' (each unit
  // as its share of the stretch, which keeps the sums well scaled).
  double xx = 0, xy = 0, yy = 0, xt = 0, yt = 0;
  for (std::size_t i = 0; i < parts; ++i) {
    const double x = steps[i] / stepsDone, y = bytes[i] / bytesDone;
    xx += x * x;
    xy += x * y;
    yy += y * y;
    xt += x * timeMs[i];
    yt += y * timeMs[i];
  }
  double onSteps, onBytes;
  const double det = xx * yy - xy * xy;
  if (det > kLeastIndependence * xx * yy) {
    onSteps = std::max(0.0, (xt * yy - yt * xy) / det);
    onBytes = std::max(0.0, (yt * xx - xt * xy) / det);
  } else if (costs.msPerStep >= 0 && costs.msPerByte >= 0) {
    // The units went on in step: the time is shared as their costs before shared it.
    onSteps = costs.msPerStep * stepsDone;
    onBytes = costs.msPerByte * bytesDone;
  } else {
    onSteps = onBytes = span / 2;
  }
  if (!(onSteps + onBytes > 0)) onSteps = onBytes = span / 2;
  const double scale = span / (onSteps + onBytes);
  costs.msPerStep = onSteps * scale / stepsDone;
  costs.msPerByte = onBytes * scale / bytesDone;
  return true;
}

double writingMsLeft(const WritingWork& work, double msPerStep, double msPerByte) {
  const double stepsLeft = std::max(0.0, work.stepsExpected - work.steps);
  const double bytesLeft = std::max(0.0, work.bytesExpected - work.bytes);
  if ((stepsLeft > 0 && !(msPerStep >= 0)) || (bytesLeft > 0 && !(msPerByte >= 0))) return -1;
  return (stepsLeft > 0 ? stepsLeft * msPerStep : 0) + (bytesLeft > 0 ? bytesLeft * msPerByte : 0);
}

double sideBySideMsLeft(const WritingWork& work, double msPerStep, double msPerByte) {
  if (!(msPerStep >= 0) || !(msPerByte >= 0)) return -1;
  const double stepsLeft = std::max(0.0, work.stepsExpected - work.steps);
  const double bytesLeft = std::max(0.0, work.bytesExpected - work.bytes);
  return std::max(stepsLeft * msPerStep, bytesLeft * msPerByte);
}

double workShare(const WritingWork& work, double steps, double bytes) {
  const double ofSteps = work.stepsExpected > 0 ? (work.steps - steps) / work.stepsExpected : 0;
  const double ofBytes = work.bytesExpected > 0 ? (work.bytes - bytes) / work.bytesExpected : 0;
  return std::max(ofSteps, ofBytes);
}

double runFraction(const RunWork& work, ProgressStage stage, double fraction) {
  if (!work.known) return -1;
  fraction = clampFraction(fraction);
  // In units of the writing of the listing: the listing, then the removal.
  const double total = 1 + kRemovalShare;
  switch (stage) {
    case ProgressStage::kLeastDifference:
    case ProgressStage::kCounting:
      return -1;  // a search before the size of its listing was known
    case ProgressStage::kWritingSolutions:
      return fraction / total;
    case ProgressStage::kRemovingScratch:
      return (1 + kRemovalShare * fraction) / total;
  }
  return 0;
}

bool timeLeftAgrees(double earlierLeft, double earlierSeconds, double left, double seconds) {
  if (!(earlierLeft >= 0) || !(left >= 0)) return false;
  const double expected = std::max(0.0, earlierLeft - (seconds - earlierSeconds));
  // Near the end a few tenths are as good as agreement.
  if (std::abs(expected - left) <= kNearlyDoneSeconds) return true;
  return left <= expected * kMostDisagreement && expected <= left * kMostDisagreement;
}

double secondsLeft(double baseShare, double baseSeconds, double share, double seconds) {
  const double done = share - baseShare;
  const double spent = seconds - baseSeconds;
  if (!(done >= kLeastShareForTimeLeft) || !(spent >= kLeastSecondsForTimeLeft)) return -1;
  if (share >= 1) return 0;
  return (1 - share) * spent / done;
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
