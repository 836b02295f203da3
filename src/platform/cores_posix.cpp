#include <sched.h>

#include <thread>

#include "platform/cores.h"

namespace loadsplit {

int usableCores() {
#ifdef CPU_COUNT
  // A process held to some cores by its affinity would only crowd them with
  // a thread per core of the machine.
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
#endif
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : static_cast<int>(cores);
}

}  // namespace loadsplit
