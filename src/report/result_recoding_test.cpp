/*
 * Runs recodeResult on real files in a temporary folder and checks both the bytes of the result
 * and which files remain. Success must leave the result alone in the folder, while failure must
 * leave an earlier result, or the scratch file, as it was.
 */
#include "report/result_recoding.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>

#include "temp_dir.h"

namespace loadsplit {

using namespace testing;  // the test folders and files

namespace {

using ResultFile = TempDirTest;

TEST_F(ResultFile, IsTheRecodedScratchFileWhichIsThenDeleted) {
  std::string scratch = "\x90\xA5\xE8\xA5\xAD\xA8\xA5 1 : \r\n\xB3\xB3x\r\n";
  // At 3 MiB the file stays under the 4 MiB limit for large blocks, so it passes through in blocks
  // of 64 KiB.
  scratch += std::string(3 << 20, 'a') + "\r\n\xF0\r\n";  // several blocks of the recoder
  writeFile("outdos", scratch);
  ASSERT_TRUE(recodeResult("rallold.txt").ok);
  EXPECT_EQ(readFile("rallold.txt"), "\xD0\xE5\xF8\xE5\xED\xE8\xE5 1 : \r\nx\r\n" +
                                         std::string(3 << 20, 'a') + "\r\n\xA8\r\n");
  EXPECT_FALSE(fileExists("outdos"));
}

TEST_F(ResultFile, MissingScratchFileIsAFailure) {
  EXPECT_FALSE(recodeResult("rallold.txt").ok);
  EXPECT_FALSE(fileExists("rallold.txt"));
}

TEST_F(ResultFile, FailureLeavesTheEarlierResultAndNothingElse) {
  writeFile("rallold.txt", "earlier\r\n");
  // The scratch file is opened before a temporary result is made, so this failure has nothing to
  // clean up.
  EXPECT_FALSE(recodeResult("rallold.txt").ok);  // no scratch file
  EXPECT_EQ(readFile("rallold.txt"), "earlier\r\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(ResultFile, ResultNameHeldByAFolderKeepsTheScratchFile) {
  writeFile("outdos", "x\r\n");
  // The temporary file can still be written beside the folder; it is the final rename that fails.
  std::filesystem::create_directory("rallold.txt");
  const Status status = recodeResult("rallold.txt");
  EXPECT_FALSE(status.ok);
  EXPECT_EQ(readFile("outdos"), "x\r\n");
  EXPECT_TRUE(std::filesystem::is_empty("rallold.txt"));
  // Nothing but the two: the temporary result is gone.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."),
                          std::filesystem::directory_iterator()),
            2);
}

TEST_F(ResultFile, ReplacesAnEarlierResultWhole) {
  // The earlier result is far longer than the new one, so any of its bytes left behind would show.
  writeFile("rallold.txt", std::string(100000, 'e'));
  writeFile("outdos", "new\r\n");
  ASSERT_TRUE(recodeResult("rallold.txt").ok);
  EXPECT_EQ(readFile("rallold.txt"), "new\r\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."),
                          std::filesystem::directory_iterator()),
            1);
}

}  // namespace

}  // namespace loadsplit
