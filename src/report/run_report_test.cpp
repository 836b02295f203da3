/*
 * Compares the report and the summary in memory with strings built from the same text constants
 * the code appends. A change of wording therefore passes, while a change in the order of the
 * parts, a number's format or a line end fails. No file or console is touched.
 */
#include "report/run_report.h"

#include <gtest/gtest.h>

namespace loadsplit {

namespace {

TEST(RunReport, ListsTheLoadsAndTheCounts) {
  // The first entry only fills index 0. Masses are in ten-thousandths: 10000 prints as 1.000 and
  // 5234170 as 523.417.
  const FixedMass w[] = {0, 10000, 5234170};
  std::string out;
  appendReport(out, w, 2, "4", "4", 2, 0.016);
  std::string tail = std::string(texts::kElementsBefore) + "2\np[ 1]=   1.000\np[ 2]= 523.417\n" +
                     std::string(texts::kFoundBefore) + "2" + std::string(texts::kFoundAfter) +
                     std::string(texts::kViewedFileBefore) + "4" +
                     std::string(texts::kViewedFileOf) + "4\n" + std::string(texts::kTimeBefore) +
                     "0.016\n";
  EXPECT_EQ(out, std::string(texts::kTaskStatement) + tail);
  // Eight lines of task statement, one for the number of loads, two loads, then the solutions, the
  // subsets viewed and the time.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 8 + 1 + 2 + 3);
}

TEST(RunReport, CountsBeyondThirtyTwoBitsAreExact) {
  std::string out;
  // 5000000000 is above 4294967295, the largest 32-bit value, and 2^40 is 1099511627776.
  appendReport(out, nullptr, 0, "1099511627776", powerOfTwoText(40), 5000000000u, 1.5);
  EXPECT_NE(out.find(std::string(texts::kFoundBefore) + "5000000000" +
                     std::string(texts::kFoundAfter) + std::string(texts::kViewedFileBefore) +
                     "1099511627776" + std::string(texts::kViewedFileOf) + "1099511627776\n" +
                     std::string(texts::kTimeBefore) + "1.500\n"),
            std::string::npos);
}

TEST(RunReport, NoLoadsGiveNoListing) {
  std::string out;
  appendReport(out, nullptr, 0, "1", "1", 0, 0.0);
  // The count's line end directly followed by the solutions text shows that no load line came
  // between them.
  EXPECT_NE(
      out.find(std::string(texts::kElementsBefore) + "0\n" + std::string(texts::kFoundBefore)),
      std::string::npos);
  EXPECT_NE(out.find(std::string(texts::kTimeBefore) + "0.000\n"), std::string::npos);
}

TEST(RunReport, ConsoleTimeIsInDefaultNotation) {
  // Six significant digits turn 1234567 into 1.23457e+06, and 12.5 gains no zeros.
  const struct {
    double seconds;
    const char* shown;
  } cases[] = {{0.0, "0"},       {0.25, "0.25"},   {12.5, "12.5"},
               {0.016, "0.016"}, {4.872, "4.872"}, {1234567.0, "1.23457e+06"}};
  for (const auto& c : cases) {
    std::string out;
    appendSummary(out, "16", "16", 2, c.seconds);
    EXPECT_EQ(out, std::string(texts::kAlgorithmName) + std::string(texts::kFoundBefore) + "2" +
                       std::string(texts::kFoundAfter) + std::string(texts::kViewedConsoleBefore) +
                       "16" + std::string(texts::kViewedConsoleOf) + "16\n" +
                       std::string(texts::kTimeBefore) + c.shown + "\n");
  }
}

}  // namespace

}  // namespace loadsplit
