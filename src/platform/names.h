// The names the user gives: the typed base name and the program's arguments,
// in the spelling every other platform call takes. Elsewhere that is the
// user's bytes, untouched. On Windows it is UTF-8, whatever code page the
// console types in, and the files are opened by the names' UTF-16 form, so a
// name in any language reaches the file it names.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_error.h"

namespace loadsplit {

// The word read from standard input as a name. On Windows the bytes are in
// the console's input code page (the system's OEM code page without a
// console) and come back as UTF-8; bytes that page cannot hold are kept as
// they come. Cannot fail.
std::string nameFromTypedBytes(std::string_view bytes);

// Why the typed name, as nameFromTypedBytes gave it, can name no file,
// before any file is asked: on Windows kNotInCodePage when a console typed
// it with "?" in it, its stand-in for letters its code page lacks (and a
// character no Windows name holds anyway); kNone otherwise, and elsewhere.
FileError typedNameError(std::string_view name);

// The most bytes a typed base name may have: the longest path the system
// takes (PATH_MAX less its closing zero on POSIX, the 32767 characters of a
// long path on Windows). A longer word names no file, so reading stops
// there rather than holding endless input. Cannot fail.
std::size_t longestTypedName();

// argv[1..argc-1] as names. On Windows they are taken from the process's
// UTF-16 command line instead, which argv has already narrowed to the ANSI
// code page and lost what it cannot hold; argv is used when the two do not
// agree in count. argv[argc] need not be a null pointer.
std::vector<std::string> programArguments(int argc, const char* const* argv);

}  // namespace loadsplit
