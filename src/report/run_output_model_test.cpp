// The two files of a run's output against the rules applied one byte at a
// time, for texts of any bytes: line ends of every kind, bytes the result
// drops next to them, and sizes around the writers' buffers.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "charset/cp1251.h"
#include "report/run_output.h"
#include "temp_dir.h"

namespace loadsplit {

using namespace testing;  // the test folders and files

namespace {

// The system's own file system, for the helpers here; a test's fixture has its own.
SystemFileSystem files;

using RunOutputModel = TempDirTest;

// Text mode write: each "\n" as CR LF.
std::string expectedScratch(const std::string& text) {
  std::string scratch;
  for (char c : text) {
    if (c == '\n') scratch += '\r';
    scratch += c;
  }
  return scratch;
}

// The table, then text mode write.
std::string expectedResult(const std::string& text) {
  std::string result;
  for (char c : text) {
    int mapped = cp1251::byteFromCp866(static_cast<unsigned char>(c));
    if (mapped < 0) continue;
    if (mapped == '\n') result += '\r';
    result += static_cast<char>(mapped);
  }
  return result;
}

// Writes `pieces` one after the other and places the result.
void writeAndPlace(std::initializer_list<std::string_view> pieces, std::string& scratch,
                   std::string& result) {
  RunOutput output(files);
  ASSERT_TRUE(output.open("rallold.txt").ok());
  for (std::string_view piece : pieces) output.writeText(piece);
  ASSERT_TRUE(output.finishWriting().ok());
  scratch = readFile("outdos");
  ASSERT_TRUE(output.place(noProgress()).ok());
  result = readFile("rallold.txt");
}

TEST_F(RunOutputModel, BothFilesFollowTheRulesForAnyBytes) {
  std::mt19937 random(3);
  const std::size_t sizes[] = {0,       1,      2, 100, (1 << 20) - 1, 1 << 20, (1 << 20) + 1,
                               5 << 19, 9 << 19};
  for (std::size_t size : sizes) {
    for (int repeat = 0; repeat < 2; ++repeat) {
      std::string text(size, 'x');
      for (char& c : text) {
        int roll = static_cast<int>(random() % 8);
        c = roll == 0 ? '\r' : roll == 1 ? '\n' : static_cast<char>(random() % 256);
      }
      SCOPED_TRACE("size " + std::to_string(size) + ", repeat " + std::to_string(repeat));
      std::string scratch, result;
      writeAndPlace({text}, scratch, result);
      const std::string expected = expectedResult(text);
      EXPECT_EQ(result.size(), expected.size());
      EXPECT_TRUE(result == expected);
      EXPECT_TRUE(scratch == expectedScratch(text));
    }
  }
}

TEST_F(RunOutputModel, LineEndsAcrossWritesFollowTheRules) {
  // A line end or a dropped byte falls on each side of the boundary between
  // two writes, small ones and ones past the writers' buffers.
  const std::string pieces[] = {"\r\n", "\n", "\r", "\r\xB3\n", "\x1A", "\x90\n"};
  const struct {
    std::size_t boundary, tail;
  } files[] = {{1 << 16, 0}, {1 << 20, 0}, {1 << 20, 5 << 20}};
  for (const auto& [boundary, tail] : files) {
    for (const std::string& piece : pieces) {
      for (std::size_t before = 0; before < piece.size() + 1; ++before) {
        const std::string head = std::string(boundary - before, 'a') + piece.substr(0, before);
        const std::string rest = piece.substr(before) + "b\r\nc\n" + std::string(tail, 'd');
        SCOPED_TRACE("boundary " + std::to_string(boundary) + ", tail " + std::to_string(tail) +
                     ", " + std::to_string(before) + " bytes of piece " +
                     std::to_string(&piece - pieces) + " before it");
        std::string scratch, result;
        writeAndPlace({head, rest}, scratch, result);
        EXPECT_TRUE(result == expectedResult(head + rest));
        EXPECT_TRUE(scratch == expectedScratch(head + rest));
      }
    }
  }
}

}  // namespace

}  // namespace loadsplit
