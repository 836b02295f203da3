// CP1251, the Windows code page for Cyrillic, as the result file uses it:
// each CP866 byte maps to one CP1251 byte or is dropped. ASCII stays, the
// Cyrillic letters and Ё, ё, № move, box drawing and the rare signs have no
// place and are dropped. The table is fixed at compile time.
#pragma once

#include <array>

namespace loadsplit {

namespace cp1251 {

// The CP1251 byte of each CP866 byte, or -1 where the byte is dropped.
constexpr std::array<short, 256> makeTableFromCp866() {
  std::array<short, 256> table{};
  for (int b = 0; b < 256; ++b) {
    if (b < 0x80) {
      table[b] = static_cast<short>(b);
    } else if (b < 0xB0) {
      table[b] = static_cast<short>(b + 0x40);  // А..Я, а..п
    } else if (b >= 0xE0 && b < 0xF0) {
      table[b] = static_cast<short>(b + 0x10);  // р..я
    } else {
      table[b] = -1;
    }
  }
  table[0xF0] = 0xA8;  // Ё
  table[0xF1] = 0xB8;  // ё
  table[0xFC] = 0xB9;  // №
  return table;
}

inline constexpr std::array<short, 256> kFromCp866 = makeTableFromCp866();

// The CP1251 byte for a CP866 byte, or -1 when the byte is dropped.
inline int byteFromCp866(unsigned char cp866Byte) { return kFromCp866[cp866Byte]; }

}  // namespace cp1251

}  // namespace loadsplit
