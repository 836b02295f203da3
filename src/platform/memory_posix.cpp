#include <sys/mman.h>

#include <cstdint>

#include "platform/memory.h"

namespace loadsplit {

void adviseLargePages(void* start, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
  // Transparent huge pages of 2 MB, which the kernel gives to ranges that ask
  // for them where it gives them to none by default.
  constexpr std::uintptr_t kLargePage = std::uintptr_t{1} << 21;
  const std::uintptr_t from =
      (reinterpret_cast<std::uintptr_t>(start) + kLargePage - 1) & ~(kLargePage - 1);
  const std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(start) + bytes) & ~(kLargePage - 1);
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
  (void)start;
  (void)bytes;
#endif
}

}  // namespace loadsplit
