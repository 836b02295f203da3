// Hints to the system about how the program's large blocks of memory are
// used. A hint never changes what the memory holds, and a system that cannot
// take one is left as it is.
#pragma once

#include <cstddef>

namespace loadsplit {

// Asks for the memory [start, start + bytes) to be given in large pages where
// the system has them, so that filling a table of tens of megabytes for the
// first time faults in a few large pages rather than thousands of small ones.
// Only whole large pages inside the range are affected; fails silently.
void adviseLargePages(void* start, std::size_t bytes);

}  // namespace loadsplit
