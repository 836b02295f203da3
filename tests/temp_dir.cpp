#include "temp_dir.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace loadsplit::testing {

namespace {

// A new, empty folder in the system's temporary folder. create_directory
// reports whether it made the folder, so a name another run took is skipped.
std::string makeUniqueFolder() {
  std::random_device seed;
  std::mt19937_64 random(seed());
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path candidate = base / ("loadsplit-test-" + std::to_string(random()));
    std::error_code error;
    if (std::filesystem::create_directory(candidate, error)) return candidate.string();
  }
  return {};
}

// A death test's child runs SetUp again and ends without TearDown; it takes
// the folder of the test that started it, named here, so that it leaves no
// folder of its own behind and its files are those the test then looks at.
constexpr char kFolderVariable[] = "LOADSPLIT_TEST_FOLDER";

// putenv, which POSIX and Windows both have, may keep the entry it is
// given: the one in use stays untouched until the other replaces it.
void publishFolder(const std::string& folder) {
  static std::string entries[2];
  static int next = 0;
  std::string& entry = entries[next];
  next = 1 - next;
  entry = std::string(kFolderVariable) + "=" + folder;
  putenv(entry.data());
}

}  // namespace

void TempDirTest::SetUp() {
  const char* published = std::getenv(kFolderVariable);
  startedByTest_ = published != nullptr && *published != '\0';
  if (startedByTest_) {
    dir_ = published;
  } else {
    dir_ = makeUniqueFolder();
    ASSERT_FALSE(dir_.empty());
    publishFolder(dir_);
  }
  previous_ = std::filesystem::current_path().string();
  std::filesystem::current_path(dir_);
}

void TempDirTest::TearDown() {
  std::filesystem::current_path(previous_);
  if (startedByTest_) return;  // the folder is the starting test's to remove
  publishFolder("");
  std::error_code ignored;
  // Tests may leave read-only folders behind; make them removable first.
  for (auto& entry : std::filesystem::recursive_directory_iterator(dir_, ignored)) {
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(dir_, ignored);
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> entriesHere() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool fileExists(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::exists(path, ignored);
}

}  // namespace loadsplit::testing
