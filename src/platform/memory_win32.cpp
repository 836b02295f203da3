#include "platform/memory.h"

namespace loadsplit {

// Large pages on Windows need a privilege that a user's process does not
// hold, and must be asked for when the memory is reserved: nothing to hint.
void adviseLargePages(void*, std::size_t) {}

}  // namespace loadsplit
