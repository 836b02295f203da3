#include <windows.h>

#include <bit>
#include <thread>

#include "platform/cores.h"

namespace loadsplit {

int usableCores() {
  // A process held to some cores by its affinity would only crowd them with
  // a thread per core of the machine.
  DWORD_PTR process = 0, system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
    return std::popcount(static_cast<unsigned long long>(process));
  }
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : static_cast<int>(cores);
}

}  // namespace loadsplit
