#include "common/wide_count.h"

#include <algorithm>

namespace loadsplit {

namespace {

// The product of two words as (high, low), from their 32-bit halves.
WideCount wordProduct(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t aLow = a & 0xFFFFFFFF, aHigh = a >> 32;
  const std::uint64_t bLow = b & 0xFFFFFFFF, bHigh = b >> 32;
  const std::uint64_t lowLow = aLow * bLow;
  const std::uint64_t lowHigh = aLow * bHigh;
  const std::uint64_t highLow = aHigh * bLow;
  const std::uint64_t highHigh = aHigh * bHigh;
  const std::uint64_t middle = (lowLow >> 32) + (lowHigh & 0xFFFFFFFF) + (highLow & 0xFFFFFFFF);
  return WideCount{highHigh + (lowHigh >> 32) + (highLow >> 32) + (middle >> 32),
                   (middle << 32) | (lowLow & 0xFFFFFFFF)};
}

}  // namespace

WideCount operator*(WideCount a, std::uint64_t m) {
  // The common case, both within 32 bits, in one multiplication.
  if (a.high == 0 && (a.low | m) <= 0xFFFFFFFF) return WideCount{a.low * m};
  const WideCount low = wordProduct(a.low, m);
  const WideCount high = wordProduct(a.high, m);
  if (high.high != 0) return kMostWide;
  return WideCount{high.low, 0} + low;
}

double toDouble(WideCount a) {
  return static_cast<double>(a.high) * 18446744073709551616.0 + static_cast<double>(a.low);
}

std::string decimalText(WideCount a) {
  // Division by 10 on four 32-bit parts, the highest first: at most 39 digits.
  std::uint32_t parts[4] = {
      static_cast<std::uint32_t>(a.high >> 32), static_cast<std::uint32_t>(a.high),
      static_cast<std::uint32_t>(a.low >> 32), static_cast<std::uint32_t>(a.low)};
  std::string digits;
  do {
    std::uint64_t remainder = 0;
    for (std::uint32_t& part : parts) {
      const std::uint64_t value = (remainder << 32) | part;
      part = static_cast<std::uint32_t>(value / 10);
      remainder = value % 10;
    }
    digits.push_back(static_cast<char>('0' + remainder));
  } while (parts[0] != 0 || parts[1] != 0 || parts[2] != 0 || parts[3] != 0);
  std::reverse(digits.begin(), digits.end());
  return digits;
}

}  // namespace loadsplit
