// The bytes the disk guard asks space for are the bytes a run writes: the
// listing and the report after it, for every search; and its refusal shows
// the need above the room, in the units df -h shows.

#include "driver/disk_guard.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "encodings.h"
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
    SearchPlan plan =
        planSearch(c.w.data(), n, SearchMethod::kQuickest, ~std::uint64_t{0}, noProgress());
    const std::uint64_t asked = cappedTo64(bytesOfRun(plan.search->listingSize(), c.w.data(), n));
    RunOutput output(files);
    ASSERT_TRUE(output.open("rallold.txt").ok());
    SearchOutcome outcome;
    outcome = searchPartitions(plan, output.listing(), noProgress());
    ASSERT_TRUE(writeReport(output, c.w.data(), n, viewedText(outcome.counts.viewed, n),
                            powerOfTwoText(n), outcome.counts.solutions, outcome.seconds)
                    .ok());
    EXPECT_EQ(asked, readFile(std::string(kScratchFileName)).size());
  }
}

FreeSpace oneDisk(std::uint64_t free, std::uint64_t block) {
  FreeSpace space;
  space.known = space.shared = true;
  space.scratchFree = space.resultFree = free;
  space.scratchBlock = space.resultBlock = block;
  return space;
}

FreeSpace twoDisks(std::uint64_t scratchFree, std::uint64_t resultFree, std::uint64_t block) {
  FreeSpace space;
  space.known = true;
  space.scratchFree = scratchFree;
  space.resultFree = resultFree;
  space.scratchBlock = space.resultBlock = block;
  return space;
}

std::string textOf(const Status& status) {
  std::string text;
  for (const MessagePart& part : status.parts()) text += part.bytes;
  return text;
}

TEST(DiskGuardRefusal, ShowsTheNeedAboveTheRoomInBinaryUnits) {
  const struct {
    const char* name;
    bool complete;
    std::uint64_t bytes;  // of each file
    FreeSpace space;
    const char* needAndRoomUtf8;
  } cases[] = {
      {"two files on one disk, each rounded up to whole blocks", true, 201600,
       oneDisk(405500, 4096),
       "400.0 КиБ на рабочий файл и результат вместе, а свободно только 396.0 КиБ"},
      {"figures close together take a second decimal", true, 8912896, oneDisk(17825792 - 20000, 1),
       "17.00 МиБ на рабочий файл и результат вместе, а свободно только 16.98 МиБ"},
      {"figures a byte apart are told in bytes", true, 8912896, oneDisk(17825791, 1),
       "17825792 байт на рабочий файл и результат вместе, а свободно только 17825791 байт"},
      {"a disk of 20 MiB as df -h tells it", true, 11534336, oneDisk(20971520, 4096),
       "22.0 МиБ на рабочий файл и результат вместе, а свободно только 20.0 МиБ"},
      {"a big disk, the counting stopped", false, 38869500000, oneDisk(77738000000, 4096),
       "не меньше 72.400 ГиБ на рабочий файл и результат вместе, а свободно только 72.399 ГиБ"},
      {"beyond any counter", false, ~std::uint64_t{0}, oneDisk(std::uint64_t{1} << 50, 4096),
       "не меньше 32.0 ЭиБ на рабочий файл и результат вместе, а свободно только 1.0 ПиБ"},
      {"the scratch file's disk is short", true, 1088, twoDisks(1000, 1 << 30, 1),
       "1.1 КиБ на рабочий файл, а на его диске свободно только 1000 байт"},
      {"the result's disk is short", true, 1048576, twoDisks(1 << 30, 1048000, 4096),
       "1.0 МиБ на файл результата, а на его диске свободно только 1023.4 КиБ"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ListingSize size;
    size.known = true;
    size.complete = c.complete;
    size.solutions = 2;
    size.bytes = c.bytes;
    size.example = {1, 4};
    const std::string solutions = c.complete ? "2" : "не меньше 2";
    EXPECT_EQ(textOf(noSpaceMessage(size, c.bytes, c.space)),
              toCp866("решения не поместятся на диске: решений " + solutions + ", нужно " +
                      c.needAndRoomUtf8 +
                      ". Наименьшая разница масс частей: 0.000 кг. Одно из лучших разбиений, "
                      "первая часть: грузы 1, 4."));
  }
}

}  // namespace

}  // namespace loadsplit
