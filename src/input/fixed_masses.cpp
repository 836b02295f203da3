#include "input/fixed_masses.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace loadsplit {

namespace {

// The whole grams of a mass in kilograms, read from the shortest decimal that
// gives back the same double: that is the mass as the file wrote it, so 1.001
// gives 1001 g where the product 1.001 * 1000.0 would fall just below.
bool wholeGrams(double kilograms, std::int64_t& grams) {
  if (!(std::fabs(kilograms) < 1e9)) return false;  // also NaN
  // Under a gram the text would start "0.000" anyway, and for a mass as small
  // as 1e-100 it would not fit in the buffer.
  if (std::fabs(kilograms) < 0.001) {
    grams = 0;
    return true;
  }
  char text[64];
  auto result = std::to_chars(text, text + sizeof text, kilograms, std::chars_format::fixed);
  if (result.ec != std::errc()) return false;
  const char* p = text;
  bool negative = *p == '-';
  if (negative) ++p;
  std::int64_t value = 0;
  for (; p < result.ptr && *p != '.'; ++p) value = value * 10 + (*p - '0');
  if (p < result.ptr) ++p;  // the point
  for (int decimals = 0; decimals < 3; ++decimals) {
    int digit = p < result.ptr ? *p++ - '0' : 0;
    value = value * 10 + digit;
  }
  grams = negative ? -value : value;
  return true;
}

}  // namespace

Status toFixedMasses(const LoadTable& table, std::vector<FixedMass>& w) {
  w.assign(static_cast<std::size_t>(table.n) + 1, 0);
  for (int i = 1; i <= table.n; ++i) {
    std::int64_t grams = 0;
    if (!wholeGrams(table.m[i], grams) || grams * 10 > INT32_MAX || grams * 10 < INT32_MIN) {
      return failure(texts::kMassTooLarge).number(i);
    }
    w[i] = static_cast<FixedMass>(grams * 10);
  }
  return success();
}

}  // namespace loadsplit
