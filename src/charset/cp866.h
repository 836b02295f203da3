// CP866, the Russian DOS and console code page, in both directions.
// encodeCp866 turns a UTF-8 literal into CP866 bytes at compile time, so the
// program's texts stay readable in the source; a character CP866 lacks is a
// compile error. appendUtf8 shows CP866 bytes to a UTF-8 terminal, and
// appendFromUtf8 shows UTF-8 names where everything else is CP866.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace loadsplit {

namespace cp866 {

// A CP866 text of at most N - 1 bytes held by value, usable in constexpr.
template <std::size_t N>
struct Text {
  char bytes[N] = {};
  std::size_t size = 0;
  constexpr std::string_view view() const { return std::string_view(bytes, size); }
  constexpr operator std::string_view() const { return view(); }
};

// The CP866 byte of a Unicode code point, or -1 when CP866 has none.
constexpr int byteOf(char32_t c) {
  if (c < 0x80) return static_cast<int>(c);
  if (c >= 0x410 && c <= 0x43F) return static_cast<int>(c - 0x410 + 0x80);  // А..Я, а..п
  if (c >= 0x440 && c <= 0x44F) return static_cast<int>(c - 0x440 + 0xE0);  // р..я
  switch (c) {
    case 0x401:
      return 0xF0;  // Ё
    case 0x451:
      return 0xF1;  // ё
    case 0x2116:
      return 0xFC;  // №
    default:
      return -1;
  }
}

// Decodes a UTF-8 literal and encodes it in CP866. Throws (a compile error in
// a constant expression) on malformed UTF-8 or a character outside CP866.
template <std::size_t N>
constexpr Text<N> encode(const char (&utf8)[N]) {
  Text<N> out;
  std::size_t i = 0;
  while (i + 1 < N) {  // the last byte is the literal's terminating zero
    unsigned char lead = static_cast<unsigned char>(utf8[i]);
    char32_t c = 0;
    std::size_t extra = 0;
    if (lead < 0x80) {
      c = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      c = lead & 0x1F;
      extra = 1;
    } else if ((lead & 0xF0) == 0xE0) {
      c = lead & 0x0F;
      extra = 2;
    } else {
      throw "unsupported UTF-8 sequence";
    }
    if (i + extra + 1 >= N) throw "truncated UTF-8 sequence";
    for (std::size_t k = 1; k <= extra; ++k) {
      unsigned char cont = static_cast<unsigned char>(utf8[i + k]);
      if ((cont & 0xC0) != 0x80) throw "bad UTF-8 continuation byte";
      c = (c << 6) | (cont & 0x3F);
    }
    int b = byteOf(c);
    if (b < 0) throw "character not in CP866";
    out.bytes[out.size++] = static_cast<char>(b);
    i += extra + 1;
  }
  return out;
}

// Appends the UTF-8 form of the CP866 bytes to out. Every byte has a character.
void appendUtf8(std::string_view cp866Bytes, std::string& out);

// Appends the CP866 form of UTF-8 bytes to out. A character CP866 lacks
// becomes one '?', as Windows shows it in a code page that lacks it; so does
// each byte that is no part of a well-formed UTF-8 character (a stray
// continuation byte, a cut or overlong sequence, a surrogate, beyond
// U+10FFFF), so that a name in a single-byte code page shows a '?' a letter.
void appendFromUtf8(std::string_view utf8, std::string& out);

}  // namespace cp866

// A CP866 text from a UTF-8 literal, made at compile time.
#define CP866(literal) (::loadsplit::cp866::encode(literal))

}  // namespace loadsplit
