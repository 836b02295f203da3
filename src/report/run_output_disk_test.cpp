// The run's output on a POSIX file system: a disk that fills while the
// listing is written, and a link put in the scratch file's place during the
// run (a tmpfs is mounted for the first, which needs root).

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdint>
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

class RunOutputOnDisk : public TempDirTest {
 protected:
  // Mounts a tmpfs of 256 kB on the folder "disk", or skips the test (see
  // IsSkipped) where that cannot be done.
  void mountSmallDisk() {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    const std::string disk = dir() + "/disk";
    std::filesystem::create_directory(disk);
    if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=256k") != 0) {
      GTEST_SKIP() << "no tmpfs can be mounted here";
    }
    disk_ = disk;
  }

  void TearDown() override {
    if (!disk_.empty()) {
      std::filesystem::current_path(dir());
      umount(disk_.c_str());
    }
    TempDirTest::TearDown();
  }

  // Lists `n` equal loads through `output` and appends the report; returns
  // the report's status, with the listing's counts in `outcome`.
  Status listEqualLoads(RunOutput& output, int n, SearchOutcome& outcome, std::uint64_t& planned) {
    std::vector<FixedMass> w(static_cast<std::size_t>(n) + 1, 10000);
    w[0] = 0;
    SearchPlan plan =
        planSearch(w.data(), n, SearchMethod::kQuickest, ~std::uint64_t{0}, noProgress());
    planned = cappedTo64(plan.search->listingSize().solutions);
    EXPECT_GT(plan.search->listingSize().bytes, 1u << 20);
    outcome = searchPartitions(plan, output.listing(), noProgress());
    return writeReport(output, w.data(), n, viewedText(outcome.counts.viewed, n), powerOfTwoText(n),
                       outcome.counts.solutions, outcome.seconds);
  }

  std::string disk_;
};

// A disk that fills up while the listing is written, as when someone else
// takes the space the guard saw: the search stops at the first failed write,
// and the output removes the partial scratch file and tells why.
TEST_F(RunOutputOnDisk, DiskThatFillsWhileWritingLeavesNoPartialScratchFile) {
  mountSmallDisk();
  if (IsSkipped()) return;
  std::filesystem::current_path("disk");
  RunOutput output(files);
  ASSERT_TRUE(output.open("rallold.txt").ok());
  // 20 equal loads: 184756 blocks, some 90 MB.
  SearchOutcome outcome;
  std::uint64_t planned = 0;
  const Status status = listEqualLoads(output, 20, outcome, planned);
  EXPECT_FALSE(status.ok());
  ASSERT_EQ(status.parts().size(), 4u);
  EXPECT_EQ(status.parts()[0].bytes, std::string(texts::kCannotCreateScratch));
  EXPECT_EQ(status.parts()[2].bytes, std::string(texts::kReasonNoSpace));
  EXPECT_LT(outcome.counts.solutions, planned) << "it went on writing";
  EXPECT_FALSE(std::filesystem::exists("outdos"));
  EXPECT_TRUE(std::filesystem::is_empty(".")) << "the temporary result is left";
}

// The result's disk fills up while the scratch file's does not (a small
// tmpfs holds the result's folder only): the scratch file is written whole,
// yet the run fails, and neither it nor the temporary result stays; an
// earlier result stays as it was.
TEST_F(RunOutputOnDisk, ResultWhoseDiskFillsLeavesNeitherFileOfTheRun) {
  mountSmallDisk();
  if (IsSkipped()) return;
  writeFile("disk/rallold.txt", "earlier\r\n");
  RunOutput output(files);
  ASSERT_TRUE(output.open("disk/rallold.txt").ok());
  // 16 equal loads: 12870 blocks, some 5 MB in each file.
  SearchOutcome outcome;
  std::uint64_t planned = 0;
  Status status = listEqualLoads(output, 16, outcome, planned);
  ASSERT_TRUE(status.ok()) << "the scratch file's disk has room";
  status = output.place(noProgress());
  EXPECT_FALSE(status.ok());
  ASSERT_EQ(status.parts().size(), 8u);
  EXPECT_EQ(status.parts()[1].bytes, "disk/rallold.txt");
  EXPECT_EQ(status.parts()[3].bytes, std::string(texts::kCannotWriteResult));
  EXPECT_EQ(status.parts()[4].bytes, std::string(texts::kUnwrittenRemoved));
  EXPECT_EQ(status.parts()[6].bytes, std::string(texts::kReasonNoSpace));
  EXPECT_FALSE(std::filesystem::exists("outdos"));
  EXPECT_EQ(readFile("disk/rallold.txt"), "earlier\r\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("disk"),
                          std::filesystem::directory_iterator()),
            1)
      << "the temporary result is left";
}

// The output writes through the files it made, never through a name: a link
// that takes the scratch file's name during the run is not written through.
TEST_F(RunOutputOnDisk, LinkPutInTheScratchFilesPlaceIsNotWrittenThrough) {
  writeFile("mine", "mine\r\n");
  RunOutput output(files);
  ASSERT_TRUE(output.open("rallold.txt").ok());
  output.writeText("block\n");
  std::filesystem::remove("outdos");
  std::filesystem::create_symlink("mine", "outdos");
  output.writeText("report\n");
  ASSERT_TRUE(output.finishWriting().ok());
  ASSERT_TRUE(output.place(noProgress()).ok());
  EXPECT_EQ(readFile("mine"), "mine\r\n");
  EXPECT_EQ(readFile("rallold.txt"), "block\r\nreport\r\n");
}

}  // namespace

}  // namespace loadsplit
