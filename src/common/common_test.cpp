/*
 * Exercises, through the one header common.h, the text encoding, its UTF-8 display and the number
 * formatting. The encoding tests compare bytes as hex text; the formatting tests compare whole
 * strings, with printf as the model for fixed-point numbers.
 */
#include "common/common.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string hex(std::string_view bytes) {
  std::string out;
  // Two hex digits, a space and the terminating zero fill the four bytes exactly.
  char buffer[4];
  for (unsigned char c : bytes) {
    std::snprintf(buffer, sizeof buffer, "%02X ", c);
    out += buffer;
  }
  return out;
}

TEST(Cp866, TextsAreEncodedAtCompileTime) {
  static_assert(CP866("Решение").size == 7);
  EXPECT_EQ(hex(CP866("Решение").view()), "90 A5 E8 A5 AD A8 A5 ");
  EXPECT_EQ(hex(CP866("АЯапряЁё№ m1").view()), "80 9F A0 AF E0 EF F0 F1 FC 20 6D 31 ");
  // The text opens with a line feed, 0A, before its first letters Р and е.
  EXPECT_EQ(hex(texts::kSavedIn.view().substr(0, 3)), "0A 90 A5 ");
}

TEST(Cp866, EveryByteShowsAsUtf8) {
  const struct {
    std::string cp866;
    std::string utf8;
  } cases[] = {
      {"abc\n", "abc\n"},
      {std::string(CP866("Результат сохранён").view()), "Результат сохранён"},
      {"\xB3\xC4\xDB", "│─█"},
      {"\xF2\xF8\xFC\xFF", "Є°№\xC2\xA0"},
  };
  for (const auto& c : cases) {
    std::string out;
    cp866::appendUtf8(c.cp866, out);
    EXPECT_EQ(out, c.utf8) << c.utf8;
  }
  // Every one of the 256 bytes has a character of its own.
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  std::string out;
  cp866::appendUtf8(all, out);
  EXPECT_EQ(out.size(), 128u + 128u * 2u + 48u /*box drawing*/ + 4u /* ∙ √ № ■ */);
}

TEST(Format, FixedMatchesPrintf) {
  // -0.0004 must keep its sign and print as -0.000; 1.0005 and 2.0015 have no exact binary form,
  // so their last digit depends on the value really stored.
  const double values[] = {0.0,    0.016,   0.25, 12.5, 1.0005,      2.0015,  899.99949,
                           0.0004, -0.0004, -5.5, 1e6,  214748.3647, 123.4565};
  for (double value : values) {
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
  appendKilograms(out, 10010);
  out += '|';
  appendKilograms(out, -20000);
  out += '|';
  // At ten characters this outgrows the width of 7 and must appear whole, without padding.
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
  // One more than the largest 64-bit unsigned number, so arithmetic in that type would fail here.
  EXPECT_EQ(powerOfTwoText(64), "18446744073709551616");
  EXPECT_EQ(powerOfTwoText(100), "1267650600228229401496703205376");
}

}  // namespace
