#include "platform/text_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "temp_dir.h"

namespace loadsplit {

using namespace testing;  // the test folders and files

namespace {

// The system's own file system, for the helpers here; a test's fixture has its own.
SystemFileSystem files;

// Writes `text` in its on-disk form to a new (or truncated) file, or appends
// it. Returns false when the file cannot be opened or written whole.
bool writeTextFile(std::string_view path, std::string_view text, WriteMode mode) {
  FileWriter file(files);
  if (!file.open(path, mode)) return false;
  file.write(onDisk(text));
  return file.close();
}

// The whole text of a file, as a TextReader reads it. Returns what open()
// returned, or kFailed when reading failed after the file opened.
OpenResult readTextFile(std::string_view path, std::string& text) {
  text.clear();
  TextReader reader(files);
  OpenResult opened = reader.open(path);
  if (opened != OpenResult::kOpened) return opened;
  char block[1 << 16];
  while (std::size_t got = reader.read(block, sizeof block)) text.append(block, got);
  return reader.failed() ? OpenResult::kFailed : OpenResult::kOpened;
}

using TextFile = TempDirTest;

TEST_F(TextFile, LineEndsReachTheDiskAsCrLf) {
  ASSERT_TRUE(writeTextFile("f", "a\nb\n\n", WriteMode::kCreate));
  EXPECT_EQ(readFile("f"), "a\r\nb\r\n\r\n");
  ASSERT_TRUE(writeTextFile("f", "c\n", WriteMode::kAppend));
  EXPECT_EQ(readFile("f"), "a\r\nb\r\n\r\nc\r\n");
  EXPECT_EQ(onDisk("\r\n\n"), "\r\r\n\r\n");
}

TEST_F(TextFile, WritingAFileThatCannotBeCreatedIsReported) {
  std::filesystem::create_directory("folder");
  EXPECT_FALSE(writeTextFile("folder", "lost\n", WriteMode::kCreate));
  EXPECT_FALSE(writeTextFile("no/such/folder", "lost\n", WriteMode::kAppend));
}

TEST_F(TextFile, ReadingUndoesCrLfAndStopsAtCtrlZ) {
  const struct {
    const char* name;
    std::string disk;
    std::string text;
  } cases[] = {
      {"CR LF", "1\r\n2\r\n", "1\n2\n"},
      {"lone LF and lone CR stay", "1\n2\r3\r", "1\n2\r3\r"},
      {"CR CR LF", "a\r\r\nb", "a\r\nb"},
      {"0x1A ends the text", std::string("12\r\n\x1A", 5) + "34\r\n", "12\n"},
      {"NUL bytes are text", std::string("a\0b", 3), std::string("a\0b", 3)},
      // A CR LF split across the reader's 64 KiB blocks is still one line end.
      {"CR LF across blocks", std::string(65535, 'x') + "\r\ny", std::string(65535, 'x') + "\ny"},
      {"CR at a block's end before the file's", std::string(65535, 'x') + "\r",
       std::string(65535, 'x') + "\r"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile("f", c.disk);
    std::string text;
    ASSERT_EQ(readTextFile("f", text), OpenResult::kOpened);
    EXPECT_EQ(text, c.text);
  }
}

TEST_F(TextFile, MissingIsToldApartFromUnreadable) {
  std::string text;
  EXPECT_EQ(readTextFile("nothing", text), OpenResult::kMissing);
  std::filesystem::create_directory("folder");
  EXPECT_EQ(readTextFile("folder", text), OpenResult::kFailed);
  EXPECT_EQ(readTextFile("nothing/deeper", text), OpenResult::kMissing);
}

}  // namespace

}  // namespace loadsplit
