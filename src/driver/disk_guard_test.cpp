// The bytes the disk guard asks space for are the bytes a run writes: the
// listing and the report after it, for every search.

#include "driver/disk_guard.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "report/run_report.h"
#include "search/partition_search.h"
#include "temp_dir.h"

namespace loadsplit {

using namespace testing;  // the test folders and files

namespace {

using DiskGuardBytes = TempDirTest;

TEST_F(DiskGuardBytes, AreTheListingAndTheReportOfTheRun) {
  std::mt19937 random(3);
  std::vector<FixedMass> generated(31, 0);
  for (int i = 1; i <= 30; ++i)
    generated[i] = std::uniform_int_distribution<FixedMass>(1000, 900000)(random) * 10;
  std::vector<FixedMass> oneHeavy(51, 10);
  oneHeavy[1] = 9000000;
  const struct {
    const char* name;
    std::vector<FixedMass> w;  // w[0] unused
  } cases[] = {
      {"four loads", {0, 10000, 20000, 30000, 40000}}, {"30 generated loads", generated},
      {"zero total", {0, 30000, -10000, -20000}},      {"negative total", {0, -10000, -20000}},
      {"50 loads, one heavy (by sums)", oneHeavy},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int n = static_cast<int>(c.w.size()) - 1;
    SearchPlan plan = planSearch(c.w.data(), n, SearchMethod::kQuickest, ~std::uint64_t{0}, noProgress());
    const std::uint64_t asked = bytesOfRun(plan.search->listingSize(), c.w.data(), n);
    RunOutput output(files);
    ASSERT_TRUE(output.open("rallold.txt").ok());
    SearchOutcome outcome;
    outcome = searchPartitions(plan, output.listing(), noProgress());
    ASSERT_TRUE(writeReport(output, c.w.data(), n, viewedText(outcome.counts.viewed, n),
                            powerOfTwoText(n), outcome.counts.solutions, outcome.seconds)
                    .ok());
    EXPECT_EQ(asked, readFile(std::string(kScratchFileName)).size());
    output.abandon();
  }
}

}  // namespace

}  // namespace loadsplit
