// Test support: expected texts are written in the tests as readable UTF-8 and
// turned into the program's encodings here, independently of the program's
// own tables, with "\n" turned into CR LF for file contents.
#pragma once

#include <string>
#include <string_view>

namespace loadsplit::testing {

// UTF-8 (Russian letters, Ё/ё and ASCII only) in CP866 and in CP1251.
std::string toCp866(std::string_view utf8);
std::string toCp1251(std::string_view utf8);
// Each "\n" as CR LF.
std::string withCrLf(std::string_view text);
// Replaces the number after `prefix` (up to the next CR or LF, or the end)
// with "#", so that texts holding a running time can be compared exactly.
std::string maskAfter(std::string text, std::string_view prefix);

}  // namespace loadsplit::testing
