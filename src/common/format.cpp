#include "common/format.h"

#include <charconv>
#include <cmath>

#include "common/texts.h"

namespace loadsplit {

void appendDecimal(std::string& out, std::uint64_t value) {
  // Room enough: the longest 64-bit value, signed or not, takes 20 characters.
  char buffer[24];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

void appendDecimal(std::string& out, std::int64_t value) {
  char buffer[24];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

void appendFixed(std::string& out, double value, int width, int precision) {
  // to_chars rounds exactly as glibc's printf does, on every platform.
  char buffer[400];
  auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
  if (result.ec != std::errc()) {  // beyond any mass the program can hold
    out += "?";
    return;
  }
  std::size_t length = static_cast<std::size_t>(result.ptr - buffer);
  // The test comes first because width - length is unsigned and would wrap for a longer number.
  if (length < static_cast<std::size_t>(width)) out.append(width - length, ' ');
  out.append(buffer, length);
}

void appendKilograms(std::string& out, std::int64_t mass) {
  appendFixed(out, static_cast<double>(mass) / 10000.0, 7, 3);
}

std::string powerOfTwoText(int n) {
  std::string reversed = "1";  // least significant digit first
  for (int i = 0; i < n; ++i) {
    int carry = 0;
    for (char& digit : reversed) {
      // With a carry of 1, digit 9 gives 19: 9 stays and 1 moves on.
      int d = (digit - '0') * 2 + carry;
      digit = static_cast<char>('0' + d % 10);
      carry = d / 10;
    }
    if (carry) reversed.push_back(static_cast<char>('0' + carry));
  }
  return std::string(reversed.rbegin(), reversed.rend());
}

void appendReadableBytes(std::string& out, WideCount bytes, int decimals) {
  if (bytes < std::uint64_t{1024}) {
    appendDecimal(out, bytes.low);
    out += texts::kBytes.view();
    return;
  }
  const std::string_view units[] = {texts::kKibibytes, texts::kMebibytes, texts::kGibibytes,
                                    texts::kTebibytes, texts::kPebibytes, texts::kExbibytes,
                                    texts::kZebibytes, texts::kYobibytes};
  // A figure that would round up to 1024.0 of a unit is told in the next one.
  const double roundsUp = 1024.0 - 0.5 * std::pow(10.0, -decimals);
  double value = toDouble(bytes) / 1024.0;
  std::size_t unit = 0;
  while (value >= roundsUp && unit + 1 < std::size(units)) {
    value /= 1024.0;
    ++unit;
  }
  appendFixed(out, value, 1, decimals);
  out += units[unit];
}

}  // namespace loadsplit
