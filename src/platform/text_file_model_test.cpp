// Text mode and the files below it against their rules applied one byte at a
// time: whatever the sizes of the reads and writes, and wherever a CR LF or a
// 0x1A falls relative to the blocks the streams work in, the bytes are the
// same; bytes read and written as bytes pass through untouched.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/text_file.h"
#include "temp_dir.h"

namespace loadsplit {

using namespace testing;  // the test folders and files

namespace {

using TextFileModel = TempDirTest;

// The text a reader must give for bytes on disk: up to the first 0x1A, with
// each CR that directly precedes an LF dropped.
std::string textOf(const std::string& disk) {
  std::string text;
  for (std::size_t i = 0; i < disk.size() && disk[i] != 0x1A; ++i) {
    if (disk[i] == '\r' && i + 1 < disk.size() && disk[i + 1] == '\n') continue;
    text += disk[i];
  }
  return text;
}

// Random bytes rich in line ends, and now and then a 0x1A near the end.
std::string randomDisk(std::mt19937& random, std::size_t size) {
  const char alphabet[] = {'a', 'b', '\r', '\n', '\r', '\n', char(0xE0), '\0'};
  std::uniform_int_distribution<int> pick(0, sizeof alphabet - 1);
  std::string disk(size, 'x');
  for (char& c : disk) c = alphabet[pick(random)];
  if (size > 0 && random() % 4 == 0)
    disk[size - 1 - random() % std::min<std::size_t>(size, 40)] = 0x1A;
  return disk;
}

TEST_F(TextFileModel, ReadsTheSameTextWhateverTheReadSizes) {
  std::mt19937 random(5);
  const std::size_t sizes[] = {0, 1, 2, 3, 1000, 65535, 65536, 65537, 200000};
  const std::size_t capacities[] = {1, 2, 3, 17, 65535, 65536, 1 << 20};
  for (std::size_t size : sizes) {
    for (int repeat = 0; repeat < 3; ++repeat) {
      std::string disk = randomDisk(random, size);
      // CR LF pairs just across the reader's 64 KiB blocks.
      if (size > 65537 && repeat == 1) disk.replace(65535, 2, "\r\n");
      if (size > 65537 && repeat == 2) disk.replace(65536, 2, "\r\n");
      writeFile("f", disk);
      for (std::size_t capacity : capacities) {
        SCOPED_TRACE("size " + std::to_string(size) + ", repeat " + std::to_string(repeat) +
                     ", reads of " + std::to_string(capacity));
        TextReader reader(files);
        ASSERT_EQ(reader.open("f"), OpenResult::kOpened);
        std::vector<char> block(capacity);
        std::string text;
        while (std::size_t got = reader.read(block.data(), capacity)) {
          ASSERT_LE(got, capacity);
          text.append(block.data(), got);
        }
        EXPECT_FALSE(reader.failed());
        EXPECT_TRUE(text == textOf(disk))
            << "got " << text.size() << " bytes, expected " << textOf(disk).size();
      }
    }
  }
}

TEST_F(TextFileModel, ReadingBytesGivesTheBytesOnDisk) {
  std::mt19937 random(11);
  const std::string disk = randomDisk(random, 200000) + "\x1A\r\n\x1A";
  writeFile("f", disk);
  for (std::size_t capacity : {std::size_t{1}, std::size_t{7}, std::size_t{1} << 16}) {
    SCOPED_TRACE("reads of " + std::to_string(capacity));
    FileReader reader(files);
    ASSERT_EQ(reader.open("f"), OpenResult::kOpened);
    EXPECT_EQ(reader.size(), static_cast<std::int64_t>(disk.size()));
    std::vector<char> block(capacity);
    std::string bytes;
    while (std::size_t got = reader.read(block.data(), capacity)) {
      bytes.append(block.data(), got);
    }
    EXPECT_FALSE(reader.failed());
    EXPECT_TRUE(bytes == disk);
  }
}

TEST_F(TextFileModel, BytesReachTheDiskUnchangedBetweenTexts) {
  std::mt19937 random(9);
  const std::size_t sizes[] = {0, 1, 5, 4096, (1 << 20) - 1, 1 << 20, (1 << 20) + 3};
  FileWriter writer(files);
  ASSERT_TRUE(writer.open("f", WriteMode::kCreate));
  std::string expected;
  for (int step = 0; step < 40; ++step) {
    const std::string piece = randomDisk(random, sizes[random() % std::size(sizes)]);
    if (random() % 2) {
      writer.write(piece);
      expected += piece;
    } else {
      writer.write(onDisk(piece));
      for (char c : piece) {
        if (c == '\n') expected += '\r';
        expected += c;
      }
    }
  }
  ASSERT_TRUE(writer.close());
  const std::string disk = readFile("f");
  EXPECT_EQ(disk.size(), expected.size());
  EXPECT_TRUE(disk == expected);
}

}  // namespace

}  // namespace loadsplit
