// The console on POSIX systems. A terminal whose locale's charset is UTF-8, or
// names none, is shown the CP866 texts in UTF-8 and names as they are;
// everything else gets CP866 bytes, names recoded from UTF-8.

#include <fcntl.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "charset/cp866.h"
#include "platform/console.h"

namespace loadsplit {

namespace {

int descriptorOf(ConsoleStream stream) {
  return stream == ConsoleStream::kOutput ? STDOUT_FILENO : STDERR_FILENO;
}

std::FILE* fileOf(ConsoleStream stream) {
  return stream == ConsoleStream::kOutput ? stdout : stderr;
}

// The charset the user's locale names, as the C library reads the
// environment: LC_ALL, else LC_CTYPE, else LANG, the part after the '.'.
std::string localeCharset() {
  const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  for (const char* name : names) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    const std::string locale = value;
    const std::size_t dot = locale.find('.');
    if (dot == std::string::npos) return "";
    return locale.substr(dot + 1, locale.find('@', dot) - dot - 1);
  }
  return "";
}

// A terminal whose locale names no charset (unset, "C", "POSIX": common over
// ssh and in containers) is taken to be UTF-8, as nearly every terminal is;
// one that names another charset gets the CP866 bytes as they are.
bool localeIsUtf8() {
  static const bool utf8 = [] {
    std::string charset = localeCharset();
    for (char& c : charset) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return charset.empty() || charset == "utf-8" || charset == "utf8";
  }();
  return utf8;
}

bool showsUtf8(ConsoleStream stream) { return consoleIsTerminal(stream) && localeIsUtf8(); }

std::atomic<bool> gWriteFailed[2] = {false, false};

void noteWrite(ConsoleStream stream, bool written) {
  if (!written) gWriteFailed[stream == ConsoleStream::kOutput ? 0 : 1] = true;
}

// Where the cursor of the terminal stands, for the key hint; both streams are
// taken to show on one terminal when both are terminals.
std::atomic<int> gColumn{0};

void writeBytes(ConsoleStream stream, std::string_view bytes) {
  std::FILE* file = fileOf(stream);
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  noteWrite(stream, std::fflush(file) == 0 && written);
  if (!consoleIsTerminal(stream)) return;
  // The progress line's thread writes too: the column moves in one atomic step.
  const bool utf8 = showsUtf8(stream);
  int column = gColumn.load();
  while (!gColumn.compare_exchange_weak(column, columnAfter(column, bytes, utf8))) {
  }
}

// A reader that has gone (`| head`) must not end the run before its result
// is written: the write fails instead, and the run says so at the end. Set
// before main, as a shell's default would be.
const bool gBrokenPipeIgnored = [] {
  std::signal(SIGPIPE, SIG_IGN);
  return true;
}();

// The terminal's settings while the key wait has changed them, so that a
// signal arriving meanwhile can put them back before the process ends.
int gWaitDescriptor = -1;
struct termios gSavedSettings;
// The bytes that erase the hint shown meanwhile (ASCII only), for the same signal.
char gHintErasure[512];
std::atomic<std::size_t> gHintErasureLength{0};
// While the hint is on its way to the terminal: a signal taken on another
// thread meanwhile waits for it, or its erasure would not be armed yet.
std::atomic<bool> gHintWriting{false};
// Whether that signal is to end the line as well (endTerminalLine).
std::atomic<bool> gLineEndPending{false};

void eraseHintNow() {
  // A second at most, in a thousand short naps: a terminal that takes no
  // more bytes keeps its hint.
  for (int naps = 0; naps < 1000 && gHintWriting.load(); ++naps) {
    struct timespec nap = {0, 1000000};
    nanosleep(&nap, nullptr);
  }
  std::size_t length = gHintErasureLength.exchange(0);
  const char* bytes = gHintErasure;
  while (length > 0) {
    const ssize_t done = write(STDERR_FILENO, bytes, length);
    if (done <= 0) return;
    bytes += done;
    length -= static_cast<std::size_t>(done);
  }
}

void restoreAndReraise(int signal) {
  if (gWaitDescriptor >= 0) tcsetattr(gWaitDescriptor, TCSANOW, &gSavedSettings);
  eraseHintNow();
  if (gLineEndPending.exchange(false)) {
    const ssize_t written = write(STDOUT_FILENO, "\n", 1);
    static_cast<void>(written);
  }
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

ssize_t readRetrying(int fd, unsigned char* buffer, std::size_t size) {
  ssize_t got;
  do {
    got = read(fd, buffer, size);
  } while (got < 0 && errno == EINTR);
  return got;
}

}  // namespace

void writeConsoleText(ConsoleStream stream, std::string_view cp866Text) {
  if (!showsUtf8(stream)) {
    writeBytes(stream, cp866Text);
    return;
  }
  std::string utf8;
  cp866::appendUtf8(cp866Text, utf8);
  writeBytes(stream, utf8);
}

// A terminal that shows the texts in UTF-8 types names in UTF-8 too.
void writeConsoleRaw(ConsoleStream stream, std::string_view bytes) {
  if (showsUtf8(stream)) {
    writeBytes(stream, bytes);
    return;
  }
  std::string cp866;
  cp866::appendFromUtf8(bytes, cp866);
  writeBytes(stream, cp866);
}

bool consoleWriteFailed(ConsoleStream stream) {
  return gWriteFailed[stream == ConsoleStream::kOutput ? 0 : 1];
}

bool consoleIsTerminal(ConsoleStream stream) { return isatty(descriptorOf(stream)) == 1; }

int consoleColumn() { return gColumn.load(); }

void blockInterruptsOnThisThread() {
  sigset_t interrupts;
  sigemptyset(&interrupts);
  for (int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP}) sigaddset(&interrupts, number);
  pthread_sigmask(SIG_BLOCK, &interrupts, nullptr);
}

int consoleWidth(ConsoleStream stream) {
  struct winsize size {};
  if (ioctl(descriptorOf(stream), TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

bool consoleInForeground(ConsoleStream stream) {
  const pid_t foreground = tcgetpgrp(descriptorOf(stream));
  return foreground < 0 || foreground == getpgrp();
}

void waitForKey(std::string_view hint) {
  // The controlling terminal, not standard input: the key is wanted even when
  // the base name came through a pipe, and without one there is nothing to wait for.
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    endTerminalLine();
    return;
  }
  // A job in the background would be stopped by the terminal the moment it
  // touched it, and stay stopped; it has no key to wait for.
  struct termios saved;
  if (tcgetpgrp(fd) != getpgrp() || tcgetattr(fd, &saved) != 0) {
    close(fd);
    endTerminalLine();
    return;
  }
  struct termios raw = saved;
  raw.c_lflag &= ~(ICANON | ECHO | ISIG);  // Ctrl+C is a key press here, as on a console
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;

  gSavedSettings = saved;
  gWaitDescriptor = fd;
  // The hint leaves the column as it found it, so it is known now.
  gLineEndPending.store(consoleIsTerminal(ConsoleStream::kOutput) && consoleColumn() != 0);
  // SIGINT too: with ISIG off the keyboard sends none, but kill(1) may.
  const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
  constexpr int kSignals = 4;
  void (*previous[kSignals])(int);
  for (int i = 0; i < kSignals; ++i) previous[i] = std::signal(signals[i], restoreAndReraise);

  if (tcsetattr(fd, TCSANOW, &raw) == 0) {
    // The hint goes only where the screen is a terminal's. Its erasure is
    // armed for a signal that ends the wait only once it shows: a stray hint
    // is better than backspaces over the program's own last line.
    const std::string shown =
        consoleIsTerminal(ConsoleStream::kError)
            ? keyHintShown(hint, consoleColumn(), consoleWidth(ConsoleStream::kError))
            : std::string();
    const std::string erasure = keyHintErasure(shown);
    if (!shown.empty() && erasure.size() <= sizeof gHintErasure) {
      std::memcpy(gHintErasure, erasure.data(), erasure.size());
      gHintWriting.store(true);
      writeConsoleText(ConsoleStream::kError, shown);
      gHintErasureLength.store(erasure.size());
      gHintWriting.store(false);
    }
    unsigned char key[16];
    ssize_t got = readRetrying(fd, key, 1);
    // An escape sequence or a multibyte character arrives as a burst: take
    // whatever follows within a tenth of a second as part of the same key.
    if (got == 1 && (key[0] == 0x1B || key[0] >= 0xC0)) {
      raw.c_cc[VMIN] = 0;
      raw.c_cc[VTIME] = 1;
      if (tcsetattr(fd, TCSANOW, &raw) == 0) {
        while (readRetrying(fd, key, sizeof key) > 0) {
        }
      }
    }
    if (gHintErasureLength.exchange(0) > 0) writeConsoleText(ConsoleStream::kError, erasure);
  }
  tcsetattr(fd, TCSANOW, &saved);
  for (int i = 0; i < kSignals; ++i) std::signal(signals[i], previous[i]);
  gLineEndPending.store(false);
  gWaitDescriptor = -1;
  close(fd);
  endTerminalLine();
}

}  // namespace loadsplit
