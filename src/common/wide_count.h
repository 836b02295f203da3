// Counts of blocks and of bytes that may pass 64 bits: 100 loads have up to
// C(100, 50), about 10^29, optimal first parts, and their listing some 10^32
// bytes. 128 bits hold every such count exactly; arithmetic that would pass
// them stops at the most they hold. Plain words, so that a 32-bit build,
// which has no 128-bit integer, counts the same.
#pragma once

#include <compare>
#include <cstdint>
#include <ostream>
#include <string>

namespace loadsplit {

struct WideCount {
  // high before low, so that the members' order is the numbers' order.
  std::uint64_t high = 0;
  std::uint64_t low = 0;

  constexpr WideCount() = default;
  // Any 64-bit count is a wide count, which is why this converts unasked.
  constexpr WideCount(std::uint64_t value) : low(value) {}  // NOLINT(google-explicit-constructor)
  constexpr WideCount(std::uint64_t highWord, std::uint64_t lowWord)
      : high(highWord), low(lowWord) {}

  friend constexpr auto operator<=>(const WideCount&, const WideCount&) = default;
  friend constexpr bool operator==(const WideCount&, const WideCount&) = default;
};

inline constexpr WideCount kMostWide{~std::uint64_t{0}, ~std::uint64_t{0}};

// a + b, or kMostWide where the sum would pass it.
constexpr WideCount operator+(WideCount a, WideCount b) {
  const std::uint64_t low = a.low + b.low;
  const std::uint64_t high = a.high + b.high;
  const std::uint64_t carried = high + (low < a.low ? 1 : 0);
  if (high < a.high || carried < high) return kMostWide;
  return WideCount{carried, low};
}

// a - b for b <= a; 0 where b is larger.
constexpr WideCount operator-(WideCount a, WideCount b) {
  if (b >= a) return WideCount{};
  return WideCount{a.high - b.high - (a.low < b.low ? 1 : 0), a.low - b.low};
}

// a * m, or kMostWide where the product would pass it.
WideCount operator*(WideCount a, std::uint64_t m);

// The count where it fits 64 bits, else the most 64 bits hold.
constexpr std::uint64_t cappedTo64(WideCount a) { return a.high != 0 ? ~std::uint64_t{0} : a.low; }

// The nearest double, for shares and sizes shown to one decimal.
double toDouble(WideCount a);

// The decimal digits of `a`, with no sign or separator.
std::string decimalText(WideCount a);

// For test messages.
inline std::ostream& operator<<(std::ostream& out, const WideCount& a) {
  return out << decimalText(a);
}

}  // namespace loadsplit
