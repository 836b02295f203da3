#include <windows.h>

#include "platform/names.h"
#include "platform/utf16_win32.h"

// The C runtime's own split of the UTF-16 command line, by the rules it split
// argv by; msvcrt.dll has it, where CommandLineToArgvW would bring in shell32.
extern "C" int __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** environment,
                              int expandWildcards, int* startInfo);

namespace loadsplit {

std::string nameFromTypedBytes(std::string_view bytes) {
  // The console types in its input code page, which need not be the ANSI one
  // the narrow file functions would read the name in: 866 against 1251 on a
  // Russian system.
  UINT codePage = GetConsoleCP();
  if (codePage == 0) codePage = GetOEMCP();
  return utf8FromCodePage(bytes, codePage);
}

FileError typedNameError(std::string_view name) {
  DWORD mode = 0;
  const bool fromConsole = GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
  return fromConsole && name.find('?') != std::string_view::npos ? FileError::kNotInCodePage
                                                                 : FileError::kNone;
}

// The long-path limit the \\?\ form lifts MAX_PATH to, in UTF-16 units,
// counted in the bytes typed: one a character in a console's single-byte
// code page.
std::size_t longestTypedName() { return 32767; }

std::vector<std::string> programArguments(int argc, const char* const* argv) {
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** wide = nullptr;
  wchar_t** environment = nullptr;
  int startInfo = 0;
  if (__wgetmainargs(&count, &wide, &environment, 0, &startInfo) >= 0 && wide != nullptr &&
      count == argc) {
    for (int i = 1; i < count; ++i) arguments.push_back(utf8Of(wide[i] != nullptr ? wide[i] : L""));
    return arguments;
  }
  for (int i = 1; i < argc; ++i) {
    arguments.push_back(utf8FromCodePage(argv[i] != nullptr ? argv[i] : "", CP_ACP));
  }
  return arguments;
}

}  // namespace loadsplit
