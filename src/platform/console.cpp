// The parts of the console every system shares: the key hint's texts, the
// cursor's column and the guard of a redrawn line. The guard is one
// lock-free atomic, which a signal handler may touch.

#include "platform/console.h"

#include <atomic>
#include <chrono>

namespace loadsplit {

namespace {

enum LineState { kLineFree, kLineDrawn, kLineClosed, kLineHeld };
std::atomic<int> gLineState{kLineFree};

}  // namespace

std::string keyHintShown(std::string_view hint, int column, int width) {
  if (column <= 0) {
    column = 0;
    while (!hint.empty() && hint.front() == ' ') hint.remove_prefix(1);
  }
  // A terminal of unknown width is taken to be as narrow as any in use.
  if (width <= 0) width = 80;
  if (column + static_cast<int>(hint.size()) > width - 1) return {};
  return std::string(hint);
}

std::string keyHintErasure(std::string_view shown) {
  std::string erasure(shown.size(), '\b');
  erasure.append(shown.size(), ' ');
  erasure.append(shown.size(), '\b');
  return erasure;
}

int columnAfter(int column, std::string_view bytes, bool utf8) {
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\n' || byte == '\r') {
      column = 0;
    } else if (byte == '\b') {
      column = column > 0 ? column - 1 : 0;
    } else if (byte == '\t') {
      column = (column / 8 + 1) * 8;
    } else if (byte >= 0x20 && !(utf8 && byte >= 0x80 && byte < 0xC0)) {
      ++column;
    }
  }
  return column;
}

void endTerminalLine() {
  if (consoleIsTerminal(ConsoleStream::kOutput) && consoleColumn() != 0) {
    writeConsoleText(ConsoleStream::kOutput, "\n");
  }
}

bool enterRedrawnLine() {
  int expected = kLineFree;
  return gLineState.compare_exchange_strong(expected, kLineDrawn);
}

void leaveRedrawnLine() {
  int expected = kLineDrawn;
  gLineState.compare_exchange_strong(expected, kLineFree);
}

bool holdRedrawnLine() {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
  for (;;) {
    int expected = kLineFree;
    if (gLineState.compare_exchange_strong(expected, kLineHeld)) return true;
    if (expected == kLineClosed) return false;
    // A redraw held up by the terminal: the job is stopped all the same, and
    // the line taken from under it, as closeRedrawnLine does.
    if (std::chrono::steady_clock::now() >= giveUp && expected == kLineDrawn &&
        gLineState.compare_exchange_strong(expected, kLineHeld)) {
      return true;
    }
  }
}

void releaseRedrawnLine() {
  int expected = kLineHeld;
  gLineState.compare_exchange_strong(expected, kLineFree);
}

void closeRedrawnLine() {
  // A redraw is one write: a terminal held by Ctrl+S could keep it longer,
  // and the process must end all the same.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
  for (;;) {
    int expected = kLineFree;
    if (gLineState.compare_exchange_strong(expected, kLineClosed) || expected == kLineClosed)
      return;
    if (std::chrono::steady_clock::now() >= giveUp) break;
  }
  gLineState.store(kLineClosed);
}

}  // namespace loadsplit
