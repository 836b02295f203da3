// The cores this process may run on: what the system lets it use, which a
// container or an affinity mask may hold below the machine's count.
#pragma once

namespace loadsplit {

// Returns the cores the process may run on, at least 1.
int usableCores();

}  // namespace loadsplit
