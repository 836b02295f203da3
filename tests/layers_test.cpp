// The layers run one way: a source of one layer includes headers of its own
// layer and of those below it only, the code pages at the bottom and the
// driver at the top. Unit tests beside their modules may reach higher, for
// their fixtures, and are left out.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace loadsplit {
namespace {

// From the bottom up.
const std::vector<std::string> kLayers = {"charset", "platform", "common", "input",
                                          "listing", "search",   "report", "driver"};

int rankOf(const std::string& layer) {
  for (std::size_t i = 0; i < kLayers.size(); ++i) {
    if (kLayers[i] == layer) return static_cast<int>(i);
  }
  return -1;
}

TEST(Layers, IncludesGoOnlyDown) {
  const std::filesystem::path sources = std::filesystem::path(LOADSPLIT_SOURCE_DIR) / "src";
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(sources)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = entry.path().filename().string();
    const std::string extension = entry.path().extension().string();
    if ((extension != ".cpp" && extension != ".h") || name.ends_with("_test.cpp")) continue;
    const std::string layer = entry.path().parent_path().filename().string();
    SCOPED_TRACE(layer + "/" + name);
    const int rank = rankOf(layer);
    ASSERT_GE(rank, 0) << "a folder that is no layer";
    ++files;
    std::ifstream in(entry.path());
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("#include \"", 0) != 0) continue;
      const std::size_t slash = line.find('/');
      if (slash == std::string::npos) continue;  // the generated version header
      const std::string included = line.substr(10, slash - 10);
      EXPECT_LE(rankOf(included), rank) << line;
      EXPECT_GE(rankOf(included), 0) << line;
    }
  }
  EXPECT_GT(files, 50) << "the sources were not found in " << sources;
}

}  // namespace
}  // namespace loadsplit
