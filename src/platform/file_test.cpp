#include "platform/file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "temp_dir.h"

namespace {

using File = TempDirTest;

TEST_F(File, CreateTruncatesAndAppendAddsAtTheEnd) {
  writeFile("f", "old contents that are longer");
  FileWriter writer;
  ASSERT_TRUE(writer.open("f", WriteMode::kCreate));
  writer.write("a\nb");
  ASSERT_TRUE(writer.close());
  EXPECT_EQ(readFile("f"), "a\nb");
  ASSERT_TRUE(writer.open("f", WriteMode::kAppend));
  writer.write(std::string(70000, 'x'));  // large enough to bypass the buffer
  writer.write("\r\n");
  ASSERT_TRUE(writer.close());
  EXPECT_EQ(readFile("f"), "a\nb" + std::string(70000, 'x') + "\r\n");
  ASSERT_TRUE(writer.open("new", WriteMode::kAppend));
  ASSERT_TRUE(writer.close());
  EXPECT_TRUE(fileExists("new"));
}

TEST_F(File, TruncateEmptiesTheFile) {
  writeFile("f", "old contents\r\n");
  FileWriter writer;
  ASSERT_TRUE(writer.open("f", WriteMode::kAppend));
  writer.write(std::string(3 << 20, 'x'));  // more than one buffer reaches the disk
  ASSERT_TRUE(writer.truncate());
  writer.write("new\r\n");
  ASSERT_TRUE(writer.close());
  EXPECT_EQ(readFile("f"), "new\r\n");
}

TEST_F(File, WriterReportsAFileThatCannotBeCreated) {
  std::filesystem::create_directory("folder");
  FileWriter writer;
  EXPECT_FALSE(writer.open("folder", WriteMode::kCreate));
  writer.write("lost\n");
  EXPECT_FALSE(writer.truncate());
  EXPECT_FALSE(writer.close());
}

TEST_F(File, WriteToAWriterNeverOpenedIsReported) {
  FileWriter writer;
  writer.write("lost\r\n");
  EXPECT_FALSE(writer.close());
}

TEST_F(File, MissingIsToldApartFromRefused) {
  FileReader reader;
  EXPECT_EQ(reader.open("nothing"), OpenResult::kMissing);
  EXPECT_EQ(reader.open("nothing/deeper"), OpenResult::kMissing);
  writeFile("f", "abc");
  ASSERT_EQ(reader.open("f"), OpenResult::kOpened);
  char bytes[8];
  EXPECT_EQ(reader.read(bytes, sizeof bytes), 3u);
  EXPECT_EQ(reader.read(bytes, sizeof bytes), 0u);
  EXPECT_FALSE(reader.failed());
}

TEST_F(File, RenameReplacesTheTargetOrLeavesBothAlone) {
  writeFile("a", "first");
  writeFile("b", "second");
  EXPECT_TRUE(renameFile("a", "b"));
  EXPECT_FALSE(fileExists("a"));
  EXPECT_EQ(readFile("b"), "first");
  EXPECT_FALSE(renameFile("a", "b"));
  EXPECT_EQ(readFile("b"), "first");
}

TEST_F(File, RemoveDeletesOnlyWhatIsThere) {
  writeFile("f", "x");
  EXPECT_TRUE(removeFile("f"));
  EXPECT_FALSE(fileExists("f"));
  EXPECT_FALSE(removeFile("f"));
}

}  // namespace
