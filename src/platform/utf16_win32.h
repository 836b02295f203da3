// UTF-8 names and their UTF-16 form, for the Windows sources alone: inside the
// program a name is UTF-8 (names.h), and Windows is asked by the wide
// functions. Not a service of its own; nothing outside src/platform/*_win32
// includes it.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace loadsplit {

// The UTF-16 form of UTF-8 bytes; a byte that is no UTF-8 becomes U+FFFD.
std::wstring utf16Of(std::string_view utf8);

// The UTF-8 form of UTF-16 text; a lone surrogate becomes U+FFFD.
std::string utf8Of(std::wstring_view utf16);

// Bytes in the code page `codePage` as UTF-8; "" for "".
std::string utf8FromCodePage(std::string_view bytes, UINT codePage);

// UTF-8 as bytes of `codePage`, with '?' for what it cannot hold.
std::string codePageFromUtf8(std::string_view utf8, UINT codePage);

// The name to give a wide file function for the UTF-8 path: as it is when it
// is short, and otherwise made absolute with the \\?\ prefix, which lifts the
// 260-character limit where the file system allows longer paths.
std::wstring widePath(std::string_view utf8);

}  // namespace loadsplit
