// libFuzzer target for the loads file: each input, as the file's content,
// goes through checkLoadsFileContent in a temporary folder of the fuzzer's own.
// Besides crashes, leaks and undefined behaviour, a broken promise of any step
// stops the fuzzer: the abort names the check.

#include <stdlib.h>  // mkdtemp

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "loads_checks.h"

namespace {

std::string folder;

void removeFolder() {
  if (folder.empty()) return;
  std::error_code ignored;
  std::filesystem::current_path(std::filesystem::temp_directory_path(ignored), ignored);
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string pattern = (std::filesystem::temp_directory_path() / "loads-fuzz-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  folder = pattern;
  std::filesystem::current_path(folder);
  std::atexit(removeFolder);
  // The run summary of every input would drown libFuzzer's own lines, which go to standard error.
  std::FILE* null = std::freopen("/dev/null", "w", stdout);
  if (null == nullptr) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  loadsplit::checkLoadsFileContent(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
