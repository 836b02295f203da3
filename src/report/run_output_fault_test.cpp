// The run's output over a file system that fails by rule, on every platform
// and without root: for each fault in writing, closing or placing the two
// files, the message the run gives (the file and the reason) and what it
// leaves: the earlier result untouched, the scratch file and the temporary
// result removed or the whole scratch file kept, as the output promises.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "encodings.h"
#include "faulty_file_system.h"
#include "report/run_output.h"
#include "report/run_report.h"
#include "search/partition_search.h"
#include "temp_dir.h"

namespace loadsplit {

using namespace testing;  // the test folders and files, encodings, the faulty file system

namespace {

using OutputOverFaults = TempDirTest;

// The bytes of a status's or a warning's message.
template <typename Message>
std::string messageOf(const Message& said) {
  std::string message;
  for (const MessagePart& part : said.parts()) message += part.bytes;
  return message;
}

// The temporary result, on either platform.
constexpr char kTemporary[] = ".tmp";

const std::string kEarlier = "earlier\r\n";

// 62000 lines of 49 bytes on disk, 3.04 MB, written line by line as a search
// writes its blocks: each file takes three writes of its buffer, the last
// (from 2.1 MB on) when it is closed.
constexpr int kLines = 62000;

std::string listingLine(int line) {
  char number[16];
  std::snprintf(number, sizeof number, "%05d", line);
  return "Решение " + std::string(number) + " : p[ 1] =   1.000 p[ 2] =   2.000\n";
}

// Opens the output for "rallold.txt" and writes one listing line to it, whole.
void writeOneLine(RunOutput& output) {
  ASSERT_TRUE(output.open("rallold.txt").ok());
  output.writeText(toCp866(listingLine(0)));
  ASSERT_TRUE(output.finishWriting().ok());
}

const std::string kScratchFailedUtf8 =
    "не удалось создать или записать рабочий файл \"outdos\" в текущем каталоге. Причина: ";
const std::string kResultFailedUtf8 =
    "файл \"rallold.txt\": не удалось записать файл результата или дать ему его имя; рабочий "
    "файл \"outdos\" и недописанный результат удалены. Причина: ";
const std::string kResultNotPlacedUtf8 =
    "файл \"rallold.txt\": результат записан полностью, но дать ему имя этого файла не удалось; "
    "рабочий файл \"outdos\" и записанный результат удалены. Причина: ";
const std::string kResultRefusedUtf8 =
    "файл \"rallold.txt\": не удалось создать файл результата. Причина: ";

enum class FailsAt { kNothing, kOpen, kFinishWriting, kPlace };

// What is left when the run ends: nothing of its own (beside the earlier
// result, and a leftover scratch file it could not remove), or the new
// result alone.
enum class Left {
  kEarlierResultAlone,
  kLeftoverAndEarlierResult,
  kNewResultAlone,
  // Beside the earlier result, the run's files that could not be removed.
  kScratchStays,
  kTemporaryStays,
  kBothStay,
};

// The messages' tails naming what a failed run could not remove.
std::string scratchLeftUtf8(const std::string& reason) {
  return " Не удалось удалить рабочий файл \"outdos\" в текущем каталоге (" + reason + ")";
}
std::string temporaryLeftUtf8(const std::string& reason) {
  return "временный файл результата \"" + temporaryNameBeside("rallold.txt") + "\" (" + reason +
         ")";
}

TEST_F(OutputOverFaults, EachFaultIsToldAndLeavesWhatTheOutputPromises) {
  const struct {
    const char* name;
    FileFaults faults;
    FailsAt failsAt;
    std::string messageUtf8;
    Left left;
  } cases[] = {
      {"scratch file: no space from its first byte",
       {.name = "outdos", .failWritesAt = 0},
       FailsAt::kFinishWriting,
       kScratchFailedUtf8 + "нет места на диске.",
       Left::kEarlierResultAlone},
      {"scratch file: no space at 1.5 MB",
       {.name = "outdos", .failWritesAt = 1500000},
       FailsAt::kFinishWriting,
       kScratchFailedUtf8 + "нет места на диске.",
       Left::kEarlierResultAlone},
      {"scratch file: no space for the last bytes, written out at closing",
       {.name = "outdos", .failWritesAt = 3000000},
       FailsAt::kFinishWriting,
       kScratchFailedUtf8 + "нет места на диске.",
       Left::kEarlierResultAlone},
      {"scratch file: an input-output error",
       {.name = "outdos", .failWritesAt = 1 << 20, .writeError = FileError::kOther},
       FailsAt::kFinishWriting,
       kScratchFailedUtf8 + "ошибка ввода-вывода.",
       Left::kEarlierResultAlone},
      {"scratch file: its close fails",
       {.name = "outdos", .closeError = FileError::kNoSpace},
       FailsAt::kFinishWriting,
       kScratchFailedUtf8 + "нет места на диске.",
       Left::kEarlierResultAlone},
      {"scratch file: short writes are completed",
       {.name = "outdos", .mostPerWrite = 4093},
       FailsAt::kNothing,
       "",
       Left::kNewResultAlone},
      {"scratch file: a leftover that cannot be removed",
       {.name = "outdos", .removeError = FileError::kNoPermission},
       FailsAt::kOpen,
       kScratchFailedUtf8 + "нет прав доступа.",
       Left::kLeftoverAndEarlierResult},
      {"scratch file: cannot be made",
       {.name = "outdos", .openError = FileError::kReadOnly},
       FailsAt::kOpen,
       kScratchFailedUtf8 + "файловая система доступна только для чтения.",
       Left::kEarlierResultAlone},
      {"temporary result: cannot be made",
       {.name = kTemporary, .openError = FileError::kNoSpace},
       FailsAt::kOpen,
       kResultRefusedUtf8 + "нет места на диске.",
       Left::kEarlierResultAlone},
      {"temporary result: no space at 1.5 MB",
       {.name = kTemporary, .failWritesAt = 1500000},
       FailsAt::kPlace,
       kResultFailedUtf8 + "нет места на диске.",
       Left::kEarlierResultAlone},
      {"temporary result: no space for the last bytes, written out at closing",
       {.name = kTemporary, .failWritesAt = 3000000},
       FailsAt::kPlace,
       kResultFailedUtf8 + "нет места на диске.",
       Left::kEarlierResultAlone},
      {"temporary result: short writes, then no space",
       {.name = kTemporary, .failWritesAt = 2000000, .mostPerWrite = 65521},
       FailsAt::kPlace,
       kResultFailedUtf8 + "нет места на диске.",
       Left::kEarlierResultAlone},
      {"temporary result: its close fails",
       {.name = kTemporary, .closeError = FileError::kOther},
       FailsAt::kPlace,
       kResultFailedUtf8 + "ошибка ввода-вывода.",
       Left::kEarlierResultAlone},
      {"temporary result: short writes are completed",
       {.name = kTemporary, .mostPerWrite = 509},
       FailsAt::kNothing,
       "",
       Left::kNewResultAlone},
      {"result: the rename fails",
       {.name = "rallold.txt", .renameError = FileError::kNoPermission},
       FailsAt::kPlace,
       kResultNotPlacedUtf8 + "нет прав доступа.",
       Left::kEarlierResultAlone},
      {"temporary result: the system cannot say its bytes are on the disk",
       {.name = kTemporary, .syncError = FileError::kOther},
       FailsAt::kPlace,
       kResultFailedUtf8 + "ошибка ввода-вывода.",
       Left::kEarlierResultAlone},
      {"scratch file: no space, and it cannot be removed",
       {.name = "outdos", .failWritesAt = 1500000, .removeError = FileError::kNoPermission},
       FailsAt::kFinishWriting,
       kScratchFailedUtf8 + "нет места на диске." + scratchLeftUtf8("нет прав доступа") +
           ". Временный файл результата удалён.",
       Left::kScratchStays},
      {"temporary result: no space, and it cannot be removed",
       {.name = kTemporary, .failWritesAt = 1500000, .removeError = FileError::kOther},
       FailsAt::kPlace,
       "файл \"rallold.txt\": не удалось записать файл результата или дать ему его имя. Причина: "
       "нет места на диске. Не удалось удалить " +
           temporaryLeftUtf8("ошибка ввода-вывода") + ". Рабочий файл \"outdos\" удалён.",
       Left::kTemporaryStays},
      {"result: the rename fails, and neither file can be removed",
       {.name = "",
        .renameError = FileError::kNoPermission,
        .removeError = FileError::kNoPermission},
       FailsAt::kPlace,
       "файл \"rallold.txt\": результат записан полностью, но дать ему имя этого файла не "
       "удалось. Причина: нет прав доступа." +
           scratchLeftUtf8("нет прав доступа") + " и " + temporaryLeftUtf8("нет прав доступа") +
           ".",
       Left::kBothStay},
  };
  std::vector<std::string> lines;
  std::string text;
  for (int line = 0; line < kLines; ++line) {
    lines.push_back(toCp866(listingLine(line)));
    text += listingLine(line);
  }
  const std::string scratchBytes = withCrLf(toCp866(text));
  const std::string resultBytes = withCrLf(toCp1251(text));
  ASSERT_EQ(scratchBytes.size(), 3038000u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile("rallold.txt", kEarlier);
    if (c.failsAt == FailsAt::kOpen) writeFile("outdos", "leftover");
    FaultyFileSystem faulty({c.faults});
    Status status = success();
    FailsAt failedAt = FailsAt::kNothing;
    {
      RunOutput output(faulty);
      status = output.open("rallold.txt");
      if (!status.ok()) {
        failedAt = FailsAt::kOpen;
      } else {
        for (const std::string& line : lines) output.writeText(line);
        status = output.finishWriting();
        if (!status.ok()) {
          failedAt = FailsAt::kFinishWriting;
        } else {
          status = output.place(noProgress());
          if (!status.ok()) failedAt = FailsAt::kPlace;
        }
      }
    }
    EXPECT_EQ(failedAt, c.failsAt);
    EXPECT_EQ(messageOf(status), toCp866(c.messageUtf8));
    switch (c.left) {
      case Left::kEarlierResultAlone:
        EXPECT_EQ(entriesHere(), std::vector<std::string>{"rallold.txt"});
        EXPECT_EQ(readFile("rallold.txt"), kEarlier);
        break;
      case Left::kLeftoverAndEarlierResult:
        EXPECT_EQ(entriesHere(), (std::vector<std::string>{"outdos", "rallold.txt"}));
        EXPECT_EQ(readFile("outdos"), "leftover");
        EXPECT_EQ(readFile("rallold.txt"), kEarlier);
        break;
      case Left::kNewResultAlone:
        EXPECT_EQ(entriesHere(), std::vector<std::string>{"rallold.txt"});
        EXPECT_TRUE(readFile("rallold.txt") == resultBytes) << "the result is not whole";
        EXPECT_GT(faulty.shortWrites(), 0);
        break;
      case Left::kScratchStays:
        EXPECT_EQ(entriesHere(), (std::vector<std::string>{"outdos", "rallold.txt"}));
        EXPECT_EQ(readFile("rallold.txt"), kEarlier);
        break;
      case Left::kTemporaryStays:
        EXPECT_EQ(entriesHere(),
                  (std::vector<std::string>{temporaryNameBeside("rallold.txt"), "rallold.txt"}));
        EXPECT_EQ(readFile("rallold.txt"), kEarlier);
        break;
      case Left::kBothStay:
        EXPECT_EQ(entriesHere(), (std::vector<std::string>{temporaryNameBeside("rallold.txt"),
                                                           "outdos", "rallold.txt"}));
        EXPECT_EQ(readFile("rallold.txt"), kEarlier);
        break;
    }
    std::filesystem::remove("outdos");
    std::filesystem::remove(temporaryNameBeside("rallold.txt"));
  }
}

// The result is in place once renamed; a scratch file that stays after it is
// a warning for the driver to tell, not a failure.
TEST_F(OutputOverFaults, ScratchFileThatCannotBeRemovedAfterPlacingIsToldNotHidden) {
  writeFile("rallold.txt", kEarlier);
  FaultyFileSystem faulty({});
  RunOutput output(faulty);
  writeOneLine(output);
  faulty.replaceRules({{.name = "outdos", .removeError = FileError::kNoPermission}});
  ::testing::internal::CaptureStderr();
  const Status placed = output.place(noProgress());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "the driver tells it, not the output";
  EXPECT_TRUE(placed.ok()) << "the result is in place";
  ASSERT_EQ(output.warnings().size(), 1u);
  const std::string said = messageOf(output.warnings()[0]);
  std::string result = toCp1251(listingLine(0));
  result.replace(result.size() - 1, 1, "\r\n");  // the line end on disk
  EXPECT_EQ(readFile("rallold.txt"), result);
  EXPECT_EQ(entriesHere(), (std::vector<std::string>{"outdos", "rallold.txt"}));
  EXPECT_NE(said.find(toCp866("рабочий файл \"outdos\" удалить не удалось")), std::string::npos)
      << said;
  EXPECT_NE(said.find(toCp866("нет прав доступа")), std::string::npos) << said;
  std::filesystem::remove("outdos");
}

// A power cut after the result is named keeps it: its bytes are on the disk
// before the rename, the folder's names after it, and only then is the
// scratch file removed.
TEST_F(OutputOverFaults, ResultIsOnTheDiskBeforeItsNameAndItsNameAfter) {
  writeFile("rallold.txt", kEarlier);
  FaultyFileSystem faulty({});
  RunOutput output(faulty);
  writeOneLine(output);
  ASSERT_TRUE(output.place(noProgress()).ok());
  EXPECT_TRUE(output.warnings().empty());
  const std::string temporary = temporaryNameBeside("rallold.txt");
  EXPECT_EQ(faulty.lastingCalls(), (std::vector<std::string>{
                                       "remove outdos",
                                       "remove " + temporary,
                                       "sync " + temporary,
                                       "setPermissions " + temporary,
                                       "rename " + temporary + " rallold.txt",
                                       "syncFolder ",
                                       "remove outdos",
                                   }));
}

// A folder whose names the system cannot say are on the disk leaves the
// result in place, with a word that a power cut may yet take it.
TEST_F(OutputOverFaults, ResultWhoseFolderCannotBeSyncedIsPlacedWithAWarning) {
  FaultyFileSystem faulty({{.name = "", .folderSyncError = FileError::kOther}});
  RunOutput output(faulty);
  writeOneLine(output);
  ASSERT_TRUE(output.place(noProgress()).ok());
  ASSERT_EQ(output.warnings().size(), 1u);
  EXPECT_EQ(messageOf(output.warnings()[0]),
            toCp866("результат записан, но система не подтвердила, что его имя уже на "
                    "диске; при отключении питания в ближайшие секунды он может пропасть. "
                    "Причина: ошибка ввода-вывода."));
  EXPECT_EQ(entriesHere(), std::vector<std::string>{"rallold.txt"});
}

// An earlier result kept from being written gives its bits to the new one;
// a file system that keeps no bits (a FAT stick) refuses them, and the
// result is placed all the same, with the bits it was made with.
TEST_F(OutputOverFaults, ResultWhoseBitsAreRefusedIsPlacedAllTheSame) {
  const struct {
    const char* name;
    FileFaults faults;
    bool writable;  // the new result
  } cases[] = {
      {"the bits are carried", {.name = "other"}, false},
      {"the file system refuses them",
       {.name = kTemporary, .permissionsError = FileError::kNoPermission},
       true},
  };
  namespace fs = std::filesystem;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile("rallold.txt", kEarlier);
    fs::permissions("rallold.txt", fs::perms::owner_read);
    FaultyFileSystem faulty({c.faults});
    Status status = success();
    {
      RunOutput output(faulty);
      writeOneLine(output);
      status = output.place(noProgress());
    }
    EXPECT_TRUE(status.ok()) << messageOf(status);
    EXPECT_EQ(entriesHere(), std::vector<std::string>{"rallold.txt"});
    EXPECT_NE(readFile("rallold.txt"), kEarlier);
    const fs::perms bits = fs::status("rallold.txt").permissions();
    EXPECT_EQ((bits & fs::perms::owner_write) != fs::perms::none, c.writable);
    fs::permissions("rallold.txt", fs::perms::owner_all);
    fs::remove("rallold.txt");
  }
}

// A disk that fills while a search writes its listing on its threads, as the
// tmpfs test has it with root: the scratch file's failed write stops the
// search and leaves nothing of the run; the result's lets the search and the
// scratch file go to their end, and the whole scratch file stays.
TEST_F(OutputOverFaults, FileThatFillsWhileTheSearchWrites) {
  const struct {
    const char* name;
    std::string_view file;
    bool searchStops;
    std::string messageUtf8;
  } cases[] = {
      {"the scratch file", "outdos", true, kScratchFailedUtf8 + "нет места на диске."},
      {"the temporary result", kTemporary, true, kResultFailedUtf8 + "нет места на диске."},
  };
  // 20 equal loads: 184756 blocks, some 90 MB.
  std::vector<FixedMass> w(21, 10000);
  w[0] = 0;
  SearchPlan plan =
      planSearch(w.data(), 20, SearchMethod::kQuickest, ~std::uint64_t{0}, noProgress());
  const ListingSize size = plan.search->listingSize();
  ASSERT_GT(size.bytes, 64u << 20) << "too small for the listing's threads";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile("rallold.txt", kEarlier);
    FaultyFileSystem faulty({{.name = c.file, .failWritesAt = 256 << 10}});
    Status status = success();
    SearchOutcome outcome;
    {
      RunOutput output(faulty);
      ASSERT_TRUE(output.open("rallold.txt").ok());
      outcome = searchPartitions(plan, output.listing(), noProgress());
      status = writeReport(output, w.data(), 20, viewedText(outcome.counts.viewed, 20),
                           powerOfTwoText(20), outcome.counts.solutions, outcome.seconds);
      if (status.ok()) status = output.place(noProgress());
    }
    EXPECT_EQ(messageOf(status), toCp866(c.messageUtf8));
    EXPECT_EQ(readFile("rallold.txt"), kEarlier);
    if (c.searchStops) {
      EXPECT_LT(outcome.counts.solutions, size.solutions) << "it went on writing";
      EXPECT_EQ(entriesHere(), std::vector<std::string>{"rallold.txt"});
    } else {
      EXPECT_EQ(outcome.counts.solutions, size.solutions);
      EXPECT_EQ(entriesHere(), (std::vector<std::string>{"outdos", "rallold.txt"}));
      // The blocks, then the report, which ends with the running time.
      const std::string scratch = readFile("outdos");
      EXPECT_GT(scratch.size(), size.bytes);
      EXPECT_NE(scratch.find(toCp866("Время выполнения (c) = "), cappedTo64(size.bytes)),
                std::string::npos);
    }
    std::filesystem::remove("outdos");
  }
}

}  // namespace

}  // namespace loadsplit
