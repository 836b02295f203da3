// The run's output on a POSIX file system: a disk that fills while the
// listing is written, and a link put in the scratch file's place during the
// run (a tmpfs is mounted for the first, which needs root).

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "report/run_output.h"
#include "report/run_report.h"
#include "search/partition_search.h"
#include "temp_dir.h"

namespace loadsplit {

using namespace testing;  // the test folders and files

namespace {

using RunOutputOnDisk = TempDirTest;

// A disk that fills up while the listing is written, as when someone else
// takes the space the guard saw: the search stops at the first failed write,
// and the output removes the partial scratch file and tells why.
TEST_F(RunOutputOnDisk, DiskThatFillsWhileWritingLeavesNoPartialScratchFile) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  const std::string disk = dir() + "/disk";
  std::filesystem::create_directory(disk);
  if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=256k") != 0) {
    GTEST_SKIP() << "no tmpfs can be mounted here";
  }
  std::filesystem::current_path(disk);
  // 20 equal loads: 184756 blocks, some 90 MB.
  std::vector<FixedMass> w(21, 10000);
  w[0] = 0;
  RunOutput output;
  ASSERT_TRUE(output.open("rallold.txt").ok);
  SearchPlan plan;
  planSearch(w.data(), 20, SearchMethod::kFast, ~std::uint64_t{0}, plan);
  ASSERT_GT(listingSize(plan).bytes, 1u << 20);
  SearchOutcome outcome;
  searchPartitions(plan, output.listing(), outcome);
  const Status status = writeReport(output, w.data(), 20, viewedText(outcome.counts.viewed, 20),
                                    powerOfTwoText(20), outcome.counts.solutions, outcome.seconds);
  EXPECT_FALSE(status.ok);
  ASSERT_EQ(status.parts.size(), 4u);
  EXPECT_EQ(status.parts[0].bytes, std::string(texts::kCannotCreateScratch));
  EXPECT_EQ(status.parts[2].bytes, std::string(texts::kReasonNoSpace));
  EXPECT_LT(outcome.counts.solutions, listingSize(plan).solutions) << "it went on writing";
  EXPECT_FALSE(std::filesystem::exists("outdos"));
  EXPECT_TRUE(std::filesystem::is_empty(".")) << "the temporary result is left";
  std::filesystem::current_path(dir());
  umount(disk.c_str());
}

// The result's disk fills up while the scratch file's does not (a small
// tmpfs holds the result's folder only): the scratch file is written whole,
// yet the run fails, and neither it nor the temporary result stays; an
// earlier result stays as it was.
TEST_F(RunOutputOnDisk, ResultWhoseDiskFillsLeavesNeitherFileOfTheRun) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  const std::string disk = dir() + "/disk";
  std::filesystem::create_directory(disk);
  if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=256k") != 0) {
    GTEST_SKIP() << "no tmpfs can be mounted here";
  }
  writeFile("disk/rallold.txt", "earlier\r\n");
  // 16 equal loads: 12870 blocks, some 5 MB in each file.
  std::vector<FixedMass> w(17, 10000);
  w[0] = 0;
  RunOutput output;
  ASSERT_TRUE(output.open("disk/rallold.txt").ok);
  SearchPlan plan;
  planSearch(w.data(), 16, SearchMethod::kFast, ~std::uint64_t{0}, plan);
  ASSERT_GT(listingSize(plan).bytes, 1u << 20);
  SearchOutcome outcome;
  searchPartitions(plan, output.listing(), outcome);
  Status status = writeReport(output, w.data(), 16, viewedText(outcome.counts.viewed, 16),
                              powerOfTwoText(16), outcome.counts.solutions, outcome.seconds);
  ASSERT_TRUE(status.ok) << "the scratch file's disk has room";
  status = output.place();
  EXPECT_FALSE(status.ok);
  ASSERT_EQ(status.parts.size(), 7u);
  EXPECT_EQ(status.parts[1].bytes, "disk/rallold.txt");
  EXPECT_EQ(status.parts[3].bytes, std::string(texts::kCannotWriteResult));
  EXPECT_EQ(status.parts[5].bytes, std::string(texts::kReasonNoSpace));
  EXPECT_FALSE(std::filesystem::exists("outdos"));
  EXPECT_EQ(readFile("disk/rallold.txt"), "earlier\r\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("disk"),
                          std::filesystem::directory_iterator()),
            1)
      << "the temporary result is left";
  umount(disk.c_str());
}

// The output writes through the files it made, never through a name: a link
// that takes the scratch file's name during the run is not written through.
TEST_F(RunOutputOnDisk, LinkPutInTheScratchFilesPlaceIsNotWrittenThrough) {
  writeFile("mine", "mine\r\n");
  RunOutput output;
  ASSERT_TRUE(output.open("rallold.txt").ok);
  output.writeText("block\n");
  std::filesystem::remove("outdos");
  std::filesystem::create_symlink("mine", "outdos");
  output.writeText("report\n");
  ASSERT_TRUE(output.finishWriting().ok);
  ASSERT_TRUE(output.place().ok);
  EXPECT_EQ(readFile("mine"), "mine\r\n");
  EXPECT_EQ(readFile("rallold.txt"), "block\r\nreport\r\n");
}

}  // namespace

}  // namespace loadsplit
