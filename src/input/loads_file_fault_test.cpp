// The loads file over a file system that fails by rule: reads that give a
// byte at a time change nothing, a read that fails anywhere makes the file
// unreadable with its reason (never a file of fewer loads), and a generated
// file that cannot be written whole is told and removed again.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "encodings.h"
#include "faulty_file_system.h"
#include "input/loads_file.h"
#include "temp_dir.h"

namespace loadsplit {

using namespace testing;  // the test folders and files, encodings, the faulty file system

namespace {

using LoadsFileOverFaults = TempDirTest;

std::string messageOf(const Status& status) {
  std::string message;
  for (const MessagePart& part : status.parts()) message += part.bytes;
  return message;
}

// 23 bytes of count and masses, one with a decimal comma, then 6 of words after them.
const std::string kLoads = "4\r\n1,5\r\n2\r\n2.5\r\n3.25\r\nx y z\r\n";

TEST_F(LoadsFileOverFaults, ReadFaultsAreToldAndNeverCutTheLoadsShort) {
  const struct {
    const char* name;
    FileFaults faults;
    LoadsProblem problem;
    FileError error;
    std::vector<double> masses;  // m[1..n]
    std::uint64_t leftOver;
  } cases[] = {
      {"reads of a byte each",
       {.name = "loads", .mostPerRead = 1},
       LoadsProblem::kNone,
       FileError::kNone,
       {1.5, 2, 2.5, 3.25},
       3},
      {"reads of 3 bytes, cutting every number",
       {.name = "loads", .mostPerRead = 3},
       LoadsProblem::kNone,
       FileError::kNone,
       {1.5, 2, 2.5, 3.25},
       3},
      {"the first read fails",
       {.name = "loads", .failReadsAt = 0},
       LoadsProblem::kUnreadable,
       FileError::kOther,
       {},
       0},
      {"a read inside the masses fails",
       {.name = "loads", .failReadsAt = 9},
       LoadsProblem::kUnreadable,
       FileError::kOther,
       {},
       0},
      {"a read in the words after the masses fails",
       {.name = "loads", .failReadsAt = 25, .mostPerRead = 1},
       LoadsProblem::kUnreadable,
       FileError::kOther,
       {},
       0},
      {"the file cannot be opened",
       {.name = "loads", .openReadError = FileError::kNoPermission},
       LoadsProblem::kUnreadable,
       FileError::kNoPermission,
       {},
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile("loads.txt", kLoads);
    FaultyFileSystem faulty({c.faults});
    LoadTable table;
    const LoadsReadResult result = readLoads(faulty, "loads.txt", table);
    EXPECT_EQ(result.problem, c.problem);
    EXPECT_EQ(result.error, c.error);
    ASSERT_EQ(result.n, static_cast<int>(c.masses.size()));
    for (int i = 1; i <= result.n; ++i) EXPECT_EQ(table.m[i], c.masses[i - 1]) << "load " << i;
    EXPECT_EQ(result.leftOver, c.leftOver);
    if (c.faults.mostPerRead != 0 && c.problem == LoadsProblem::kNone) {
      // Every byte of the file came in a read of its own size or less.
      EXPECT_GE(
          faulty.readsWithBytes(),
          static_cast<int>((kLoads.size() + c.faults.mostPerRead - 1) / c.faults.mostPerRead));
    }
    EXPECT_EQ(readFile("loads.txt"), kLoads);
  }
}

TEST_F(LoadsFileOverFaults, GeneratedFileThatCannotBeWrittenWholeIsToldAndRemoved) {
  const struct {
    const char* name;
    FileFaults faults;
    std::string reasonUtf8;
  } cases[] = {
      {"no space from the first byte", {.name = "new", .failWritesAt = 0}, "нет места на диске"},
      {"no space after 20 bytes", {.name = "new", .failWritesAt = 20}, "нет места на диске"},
      {"an input-output error",
       {.name = "new", .failWritesAt = 100, .writeError = FileError::kOther},
       "ошибка ввода-вывода"},
      {"its close fails", {.name = "new", .closeError = FileError::kNoSpace}, "нет места на диске"},
      {"it cannot be made",
       {.name = "new", .openError = FileError::kReadOnly},
       "файловая система доступна только для чтения"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FaultyFileSystem faulty({c.faults});
    const Status status = generateLoads(faulty, "new.txt", 1);
    EXPECT_FALSE(status.ok());
    EXPECT_EQ(messageOf(status), toCp866("файл \"new.txt\": не удалось создать файл грузов. "
                                         "Причина: " +
                                         c.reasonUtf8 + "."));
    EXPECT_FALSE(fileExists("new.txt"));
  }
}

}  // namespace

}  // namespace loadsplit
