#include "charset/cp866.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace loadsplit {

namespace {

std::string hex(std::string_view bytes) {
  std::string out;
  char buffer[4];
  // Unsigned, since a negative char would widen to an int printed as FFFFFF90 instead of 90.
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
  // ASCII takes 128 bytes, the upper half at least two each, and 52 characters a third: 128 + 256
  // + 48 + 4 = 436.
  EXPECT_EQ(out.size(), 128u + 128u * 2u + 48u /*box drawing*/ + 4u /* ∙ √ № ■ */);
}

TEST(Cp866, Utf8IsShownInCp866WithAQuestionMarkForWhatItCannotHold) {
  const struct {
    const char* name;
    std::string utf8;
    std::string cp866;
  } cases[] = {
      {"ASCII, control bytes too", "data\t1.txt\n", "data\t1.txt\n"},
      {"Russian", "Ёж груз", "\xF0\xA6 \xA3\xE0\xE3\xA7"},
      {"the rest of CP866", "ЇєЎ│█°√№\xC2\xA0", "\xF4\xF3\xF6\xB3\xDB\xF8\xFB\xFC\xFF"},
      {"a letter CP866 lacks, of two, three and four bytes", "éа貨я😀", "?\xA0?\xEF?"},
      {"a stray continuation byte", "a\x80\xBF", "a??"},
      {"an overlong form", "\xC0\xAF\xE0\x80\xAF", "?????"},
      {"a surrogate", "\xED\xA0\x80", "???"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80\xF8", "?????"},
      {"a sequence cut short", "\xD0 \xE8\xB2", "? ??"},
      {"a single-byte code page, one '?' a letter", "\xE3\xF0\xF3\xE7", "????"},
  };
  for (const auto& c : cases) {
    std::string out = "x";
    cp866::appendFromUtf8(c.utf8, out);
    EXPECT_EQ(hex(out), hex("x" + c.cp866)) << c.name;
  }
  // Every byte comes back from the UTF-8 it shows as.
  for (int b = 0; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    std::string utf8, back;
    cp866::appendUtf8(byte, utf8);
    cp866::appendFromUtf8(utf8, back);
    EXPECT_EQ(hex(back), hex(byte));
  }
}

}  // namespace

}  // namespace loadsplit
