// The system's side of the interrupt registry (interrupt.h): the two calls
// its cleanup makes, each safe inside a signal handler. Only the interrupt
// sources use it.
#pragma once

#include <cstddef>

namespace loadsplit {

// Removes the file at the NUL-terminated `path`; failures are ignored.
void removeNow(const char* path);

// Writes bytes to standard error unbuffered; failures are ignored.
void writeErrorNow(const char* bytes, std::size_t length);

}  // namespace loadsplit
