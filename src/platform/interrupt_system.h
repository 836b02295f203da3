// The system's side of the interrupt registry (interrupt.h): the two calls
// its cleanup makes, each safe inside a signal handler. Only the interrupt
// sources use it.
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
