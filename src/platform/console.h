// The console: standard output and standard error, and the one-key wait.
// The program hands over CP866 texts; a stream that is not a terminal gets
// exactly those bytes, a terminal gets them in a form it can show. Raw bytes
// (what the user typed) are passed through unchanged either way.
#pragma once

#include <string_view>

namespace loadsplit {

enum class ConsoleStream { kOutput, kError };

// Writes CP866 text and flushes it, so it is visible before the next input.
// A failed write is only remembered (see consoleWriteFailed).
void writeConsoleText(ConsoleStream stream, std::string_view cp866Text);

// Writes bytes from outside the program unchanged, and flushes them.
void writeConsoleRaw(ConsoleStream stream, std::string_view bytes);

// True once a write to the stream has failed (a pipe nobody reads, a full
// device); the program goes on, and the caller tells the user at the end.
bool consoleWriteFailed(ConsoleStream stream);

// True when the stream is an interactive terminal (progress lines go there only).
bool consoleIsTerminal(ConsoleStream stream);

// The columns of the terminal the stream shows on, or 0 when it is none or
// cannot tell.
int consoleWidth(ConsoleStream stream);

// Waits for one key press on the console, without echo and without Enter. A key
// that sends several codes (an arrow, a function key) is consumed whole. Returns
// at once when there is no console to read, or when the process runs in the
// background of its terminal. Restores the console afterwards.
void waitForKey();

}  // namespace loadsplit
