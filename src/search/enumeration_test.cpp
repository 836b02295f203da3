#include "search/enumeration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "encodings.h"
#include "temp_dir.h"

namespace loadsplit {

using namespace testing;  // the test folders and files

namespace {

// The system's own file system, for the helpers here; a test's fixture has its own.
SystemFileSystem files;

using EnumerationTest = TempDirTest;

// Runs the enumeration over loads given in kilograms (whole grams) into "scratch".
SearchCounts enumerate(const std::vector<double>& kilograms, std::string* scratchBytes = nullptr) {
  std::vector<FixedMass> w(1, 0);
  for (double kg : kilograms) w.push_back(static_cast<FixedMass>(std::llround(kg * 1000)) * 10);
  FileWriter scratch(files);
  EXPECT_TRUE(scratch.open("scratch", WriteMode::kCreate));
  SearchCounts counts;
  {
    ListingSink sink(listingTo(scratch));
    counts = Enumeration(w.data(), static_cast<int>(kilograms.size())).write(sink, noProgress());
  }
  EXPECT_TRUE(scratch.close());
  if (scratchBytes) *scratchBytes = readFile("scratch");
  return counts;
}

TEST_F(EnumerationTest, CountsOfTheWorkedExamples) {
  const struct {
    const char* name;
    std::vector<double> loads;
    std::uint64_t solutions, viewed;
  } cases[] = {
      {"no loads", {}, 0, 1},
      {"equal halves", {1, 2, 3, 4}, 2, 16},
      {"no equal division", {1, 2, 4}, 2, 8},
      {"single load", {5}, 1, 2},
      {"zero masses", {0, 0}, 3, 4},
      {"negative total", {-1, -2}, 0, 4},
      {"mixed signs", {-1, 1, 1}, 5, 8},
      {"thirteen equal loads", std::vector<double>(13, 1.0), 2 * 1716, 8192},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SearchCounts counts = enumerate(c.loads);
    EXPECT_EQ(counts.solutions, c.solutions);
    EXPECT_EQ(counts.viewed, c.viewed);
  }
}

TEST_F(EnumerationTest, BlocksAreNumberedInOrderAfterTheLastImprovement) {
  std::string scratch;
  enumerate({1, 2, 3, 4}, &scratch);
  // {1}, {2}, {3}, {4} and {1,3} were written first and must all be gone.
  const std::string first =
      withCrLf(std::string(texts::kSolutionBefore) + "1" + std::string(texts::kSolutionAfter) +
               std::string(texts::kFirstPart) + "p[ 1] =   1.000\np[ 4] =   4.000\n");
  EXPECT_EQ(scratch.substr(0, first.size()), first);
  EXPECT_EQ(scratch.find(std::string(texts::kSolutionBefore) + "3"), std::string::npos);
}

TEST_F(EnumerationTest, NothingIsWrittenForANegativeTotal) {
  std::string scratch;
  enumerate({-1, -2}, &scratch);
  EXPECT_EQ(scratch, "");
}

}  // namespace

}  // namespace loadsplit
