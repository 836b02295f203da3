// The result file against the recoding rules applied one byte at a time, on
// scratch files of any bytes: line ends of every kind, dropped bytes next to
// them, a 0x1A, and sizes around the recoder's blocks.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "charset/cp1251.h"
#include "report/result_recoding.h"
#include "temp_dir.h"

namespace loadsplit {

using namespace testing;  // the test folders and files

namespace {

using ResultRecodingModel = TempDirTest;

// Text mode read (up to a 0x1A, CR LF as LF), the table, text mode write.
std::string expectedResult(const std::string& scratch) {
  std::string text;
  for (std::size_t i = 0; i < scratch.size() && scratch[i] != 0x1A; ++i) {
    if (scratch[i] == '\r' && i + 1 < scratch.size() && scratch[i + 1] == '\n') continue;
    text += scratch[i];
  }
  std::string result;
  for (char c : text) {
    int mapped = cp1251::byteFromCp866(static_cast<unsigned char>(c));
    if (mapped < 0) continue;
    if (mapped == '\n') result += '\r';
    result += static_cast<char>(mapped);
  }
  return result;
}

TEST_F(ResultRecodingModel, ResultFollowsTheRulesForAnyScratchBytes) {
  std::mt19937 random(3);
  const std::size_t sizes[] = {0,       1,      2, 100, (1 << 20) - 1, 1 << 20, (1 << 20) + 1,
                               5 << 19, 9 << 19};
  for (std::size_t size : sizes) {
    for (int repeat = 0; repeat < 2; ++repeat) {
      std::string scratch(size, 'x');
      for (char& c : scratch) {
        int roll = static_cast<int>(random() % 8);
        c = roll == 0 ? '\r' : roll == 1 ? '\n' : static_cast<char>(random() % 256);
      }
      // 0x1A is common among random bytes; let most files run to their end.
      if (repeat == 0) {
        for (char& c : scratch) c = c == 0x1A ? 'z' : c;
      }
      SCOPED_TRACE("size " + std::to_string(size) + ", repeat " + std::to_string(repeat));
      writeFile("outdos", scratch);
      ASSERT_TRUE(recodeResult("rallold.txt").ok);
      const std::string result = readFile("rallold.txt");
      const std::string expected = expectedResult(scratch);
      EXPECT_EQ(result.size(), expected.size());
      EXPECT_TRUE(result == expected);
    }
  }
}

TEST_F(ResultRecodingModel, LineEndsAcrossBlockBoundariesFollowTheRules) {
  // The recoder works in blocks of 64 KiB for a small file and of 1 MiB for
  // one of more than 4 MiB; a line end, a dropped byte or a 0x1A falls on
  // each side of a boundary.
  const std::string pieces[] = {"\r\n", "\n", "\r", "\r\xB3\n", "\x1A", "\x90\n"};
  const struct {
    std::size_t boundary, tail;
  } files[] = {{1 << 16, 0}, {1 << 20, 0}, {1 << 20, 5 << 20}};
  for (const auto& [boundary, tail] : files) {
    for (const std::string& piece : pieces) {
      for (std::size_t before = 0; before < piece.size() + 1; ++before) {
        std::string scratch(boundary - before, 'a');
        scratch += piece + "b\r\nc\n" + std::string(tail, 'd');
        SCOPED_TRACE("boundary " + std::to_string(boundary) + ", tail " + std::to_string(tail) +
                     ", " + std::to_string(before) + " bytes of piece " +
                     std::to_string(&piece - pieces) + " before it");
        writeFile("outdos", scratch);
        ASSERT_TRUE(recodeResult("rallold.txt").ok);
        EXPECT_TRUE(readFile("rallold.txt") == expectedResult(scratch));
      }
    }
  }
}

}  // namespace

}  // namespace loadsplit
