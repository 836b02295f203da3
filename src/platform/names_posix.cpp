#include <climits>

#include "platform/names.h"

namespace loadsplit {

// A POSIX name is bytes; whatever the terminal typed is what the files hold.
std::string nameFromTypedBytes(std::string_view bytes) { return std::string(bytes); }

FileError typedNameError(std::string_view) { return FileError::kNone; }

std::size_t longestTypedName() { return PATH_MAX - 1; }

std::vector<std::string> programArguments(int argc, const char* const* argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i] != nullptr ? argv[i] : "");
  return arguments;
}

}  // namespace loadsplit
