// Every search behind the one interface, handing its blocks to the listing
// sink over the scratch file and the result, gives the enumeration's bytes in
// both; and the plan chooses the search that serves the loads.

#include "search/partition_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "charset/cp1251.h"
#include "search/enumeration.h"
#include "search/meet_in_the_middle.h"
#include "search/sum_search.h"
#include "search_cases.h"
#include "temp_dir.h"

namespace loadsplit {

using namespace testing;  // the test folders and files

namespace {

using ListingSinkTest = TempDirTest;

struct Written {
  SearchCounts counts;
  std::string scratch, result;
};

// Runs `search` (prepared here) into a sink over a fresh scratch file and a
// result mapped to CP1251, and reads both back.
Written writeThroughSink(FileSystem& files, PartitionSearch& search) {
  Written written;
  FileWriter scratch(files), result(files);
  EXPECT_TRUE(scratch.open("scratch", WriteMode::kCreate));
  EXPECT_TRUE(result.open("result", WriteMode::kCreate));
  EXPECT_TRUE(search.prepare(~std::uint64_t{0}, noProgress()));
  {
    ListingSink sink(listingTo(scratch, result, cp1251::kFromCp866.data()));
    written.counts = search.write(sink, noProgress());
  }
  EXPECT_TRUE(scratch.close());
  EXPECT_TRUE(result.close());
  written.scratch = readFile("scratch");
  written.result = readFile("result");
  return written;
}

TEST_F(ListingSinkTest, EachSearchGivesTheEnumerationsBytes) {
  using Make = std::function<std::unique_ptr<PartitionSearch>(const std::vector<FixedMass>&)>;
  auto n = [](const std::vector<FixedMass>& w) { return static_cast<int>(w.size()) - 1; };
  const struct {
    const char* name;
    Make make;
  } searches[] = {
      {"the enumeration",
       [&](const auto& w) { return std::make_unique<Enumeration>(w.data(), n(w)); }},
      {"the meet in the middle",
       [&](const auto& w) {
         return std::make_unique<MeetInTheMiddle>(w.data(), n(w), splitIntoRanges(n(w)));
       }},
      {"the meet in the middle with outer loads",
       [&](const auto& w) {
         return std::make_unique<MeetInTheMiddle>(w.data(), n(w), splitIntoRanges(n(w), 3));
       }},
      {"the search by sums",
       [&](const auto& w) { return std::make_unique<SumSearch>(w.data(), n(w)); }},
  };
  std::mt19937 random(25);
  const struct {
    const char* name;
    std::vector<FixedMass> w;
  } loads[] = {
      {"four loads", {0, 10000, 20000, 30000, 40000}},
      {"twelve equal loads", std::vector<FixedMass>(13, 10000)},
      {"three decimals", makeLoads(LoadsKind::kThreeDecimals, 14, random)},
      {"few values", makeLoads(LoadsKind::kFewValues, 12, random)},
  };
  for (const auto& l : loads) {
    std::vector<FixedMass> w = l.w;
    w[0] = 0;
    const EnumeratedListing expected = enumerateListing(w);
    std::string expectedResult;
    appendMapped(expectedResult, expected.scratch, cp1251::kFromCp866.data());
    for (const auto& s : searches) {
      SCOPED_TRACE(std::string(s.name) + ", " + l.name);
      const std::unique_ptr<PartitionSearch> search = s.make(w);
      const Written written = writeThroughSink(files, *search);
      EXPECT_EQ(written.counts.viewed, expected.counts.viewed);
      EXPECT_EQ(written.counts.solutions, expected.counts.solutions);
      EXPECT_TRUE(written.scratch == expected.scratch)
          << whereTheyDiffer(expected.scratch, written.scratch);
      EXPECT_TRUE(written.result == expectedResult)
          << whereTheyDiffer(expectedResult, written.result);
    }
  }
}

// What a search tells its meter: the stages and their fractions in order,
// and the most of the listing's bytes on the disk told.
class MeterRecorder final : public Progress {
 public:
  void start() override {}
  void finish() override {}
  void update(ProgressStage stage, double fraction) override {
    std::lock_guard<std::mutex> lock(mutex);
    told.emplace_back(stage, fraction);
  }
  void expectListing(std::uint64_t) override {}
  void listingOnDisk(std::uint64_t bytes) override {
    std::lock_guard<std::mutex> lock(mutex);
    onDisk = std::max(onDisk, bytes);
  }
  std::mutex mutex;
  std::vector<std::pair<ProgressStage, double>> told;
  std::uint64_t onDisk = 0;
};

TEST_F(ListingSinkTest, ASearchsMeterGoesThroughItsStagesInOrderToTheListingOnTheDisk) {
  // Eighteen equal loads: a listing of some megabytes, past the writers' buffers.
  std::vector<FixedMass> w(19, 10000);
  w[0] = 0;
  const int n = static_cast<int>(w.size()) - 1;
  const struct {
    const char* name;
    std::unique_ptr<PartitionSearch> search;
  } searches[] = {
      {"the meet in the middle",
       std::make_unique<MeetInTheMiddle>(w.data(), n, splitIntoRanges(n))},
      {"the meet in the middle with outer loads",
       std::make_unique<MeetInTheMiddle>(w.data(), n, splitIntoRanges(n, 3))},
      {"the search by sums", std::make_unique<SumSearch>(w.data(), n)},
  };
  for (const auto& s : searches) {
    SCOPED_TRACE(s.name);
    MeterRecorder meter;
    FileWriter scratch(files), result(files);
    ASSERT_TRUE(scratch.open("scratch", WriteMode::kCreate));
    ASSERT_TRUE(result.open("result", WriteMode::kCreate));
    ASSERT_TRUE(s.search->prepare(~std::uint64_t{0}, meter));
    {
      ListingSink sink(listingTo(scratch, result, cp1251::kFromCp866.data()));
      sink.reportTo(meter);
      s.search->write(sink, meter);
    }
    EXPECT_TRUE(scratch.close());
    EXPECT_TRUE(result.close());
    ASSERT_FALSE(meter.told.empty());
    for (std::size_t i = 0; i < meter.told.size(); ++i) {
      const auto [stage, fraction] = meter.told[i];
      EXPECT_GE(fraction, 0) << i;
      EXPECT_LE(fraction, 1) << i;
      if (i > 0) {
        EXPECT_GE(stage, meter.told[i - 1].first) << i;
      }
    }
    EXPECT_EQ(meter.told.back(), std::make_pair(ProgressStage::kWritingSolutions, 0.0));
    // All but what the last buffer holds until the files are closed.
    const std::uint64_t listing = readFile("scratch").size();
    EXPECT_LE(meter.onDisk, listing);
    EXPECT_GE(meter.onDisk + (std::uint64_t{1} << 20), listing);
  }
}

TEST(PlanSearch, ChoosesTheSearchThatServesTheLoads) {
  std::vector<FixedMass> oneHeavy(51, 10);
  oneHeavy[0] = 0;
  oneHeavy[1] = 9000000;
  std::mt19937 random(5);
  std::vector<FixedMass> wide(61, 0);
  for (int i = 1; i <= 60; ++i)
    wide[i] = std::uniform_int_distribution<FixedMass>(100000000, 2140000000)(random) / 10 * 10;
  std::vector<FixedMass> four = {0, 10000, 20000, 30000, 40000};
  const struct {
    const char* name;
    const std::vector<FixedMass>& w;
    SearchMethod method;
    bool enumeration, sums;
  } cases[] = {
      {"the reference asked for", four, SearchMethod::kEnumeration, true, false},
      {"few loads: the meet in the middle", four, SearchMethod::kQuickest, false, false},
      {"many loads of narrow sums: by sums", oneHeavy, SearchMethod::kQuickest, false, true},
      {"many loads of wide sums: the meet in the middle", wide, SearchMethod::kQuickest, false,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int n = static_cast<int>(c.w.size()) - 1;
    const SearchPlan plan = planSearch(c.w.data(), n, c.method, 1, noProgress());
    ASSERT_TRUE(plan.search);
    EXPECT_EQ(dynamic_cast<Enumeration*>(plan.search.get()) != nullptr, c.enumeration);
    EXPECT_EQ(dynamic_cast<SumSearch*>(plan.search.get()) != nullptr, c.sums);
    EXPECT_EQ(plan.search->listingSize().known, !c.enumeration);
  }
}

}  // namespace

}  // namespace loadsplit
