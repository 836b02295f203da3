#include "charset/cp866.h"

namespace loadsplit {

namespace cp866 {
namespace {

// Code points of the CP866 bytes 0xB0..0xFF (box drawing, then р..я and the rest).
constexpr char16_t kUpper[80] = {
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B,
    0x044C, 0x044D, 0x044E, 0x044F, 0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,
};

char32_t codePointOf(unsigned char b) {
  if (b < 0x80) return b;
  if (b < 0xB0) return 0x410 + (b - 0x80);
  return kUpper[b - 0xB0];
}

// byteOf knows the letters the texts use; a name may hold any of the 256.
int byteOfAny(char32_t c) {
  if (const int b = byteOf(c); b >= 0) return b;
  for (int i = 0; i < 80; ++i) {
    if (kUpper[i] == c) return 0xB0 + i;
  }
  return -1;
}

// The character of the well-formed UTF-8 sequence at the start of `bytes`,
// and its length; a length of 0 when there is none.
std::size_t decodeOne(std::string_view bytes, char32_t& c) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (lead < 0x80) {
    c = lead;
    return 1;
  }
  // C0, C1 and F5..FF lead only overlong or out-of-range forms.
  std::size_t length = 0;
  char32_t least = 0;
  if (lead >= 0xC2 && lead < 0xE0) {
    length = 2;
    c = lead & 0x1F;
    least = 0x80;
  } else if (lead >= 0xE0 && lead < 0xF0) {
    length = 3;
    c = lead & 0x0F;
    least = 0x800;
  } else if (lead >= 0xF0 && lead < 0xF5) {
    length = 4;
    c = lead & 0x07;
    least = 0x10000;
  } else {
    return 0;
  }
  if (bytes.size() < length) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(bytes[k]);
    if ((next & 0xC0) != 0x80) return 0;
    c = (c << 6) | (next & 0x3F);
  }
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) return 0;
  return length;
}

}  // namespace

void appendFromUtf8(std::string_view utf8, std::string& out) {
  while (!utf8.empty()) {
    char32_t c = 0;
    const std::size_t length = decodeOne(utf8, c);
    if (length == 0) {
      out.push_back('?');
      utf8.remove_prefix(1);
      continue;
    }
    const int b = byteOfAny(c);
    out.push_back(b >= 0 ? static_cast<char>(b) : '?');
    utf8.remove_prefix(length);
  }
}

void appendUtf8(std::string_view cp866Bytes, std::string& out) {
  for (char ch : cp866Bytes) {
    char32_t c = codePointOf(static_cast<unsigned char>(ch));
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
}

}  // namespace cp866

}  // namespace loadsplit
