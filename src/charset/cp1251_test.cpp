/*
 * Walks all 256 CP866 bytes range by range, expecting a kept value, a fixed shift or -1, so a
 * moved table boundary fails.
 */
#include "charset/cp1251.h"

#include <gtest/gtest.h>

namespace loadsplit {

namespace {

TEST(Cp1251, MapsEveryCp866ByteByTheTable) {
  for (int b = 0; b < 0x80; ++b) EXPECT_EQ(cp1251::byteFromCp866(static_cast<unsigned char>(b)), b);
  for (int b = 0x80; b < 0xB0; ++b)
    EXPECT_EQ(cp1251::byteFromCp866(static_cast<unsigned char>(b)), b + 0x40);
  for (int b = 0xB0; b < 0xE0; ++b)
    EXPECT_EQ(cp1251::byteFromCp866(static_cast<unsigned char>(b)), -1);
  for (int b = 0xE0; b < 0xF0; ++b)
    EXPECT_EQ(cp1251::byteFromCp866(static_cast<unsigned char>(b)), b + 0x10);
  // Indexed by b - 0xF0: entry 12 stands for byte 0xFC, so № must come out as 0xB9.
  const int rest[16] = {0xA8, 0xB8, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0xB9, -1, -1, -1};
  for (int b = 0xF0; b <= 0xFF; ++b) {
    EXPECT_EQ(cp1251::byteFromCp866(static_cast<unsigned char>(b)), rest[b - 0xF0]) << b;
  }
}

}  // namespace

}  // namespace loadsplit
