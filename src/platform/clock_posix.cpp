#include <chrono>

#include "platform/clock.h"

namespace loadsplit {

namespace {
// Taken while the program starts, before main.
const std::chrono::steady_clock::time_point gProcessStart = std::chrono::steady_clock::now();
}  // namespace

double millisecondsSinceStart() {
  auto elapsed = std::chrono::steady_clock::now() - gProcessStart;
  return static_cast<double>(
      std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

}  // namespace loadsplit
