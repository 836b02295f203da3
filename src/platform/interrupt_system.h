// The system's side of the interrupt registry (interrupt.h): the two calls
// its clean-up makes, on the thread that takes the signals (POSIX) or the
// console's control handler's (Windows), while the run's other threads may
// hold any lock: each calls the system alone. Only the interrupt sources use it.
#pragma once

#include <cstddef>

#include "platform/file_error.h"

namespace loadsplit {

// Removes the file at the NUL-terminated `path`. kNone once nothing has the
// name (removed, or never made); else why it stays.
FileError removeNow(const char* path);

// Writes bytes to standard error unbuffered; failures are ignored.
void writeErrorNow(const char* bytes, std::size_t length);

}  // namespace loadsplit
