#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/file_reader.h"
#include "platform/file_writer.h"
#include "platform/folder.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "temp_dir.h"

namespace loadsplit {

using namespace testing;  // the test folders and files

namespace {

using File = TempDirTest;

TEST_F(File, CreateTruncatesAndAppendAddsAtTheEnd) {
  writeFile("f", "old contents that are longer");
  FileWriter writer(files);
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
  FileWriter writer(files);
  ASSERT_TRUE(writer.open("f", WriteMode::kAppend));
  writer.write(std::string(3 << 20, 'x'));  // more than one buffer reaches the disk
  ASSERT_TRUE(writer.truncate());
  writer.write("new\r\n");
  ASSERT_TRUE(writer.close());
  EXPECT_EQ(readFile("f"), "new\r\n");
}

TEST_F(File, WriterReportsAFileThatCannotBeCreated) {
  std::filesystem::create_directory("folder");
  FileWriter writer(files);
  EXPECT_FALSE(writer.open("folder", WriteMode::kCreate));
  writer.write("lost\n");
  EXPECT_FALSE(writer.truncate());
  EXPECT_FALSE(writer.close());
}

TEST_F(File, WriteToAWriterNeverOpenedIsReported) {
  FileWriter writer(files);
  writer.write("lost\r\n");
  EXPECT_FALSE(writer.close());
}

TEST_F(File, MissingIsToldApartFromRefused) {
  FileReader reader(files);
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
  EXPECT_TRUE(renameFile(files, "a", "b"));
  EXPECT_FALSE(fileExists("a"));
  EXPECT_EQ(readFile("b"), "first");
  EXPECT_FALSE(renameFile(files, "a", "b"));
  EXPECT_EQ(readFile("b"), "first");
}

TEST_F(File, CreateNewRefusesEveryNameThatIsTaken) {
  writeFile("taken", "kept");
  std::filesystem::create_directory("folder");
  const char* names[] = {"taken", "folder"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    FileWriter writer(files);
    EXPECT_FALSE(writer.open(name, WriteMode::kCreateNew));
    EXPECT_EQ(writer.error(), FileError::kExists);
  }
  EXPECT_EQ(readFile("taken"), "kept");
  FileWriter writer(files);
  ASSERT_TRUE(writer.open("new", WriteMode::kCreateNew));
  writer.write("made");
  ASSERT_TRUE(writer.close());
  EXPECT_EQ(readFile("new"), "made");
}

TEST_F(File, OpenFreshReplacesALeftoverWhole) {
  writeFile("scratch", std::string(70000, 'j'));
  FileWriter writer(files);
  ASSERT_TRUE(writer.openFresh("scratch"));
  writer.write("own");
  ASSERT_TRUE(writer.close());
  EXPECT_EQ(readFile("scratch"), "own");
  ASSERT_TRUE(writer.openFresh("absent"));
  ASSERT_TRUE(writer.close());
  EXPECT_EQ(readFile("absent"), "");
}

TEST_F(File, OpenFreshReportsANameItCannotRemove) {
  std::filesystem::create_directory("folder");
  FileWriter writer(files);
  EXPECT_FALSE(writer.openFresh("folder"));
  EXPECT_NE(writer.error(), FileError::kNone);
  writer.write("lost");
  EXPECT_FALSE(writer.close());
  EXPECT_TRUE(std::filesystem::is_directory("folder"));
}

TEST_F(File, FolderLockIsHeldOnceUntilReleased) {
  FolderLock first(files);
  ASSERT_EQ(first.take(), FolderLock::Result::kTaken);
  FolderLock second(files);
  EXPECT_EQ(second.take(), FolderLock::Result::kBusy);
  first.release();
  EXPECT_EQ(second.take(), FolderLock::Result::kTaken);
  // Taking a folder leaves nothing in it.
  EXPECT_TRUE(std::filesystem::is_empty("."));
}

// Space set aside changes nothing a reader sees, in the middle of a file or
// at its start, and what is not written is given back when it closes.
TEST_F(File, ReservedRoomLeavesTheBytesAndIsGivenBackAtClose) {
  const std::string head(100, 'h'), tail(200000, 't');
  FileWriter writer(files);
  ASSERT_TRUE(writer.open("f", WriteMode::kCreate));
  writer.reserve(std::uint64_t{64} << 20);
  writer.write(head);  // still in the buffer
  writer.reserve(std::uint64_t{64} << 20);
  writer.write(tail);
  ASSERT_TRUE(writer.close());
  EXPECT_TRUE(readFile("f") == head + tail);
  ASSERT_TRUE(writer.open("f", WriteMode::kAppend));
  writer.reserve(std::uint64_t{64} << 20);
  writer.write("end");
  ASSERT_TRUE(writer.close());
  EXPECT_TRUE(readFile("f") == head + tail + "end");
#ifndef _WIN32
  struct stat info;
  ASSERT_EQ(stat("f", &info), 0);
  EXPECT_LT(static_cast<std::uint64_t>(info.st_blocks) * 512, std::uint64_t{1} << 20);
#endif
}

// Bytes sent to the disk and let go behind the writer read back as written,
// whether they passed the buffer or went to the file at once, and a piece
// queued before the hint lands where it belongs.
TEST_F(File, WritingBehindLeavesTheBytes) {
  // Far enough past the held bytes that memory behind the writer is let go.
  constexpr std::size_t kTotal = std::size_t{100} << 20;
  std::string bytes(kTotal, '\0');
  std::uint32_t state = 12345;
  for (char& byte : bytes) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<char>(state >> 24);
  }
  FileWriter writer(files);
  ASSERT_TRUE(writer.open("f", WriteMode::kCreate));
  std::size_t at = 0;
  writer.write(std::string_view(bytes).substr(at, 1000));  // still in the buffer
  at += 1000;
  writer.writeBehind(std::uint64_t{1} << 20);
  // Pieces of every size: small ones gather in the buffer, large ones go at once.
  for (std::size_t piece = 1; at < kTotal; piece = piece * 7 % 300007 + 1) {
    const std::size_t now = std::min(piece, kTotal - at);
    writer.write(std::string_view(bytes).substr(at, now));
    at += now;
  }
  ASSERT_TRUE(writer.close());
  FileReader reader(files);
  ASSERT_EQ(reader.open("f"), OpenResult::kOpened);
  std::string back(kTotal + 1, '\0');
  std::size_t got = 0;
  for (std::size_t n; (n = reader.read(&back[got], back.size() - got)) > 0;) got += n;
  ASSERT_EQ(got, kTotal);
  back.resize(got);
  EXPECT_TRUE(back == bytes);
}

TEST_F(File, TemporaryNameStaysInTheFolderOfItsFile) {
  const std::string name = temporaryNameBeside("data/" + std::string(240, 'a') + "allold.txt");
  EXPECT_EQ(name.rfind("data/", 0), 0u);
  EXPECT_EQ(name.find('/', 5), std::string::npos);
  EXPECT_LT(name.size(), 40u);  // a name the file system takes, however long the file's
  EXPECT_EQ(temporaryNameBeside("dallold.txt").find('/'), std::string::npos);
}

TEST_F(File, RemoveDeletesOnlyWhatIsThere) {
  writeFile("f", "x");
  EXPECT_TRUE(removeFile(files, "f"));
  EXPECT_FALSE(fileExists("f"));
  EXPECT_FALSE(removeFile(files, "f"));
}

#ifndef _WIN32
// Links and special files are POSIX matters; Windows has no FIFO, and its
// links need rights a test cannot count on.

TEST_F(File, OpenFreshReplacesALinkAndLeavesItsTarget) {
  writeFile("victim", "precious");
  const struct {
    const char* name;
    bool hard;
  } cases[] = {{"a symbolic link", false}, {"a hard link", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.hard) {
      std::filesystem::create_hard_link("victim", "scratch");
    } else {
      std::filesystem::create_symlink("victim", "scratch");
    }
    FileWriter writer(files);
    ASSERT_TRUE(writer.openFresh("scratch"));
    writer.write("own");
    ASSERT_TRUE(writer.close());
    EXPECT_FALSE(std::filesystem::is_symlink("scratch"));
    EXPECT_EQ(readFile("scratch"), "own");
    EXPECT_EQ(readFile("victim"), "precious");
    std::filesystem::remove("scratch");
  }
}

#ifndef _WIN32
// Bits given to a name go to the file itself; a link put in its place is
// refused and its target keeps its bits.
TEST_F(File, PermissionsGoToTheNameNeverThroughALink) {
  writeFile("file", "mine");
  writeFile("target", "theirs");
  ASSERT_EQ(chmod("file", 0644), 0);
  ASSERT_EQ(chmod("target", 0644), 0);
  std::filesystem::create_symlink("target", "link");
  FileError error = FileError::kNone;
  EXPECT_TRUE(files.setPermissions("file", 0600, error));
  EXPECT_FALSE(files.setPermissions("link", 0600, error));
  struct stat info;
  ASSERT_EQ(stat("file", &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(stat("target", &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
}
#endif

TEST_F(File, CreateNewRefusesADanglingLink) {
  std::filesystem::create_symlink("nowhere", "link");
  FileWriter writer(files);
  EXPECT_FALSE(writer.open("link", WriteMode::kCreateNew));
  EXPECT_EQ(writer.error(), FileError::kExists);
  EXPECT_FALSE(std::filesystem::exists("nowhere"));
}

TEST_F(File, OpenRegularRefusesAnythingButAFile) {
  ASSERT_EQ(mkfifo("fifo", 0600), 0);
  std::filesystem::create_directory("folder");
  writeFile("plain", "4\n");
  std::filesystem::create_symlink("plain", "link");
  const struct {
    const char* path;
    OpenResult result;
    FileError error;
  } cases[] = {
      {"fifo", OpenResult::kFailed, FileError::kNotRegular},  // no writer: would block
      {"/dev/zero", OpenResult::kFailed, FileError::kNotRegular},
      {"folder", OpenResult::kFailed, FileError::kIsFolder},
      {"none", OpenResult::kMissing, FileError::kMissing},
      {"plain", OpenResult::kOpened, FileError::kNone},
      {"link", OpenResult::kOpened, FileError::kNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    FileReader reader(files);
    EXPECT_EQ(reader.openRegular(c.path), c.result);
    EXPECT_EQ(reader.error(), c.error);
  }
  FileReader reader(files);
  ASSERT_EQ(reader.openRegular("plain"), OpenResult::kOpened);
  char bytes[8];
  EXPECT_EQ(reader.read(bytes, sizeof bytes), 2u);
}
#endif

}  // namespace

}  // namespace loadsplit
