/*
 * Turns readable test texts into the bytes the program is expected to write. recode decodes the
 * UTF-8 and asks a map for each non-ASCII letter's byte; the maps compute it from the letter's
 * place in the alphabet.
 */
#include "encodings.h"

namespace loadsplit::testing {

namespace {

template <typename Map>
std::string recode(std::string_view utf8, Map map) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    unsigned char lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      out += static_cast<char>(lead);
      ++i;
      continue;
    }
    // Reads two-byte sequences only: D0 B3 gives 0x433, which becomes A3 in CP866 and E3 in
    // CP1251.
    char32_t c = ((lead & 0x1F) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F);
    out += static_cast<char>(map(c));
    i += 2;
  }
  return out;
}

}  // namespace

std::string toCp866(std::string_view utf8) {
  return recode(utf8, [](char32_t c) -> int {
    if (c == 0x401) return 0xF0;
    if (c == 0x451) return 0xF1;
    // CP866 splits the small letters: the first sixteen follow the capitals, the rest start at
    // 0xE0.
    if (c < 0x440) return 0x80 + (c - 0x410);
    return 0xE0 + (c - 0x440);
  });
}

std::string toCp1251(std::string_view utf8) {
  return recode(utf8, [](char32_t c) -> int {
    if (c == 0x401) return 0xA8;
    if (c == 0x451) return 0xB8;
    return 0xC0 + (c - 0x410);
  });
}

std::string withCrLf(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::string maskAfter(std::string text, std::string_view prefix) {
  std::string out;
  std::size_t from = 0;
  for (std::size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, from)) {
    std::size_t start = at + prefix.size();
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    out.append(text, from, start - from);
    out += '#';
    // Resuming at the line end keeps it: "t = 0.12\r\n" with prefix "t = " becomes "t = #\r\n".
    from = end;
  }
  out.append(text, from, std::string::npos);
  return out;
}

}  // namespace loadsplit::testing
