#include "search/partition_search.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace loadsplit {

using namespace testing;  // the test folders and files

namespace {

using PartitionSearch = TempDirTest;

// (POSIX only: the small disk is a tmpfs mounted for the test.)
// A disk that fills up while the listing is written, as when someone else
// takes the bound the guard saw: the search stops at the first failed write,
// removes the partial scratch file and tells why.
TEST_F(PartitionSearch, DiskThatFillsWhileWritingLeavesNoPartialScratchFile) {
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
  SearchPlan plan;
  planSearch(w.data(), 20, SearchMethod::kFast, ~std::uint64_t{0}, plan);
  ASSERT_GT(listingSize(plan).bytes, 1u << 20);
  SearchOutcome outcome;
  const Status status = searchPartitions(plan, outcome);
  EXPECT_FALSE(status.ok);
  ASSERT_EQ(status.parts.size(), 4u);
  EXPECT_EQ(status.parts[0].bytes, std::string(texts::kCannotCreateScratch));
  EXPECT_EQ(status.parts[2].bytes, std::string(texts::kReasonNoSpace));
  EXPECT_LT(outcome.counts.solutions, listingSize(plan).solutions) << "it went on writing";
  EXPECT_FALSE(std::filesystem::exists("outdos"));
  std::filesystem::current_path(dir());
  umount(disk.c_str());
}

}  // namespace

}  // namespace loadsplit
