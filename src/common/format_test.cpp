/*
 * Pins the exact text of the number functions: appendFixed against snprintf over several widths,
 * the others against written-out strings.
 */
#include "common/format.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace loadsplit {

namespace {

TEST(Format, FixedMatchesPrintf) {
  const double values[] = {0.0,    0.016,   0.25, 12.5, 1.0005,      2.0015,  899.99949,
                           0.0004, -0.0004, -5.5, 1e6,  214748.3647, 123.4565};
  for (double value : values) {
    // Width 1 never pads, 5 just fits 0.016, and 7 puts two spaces before it.
    for (int width : {1, 5, 7}) {
      char expected[64];
      std::snprintf(expected, sizeof expected, "%*.3f", width, value);
      std::string out;
      appendFixed(out, value, width, 3);
      EXPECT_EQ(out, expected) << value << " width " << width;
    }
  }
}

TEST(Format, KilogramsAndDecimals) {
  std::string out;
  // 10010 units of 0.1 g are 1.001 kg, five characters padded to seven.
  appendKilograms(out, 10010);
  out += '|';
  appendKilograms(out, -20000);
  out += '|';
  appendKilograms(out, 2147483640);
  out += '|';
  appendDecimal(out, std::uint64_t{18446744073709551615u});
  out += '|';
  appendDecimal(out, std::int64_t{-42});
  EXPECT_EQ(out, "  1.001| -2.000|214748.364|18446744073709551615|-42");
}

TEST(Format, PowersOfTwoAreExact) {
  EXPECT_EQ(powerOfTwoText(0), "1");
  EXPECT_EQ(powerOfTwoText(4), "16");
  EXPECT_EQ(powerOfTwoText(30), "1073741824");
  // 2 to the power 64 needs 65 bits, so a 64-bit integer could not hold it.
  EXPECT_EQ(powerOfTwoText(64), "18446744073709551616");
  EXPECT_EQ(powerOfTwoText(100), "1267650600228229401496703205376");
}

}  // namespace

}  // namespace loadsplit
