// The millisecond clock: whole milliseconds since the process started, from a
// steady clock, so readings never go backwards.
#pragma once

namespace loadsplit {

// Returns the whole milliseconds elapsed since the process started.
double millisecondsSinceStart();

}  // namespace loadsplit
