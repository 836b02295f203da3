// Every input of the fuzzer's corpus, the regressions among them, replayed
// through the fuzzer's checks in every build, whatever the compiler: a fault
// once found stays found without clang or libFuzzer.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "loads_checks.h"
#include "temp_dir.h"

namespace loadsplit {

using namespace testing;  // the test folders and files

namespace {

using FuzzCorpus = TempDirTest;

TEST_F(FuzzCorpus, EveryInputKeepsThePromises) {
  std::vector<std::filesystem::path> inputs;
  for (const auto& entry : std::filesystem::directory_iterator(LOADSPLIT_CORPUS_DIR)) {
    if (entry.is_regular_file()) inputs.push_back(entry.path());
  }
  std::sort(inputs.begin(), inputs.end());
  ASSERT_GE(inputs.size(), 20u) << "the corpus is at " << LOADSPLIT_CORPUS_DIR;
  for (const auto& input : inputs) {
    // A broken promise aborts the process: the last name shown is the input.
    std::fprintf(stderr, "replaying %s\n", input.filename().string().c_str());
    ::testing::internal::CaptureStdout();  // each run prints its summary
    checkLoadsFileContent(readFile(input.string()));
    ::testing::internal::GetCapturedStdout();
  }
}

}  // namespace

}  // namespace loadsplit
