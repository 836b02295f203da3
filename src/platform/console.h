// The console: standard output and standard error, and the one-key wait.
// The program writes CP866 texts; a stream that is not a terminal gets
// exactly those bytes, a terminal gets them in a form it can show. Names
// (what the user typed, names.h) go out in the same form: a terminal shown
// the texts in UTF-8 gets the user's own bytes, a pipe or a file gets CP866
// there too, so that one decoding reads it all. A line that
// a thread redraws on a terminal is never drawn again once an interrupt has
// erased it.
#pragma once

#include <string>
#include <string_view>

namespace loadsplit {

enum class ConsoleStream { kOutput, kError };

// Writes CP866 text and flushes it, so it is visible before the next input.
// A failed write is only remembered (see consoleWriteFailed).
void writeConsoleText(ConsoleStream stream, std::string_view cp866Text);

// Writes bytes from outside the program (a name, a word quoted from a loads
// file), and flushes them. Where the texts are shown in UTF-8 or as Unicode
// they go as they are. Elsewhere, on POSIX, they are read as UTF-8 and go in
// CP866: '?' for a character CP866 lacks and for each byte that is no UTF-8
// (cp866::appendFromUtf8). On Windows a file or a pipe gets a name in the
// console's output code page, '?' for what it lacks, and bytes that are no
// UTF-8 as they are.
void writeConsoleRaw(ConsoleStream stream, std::string_view bytes);

// True once a write to the stream has failed (a pipe nobody reads, a full
// device); the program goes on, and the caller tells the user at the end.
bool consoleWriteFailed(ConsoleStream stream);

// True when the stream is an interactive terminal (progress lines go there only).
bool consoleIsTerminal(ConsoleStream stream);

// The columns of the terminal the stream shows on, or 0 when it is none or
// cannot tell.
int consoleWidth(ConsoleStream stream);

// False while the process is a job in the background of the terminal the
// stream shows on (started with "&", or stopped with Ctrl+Z and continued
// with "bg"): what it drew would land over the shell's lines. True for the
// foreground, for a terminal that is not the process's controlling one, and
// whenever it cannot tell.
bool consoleInForeground(ConsoleStream stream);

// Blocks until the user presses a single key: the terminal is taken out of
// line mode and echo for the moment, so neither Enter nor the key itself
// shows. An arrow or a function key, which a terminal sends as several
// bytes, is read whole; Ctrl+C is a key like any other. Returns at once
// when there is no console to read, or when the process runs in the
// background of its terminal. Restores the console afterwards. While it
// waits, a terminal on standard error shows the CP866 `hint` after what
// stands on its line (see keyHintShown), erased again when the key comes, so
// the screen is then as without it; nothing else gets a byte of it. Once the
// wait is over, by the key, a signal, or at once, the line is ended as
// endTerminalLine does: what follows, the shell's prompt, starts a line of
// its own.
void waitForKey(std::string_view hint = {});

// A line end on standard output when it is a terminal whose cursor the
// program's output has left after the start of a line; a pipe or a file
// gets no byte.
void endTerminalLine();

// The hint as shown from `column` of a terminal `width` columns wide: without
// its leading blanks at the start of a line, and empty when it does not fit
// before the last column (it could not be erased from the next line).
std::string keyHintShown(std::string_view hint, int column, int width);

// The bytes that erase `shown` (one CP866 byte a column) just after it was
// written: back over it, blanks over it, back again.
std::string keyHintErasure(std::string_view shown);

// The column a terminal's cursor is at after `bytes` were written from
// `column`; `utf8` when they are UTF-8, whose continuation bytes take none.
int columnAfter(int column, std::string_view bytes, bool utf8);

// The column of the terminal's cursor, as far as the program's own output to
// its terminals has moved it (0 when it cannot tell).
int consoleColumn();

// The guard between a thread that redraws a line on standard error and the
// interrupt cleanup that erases it. enterRedrawnLine is false once the line is
// closed; leaveRedrawnLine follows every true one.
bool enterRedrawnLine();
void leaveRedrawnLine();

// Closes the line for good, waiting up to a tenth of a second for a redraw
// under way to end. Safe inside a signal handler.
void closeRedrawnLine();

// Takes the line from the redrawing thread for a moment (the job is being
// stopped), waiting as closeRedrawnLine does; false, and nothing taken, once
// it is closed. releaseRedrawnLine gives back every true one.
bool holdRedrawnLine();
void releaseRedrawnLine();

// Keeps the interrupt handlers off the calling thread, so that they never
// wait for a redraw that their own thread would have to finish.
void blockInterruptsOnThisThread();

}  // namespace loadsplit
