/*
 * Converts text between UTF-8, UTF-16 and a given code page through the Windows conversion calls,
 * and prepares long paths for the wide file functions. Each conversion asks for the output length
 * first, then fills a string of exactly that size. Code page conversions go through UTF-16 as the
 * middle form, and widePath builds on utf16Of.
 */
#include "platform/utf16_win32.h"

namespace loadsplit {

std::wstring utf16Of(std::string_view utf8) {
  // The Windows call fails on a length of zero, so empty input returns early.
  if (utf8.empty()) return std::wstring();
  const int size = static_cast<int>(utf8.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
  return wide;
}

std::string utf8Of(std::wstring_view utf16) {
  if (utf16.empty()) return std::string();
  const int size = static_cast<int>(utf16.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, utf8.data(), length, nullptr, nullptr);
  return utf8;
}

std::string utf8FromCodePage(std::string_view bytes, UINT codePage) {
  if (bytes.empty()) return std::string();
  const int size = static_cast<int>(bytes.size());
  const int length = MultiByteToWideChar(codePage, 0, bytes.data(), size, nullptr, 0);
  if (length <= 0) return std::string(bytes);  // a code page Windows does not know
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(codePage, 0, bytes.data(), size, wide.data(), length);
  return utf8Of(wide);
}

std::string codePageFromUtf8(std::string_view utf8, UINT codePage) {
  const std::wstring wide = utf16Of(utf8);
  if (wide.empty()) return std::string();
  const int size = static_cast<int>(wide.size());
  const int length =
      WideCharToMultiByte(codePage, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  // When the code page cannot be used, the UTF-8 bytes come back unchanged.
  if (length <= 0) return std::string(utf8);
  std::string bytes(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(codePage, 0, wide.data(), size, bytes.data(), length, nullptr, nullptr);
  return bytes;
}

std::wstring widePath(std::string_view utf8) {
  std::wstring wide = utf16Of(utf8);
  // Below MAX_PATH less the room a file function may add (a name in a folder
  // of 248 characters at most), the plain form works everywhere.
  if (wide.size() < 240 || wide.rfind(L"\\\\?\\", 0) == 0) return wide;
  // The prefix turns off the resolving of relative parts and forward slashes, so the path is made
  // absolute first. With no buffer the call returns a size that counts the terminating null.
  const DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (length == 0) return wide;
  std::wstring full(length, L'\0');
  const DWORD written = GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
  // On success the count leaves out the null, so it is below `length`; otherwise the plain form is
  // returned.
  if (written == 0 || written >= length) return wide;
  full.resize(written);
  // \\server\share\f becomes \\?\UNC\server\share\f.
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);  // a share
  return L"\\\\?\\" + full;
}

}  // namespace loadsplit
