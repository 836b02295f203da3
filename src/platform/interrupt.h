// An interrupted run: SIGINT, SIGTERM or SIGHUP (on Windows Ctrl+C,
// Ctrl+Break and closing the console) end the process as they would anyway,
// but first remove the files the run is in the middle of writing and erase
// the progress line. The files are registered here while they are written;
// the cleanup touches only fixed buffers, so a signal handler may run it.
#pragma once

#include <string_view>

namespace loadsplit {

// Installs the handlers for the signals above, except those the process was
// started ignoring. Once per process; later calls do nothing.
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

// Removes every registered file and writes the erasing bytes. What the
// handlers do before the process ends; safe inside a signal handler.
void cleanUpInterruptedRun();

}  // namespace loadsplit
