// An interrupted run: SIGINT, SIGTERM, SIGHUP or SIGQUIT (on Windows Ctrl+C,
// Ctrl+Break, closing the console, logging off and shutting down) end the
// process as they would anyway, but first remove the files the run is in the
// middle of writing and erase the progress line. The files are registered
// here while they are written. The clean-up runs once and to its end, on a
// thread of its own, whatever else arrives meanwhile; steps that must not be
// split by it (a file created and registered, the result put in place) hold
// it off while they last.
#pragma once

#include <string_view>

#include "platform/file_error.h"

namespace loadsplit {

// Starts watching for the signals above, except those the process was
// started ignoring. On POSIX systems they are blocked in the calling thread
// and taken by a thread of their own, so call it before any other thread is
// started: every thread started later inherits the blocking. Once per
// process; later calls do nothing.
void watchInterrupts();

// Has the file at `path` removed if the run is interrupted from now on.
// False, and nothing registered, when the path is too long for the buffers or
// every slot is taken.
bool removeOnInterrupt(std::string_view path);

// Forgets `path`: the file is whole or already gone. Nothing happens for a
// path that was not registered.
void keepOnInterrupt(std::string_view path);

// Bytes for standard error when the run is interrupted (the blanks that
// erase a progress line); empty when there is nothing to erase. Longer texts
// are cut to the buffer.
void eraseOnInterrupt(std::string_view bytes);

// While one lives, an interrupt waits: its clean-up begins once the scope
// ends, so the steps inside are done whole or not at all. For steps of a
// moment only (a create and its registration, a rename and its unregistering);
// not nested. Once a clean-up has begun, making one waits until the process
// ends.
struct InterruptsHeldOff {
  InterruptsHeldOff();
  ~InterruptsHeldOff();
  InterruptsHeldOff(const InterruptsHeldOff&) = delete;
  InterruptsHeldOff& operator=(const InterruptsHeldOff&) = delete;
};

// The clean-up of an interrupted run: waits until nothing holds interrupts
// off, then removes every registered file and writes the erasing bytes. Runs
// once: a second call, from whatever thread, waits until the process ends,
// which its caller is about to do. Not for a signal handler: it waits.
void cleanUpInterruptedRun();

// Before the job stops (Ctrl+Z): takes the progress line from its thread
// and writes the erasing bytes, then forgets them, since the line is gone
// until it is drawn again. False when an interrupt has already closed the
// line; a true one is followed, once the job goes on, by
// lineMayBeDrawnAgain. Not for a signal handler: it may wait a moment.
bool eraseLineBeforeStop();
void lineMayBeDrawnAgain();

// The files registered at most at once.
inline constexpr int kFilesRemovedOnInterrupt = 4;

// What the clean-up of a stopped run did with the files registered.
struct StoppedRunFiles {
  int removed = 0;  // registered and gone
  // Registered and still there: paths[0..left) with why[0..left); the paths
  // stay valid until the process ends.
  int left = 0;
  const char* paths[kFilesRemovedOnInterrupt] = {};
  FileError why[kFilesRemovedOnInterrupt] = {};
};

// The same clean-up for a run that cannot go on where it stands (an
// allocation failed), called from the thread that stopped: one that is
// inside an InterruptsHeldOff itself does not wait for it, and its step is
// cut short. Returns, for the caller to tell what became of the files and
// end the process; allocates nothing.
StoppedRunFiles cleanUpStoppedRun();

}  // namespace loadsplit
