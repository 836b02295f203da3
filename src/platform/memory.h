// Hints to the system about how the program's large blocks of memory are
// used, and the allocator of the large tables that gives them. A hint never
// changes what the memory holds, and a system that cannot take one is left
// as it is.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace loadsplit {

// Asks for the memory [start, start + bytes) to be given in large pages where
// the system has them, so that filling a table of tens of megabytes for the
// first time faults in a few large pages rather than thousands of small ones.
// Only whole large pages inside the range are affected; fails silently.
void adviseLargePages(void* start, std::size_t bytes);

// Columns of this many bytes or more ask for large pages.
inline constexpr std::size_t kLargeColumnBytes = std::size_t{4} << 20;

// Gives a vector's new elements no value: a table's columns are written whole
// right after they grow, by several threads at once, and on some systems
// taking fresh memory for the first time costs more than the walks over it,
// which large pages cut down.
template <typename T>
struct UnsetAllocator {
  using value_type = T;
  UnsetAllocator() = default;
  template <typename U>
  UnsetAllocator(const UnsetAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) {
    T* memory = std::allocator<T>().allocate(n);
    if (n * sizeof(T) >= kLargeColumnBytes) adviseLargePages(memory, n * sizeof(T));
    return memory;
  }
  void deallocate(T* p, std::size_t n) noexcept { std::allocator<T>().deallocate(p, n); }
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  template <typename U>
  bool operator==(const UnsetAllocator<U>&) const noexcept {
    return true;
  }
};

template <typename T>
using TableColumn = std::vector<T, UnsetAllocator<T>>;

}  // namespace loadsplit
