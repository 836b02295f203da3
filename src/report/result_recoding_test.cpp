#include "report/result_recoding.h"

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace {

using ResultFile = TempDirTest;

TEST_F(ResultFile, IsTheRecodedScratchFileWhichIsThenDeleted) {
  std::string scratch = "\x90\xA5\xE8\xA5\xAD\xA8\xA5 1 : \r\n\xB3\xB3x\r\n";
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

}  // namespace
