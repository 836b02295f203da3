// The console on Windows. A stream that is a console window is shown the
// CP866 texts as Unicode, so they read correctly whatever the console's code
// page, which the program leaves alone; a file, a pipe or the NUL device gets
// the CP866 bytes.

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "charset/cp866.h"
#include "platform/console.h"
#include "platform/interrupt.h"
#include "platform/utf16_win32.h"

namespace loadsplit {

namespace {

// Windows ends a program on Ctrl+C or Ctrl+Break with STATUS_CONTROL_C_EXIT;
// Wine's default handler ends it with status 0, as if the run had succeeded.
// Ending here gives the interrupted status everywhere. At once, as a signal
// would: the CRT's cleanup could wait for a lock the main thread holds. The
// files half written go first, as on a signal elsewhere; closing the console,
// logging off and shutting down end the run the same way, within the seconds
// the system waits. A second event waits in the clean-up until the first ends
// the process.
// Set while the closing key wait reads the console, so that Ctrl+C and
// Ctrl+Break end the wait as a key would, as on a POSIX terminal, even where
// the console still makes them events with its processed input off (Wine).
HANDLE gKeyWaitEvent = nullptr;
std::atomic<bool> gWaitingForKey{false};

BOOL WINAPI endOnInterrupt(DWORD event) {
  if ((event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) && gWaitingForKey.load()) {
    SetEvent(gKeyWaitEvent);
    return TRUE;
  }
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT &&
      event != CTRL_LOGOFF_EVENT && event != CTRL_SHUTDOWN_EVENT) {
    return FALSE;
  }
  cleanUpInterruptedRun();
  TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
  return TRUE;
}

// The CRT's text mode would turn each "\n" written into CR LF and end the
// input at a byte 0x1A. The standard streams carry the program's bytes and
// the user's exactly, as on every other platform; files do their own text mode.
// Set before main, so nothing has been read or written in the other mode.
const bool gConsolePrepared = [] {
  for (std::FILE* file : {stdin, stdout, stderr}) {
    if (_fileno(file) >= 0) _setmode(_fileno(file), _O_BINARY);
  }
  SetConsoleCtrlHandler(endOnInterrupt, TRUE);
  return true;
}();

std::FILE* fileOf(ConsoleStream stream) {
  return stream == ConsoleStream::kOutput ? stdout : stderr;
}

// The handle the CRT writes the stream to, or INVALID_HANDLE_VALUE.
HANDLE handleOf(ConsoleStream stream) {
  int descriptor = _fileno(fileOf(stream));
  if (descriptor < 0) return INVALID_HANDLE_VALUE;
  return reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
}

// GetConsoleMode, unlike _isatty, is false for NUL and other character devices.
bool isConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode) != 0;
}

std::atomic<bool> gWriteFailed[2] = {false, false};

void noteWrite(ConsoleStream stream, bool written) {
  if (!written) gWriteFailed[stream == ConsoleStream::kOutput ? 0 : 1] = true;
}

void writeBytes(ConsoleStream stream, std::string_view bytes) {
  std::FILE* file = fileOf(stream);
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  noteWrite(stream, std::fflush(file) == 0 && written);
}

bool writeWide(HANDLE console, const std::wstring& wide) {
  // Older consoles refuse a single write much above 64 KB.
  constexpr std::size_t kMaxChunk = 8192;
  std::size_t done = 0;
  while (done < wide.size()) {
    std::size_t chunk = wide.size() - done;
    if (chunk > kMaxChunk) chunk = kMaxChunk;
    DWORD written = 0;
    if (!WriteConsoleW(console, wide.data() + done, static_cast<DWORD>(chunk), &written, nullptr) ||
        written == 0) {
      return false;
    }
    done += written;
  }
  return true;
}

// A key press yields a character or is a key of its own (an arrow, a function
// key); a modifier or a lock key alone does not count. Each press is one input
// record, so an extended key is consumed whole, and nothing is echoed. (_getch
// would do the same on Windows, but Wine's ignores the function keys.)
bool endsTheWait(const KEY_EVENT_RECORD& key) {
  if (!key.bKeyDown) return false;
  if (key.uChar.UnicodeChar != 0) return true;
  switch (key.wVirtualKeyCode) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
      return false;
    default:
      return true;
  }
}

}  // namespace

void writeConsoleText(ConsoleStream stream, std::string_view cp866Text) {
  HANDLE handle = handleOf(stream);
  if (!isConsole(handle)) {
    writeBytes(stream, cp866Text);
    return;
  }
  std::string utf8;
  cp866::appendUtf8(cp866Text, utf8);
  // Raw bytes may still wait in the CRT's buffer; they come first.
  std::fflush(fileOf(stream));
  noteWrite(stream, writeWide(handle, utf16Of(utf8)));
}

// Names are UTF-8 inside the program (names.h): a console window is shown
// them as Unicode, a file or a pipe gets them in the console's output code
// page, as it gets the texts in CP866. Bytes that are no UTF-8 (a word quoted
// from a loads file) go out as they came.
void writeConsoleRaw(ConsoleStream stream, std::string_view bytes) {
  const std::wstring wide = utf16Of(bytes);
  if (bytes.empty() || utf8Of(wide) != bytes) {
    writeBytes(stream, bytes);
    return;
  }
  HANDLE handle = handleOf(stream);
  if (isConsole(handle)) {
    std::fflush(fileOf(stream));
    noteWrite(stream, writeWide(handle, wide));
    return;
  }
  UINT codePage = GetConsoleOutputCP();
  if (codePage == 0) codePage = GetOEMCP();
  writeBytes(stream, codePageFromUtf8(bytes, codePage));
}

bool consoleWriteFailed(ConsoleStream stream) {
  return gWriteFailed[stream == ConsoleStream::kOutput ? 0 : 1];
}

bool consoleIsTerminal(ConsoleStream stream) { return isConsole(handleOf(stream)); }

// A console has no jobs: its program is always the one it shows.
bool consoleInForeground(ConsoleStream) { return true; }

// The console knows where its cursor is; standard error's is asked first.
int consoleColumn() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  for (ConsoleStream stream : {ConsoleStream::kError, ConsoleStream::kOutput}) {
    if (GetConsoleScreenBufferInfo(handleOf(stream), &info)) return info.dwCursorPosition.X;
  }
  return 0;
}

// The console's handler runs on a thread of its own, never on the caller's.
void blockInterruptsOnThisThread() {}

int consoleWidth(ConsoleStream stream) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(handleOf(stream), &info)) return 0;
  return info.srWindow.Right - info.srWindow.Left + 1;
}

void waitForKey(std::string_view hint) {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD saved = 0;
  if (input == nullptr || input == INVALID_HANDLE_VALUE || !GetConsoleMode(input, &saved)) {
    endTerminalLine();
    return;
  }
  const std::string shown =
      consoleIsTerminal(ConsoleStream::kError)
          ? keyHintShown(hint, consoleColumn(), consoleWidth(ConsoleStream::kError))
          : std::string();
  if (!shown.empty()) writeConsoleText(ConsoleStream::kError, shown);
  // Without processed input Ctrl+C arrives as a key press, not as a signal.
  SetConsoleMode(input, 0);
  if (gKeyWaitEvent == nullptr) gKeyWaitEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (gKeyWaitEvent != nullptr) ResetEvent(gKeyWaitEvent);
  gWaitingForKey.store(gKeyWaitEvent != nullptr);
  INPUT_RECORD record;
  DWORD got = 0;
  for (;;) {
    if (gKeyWaitEvent != nullptr) {
      const HANDLE waits[2] = {gKeyWaitEvent, input};
      const DWORD woken = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
      if (woken != WAIT_OBJECT_0 + 1) break;  // Ctrl+C or Ctrl+Break, or the wait failed
    }
    if (!ReadConsoleInputW(input, &record, 1, &got) || got != 1) break;
    if (record.EventType == KEY_EVENT && endsTheWait(record.Event.KeyEvent)) break;
  }
  gWaitingForKey.store(false);
  SetConsoleMode(input, saved);
  if (!shown.empty()) writeConsoleText(ConsoleStream::kError, keyHintErasure(shown));
  endTerminalLine();
}

}  // namespace loadsplit
