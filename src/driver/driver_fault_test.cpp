// Whole runs over a file system that tells what the test wants: a folder
// another run holds, a disk of any free space, a free space that cannot be
// told, memory that runs out while the listing is written. No second process, no small disk and no
// root are needed, and the guard's bound is met to the byte: a run that needs its two files' room
// runs with exactly that much, and is refused with a byte less, leaving
// nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "encodings.h"
#include "faulty_file_system.h"
#include "temp_dir.h"

namespace loadsplit {

using namespace testing;  // the test folders and files, encodings, the faulty file system

namespace {

using RunOverFaults = TempDirTest;

struct Outcome {
  int status = -1;
  std::string out, err;
};

// The run for the base name "d" over `files`, its console caught.
Outcome runOver(FileSystem& files) {
  RunOptions options;
  options.dialogue = false;
  options.baseName = "d";
  std::istringstream input;
  Outcome outcome;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  outcome.status = runProgram(files, input, options);
  outcome.err = ::testing::internal::GetCapturedStderr();
  outcome.out = ::testing::internal::GetCapturedStdout();
  return outcome;
}

const std::string kLoads = "4\r\n1.000\r\n2.000\r\n3.000\r\n4.000\r\n";

// The bytes of each of the run's two files for kLoads, from a run given room.
std::uint64_t bytesOfEachFile() {
  FaultyFileSystem roomy({});
  roomy.tellFreeSpace(std::uint64_t{1} << 40);
  const Outcome outcome = runOver(roomy);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  const std::uint64_t bytes = std::filesystem::file_size("dallold.txt");
  std::filesystem::remove("dallold.txt");
  return bytes;
}

TEST_F(RunOverFaults, RefusedAtOnceLeavingNothing) {
  writeFile("d.txt", kLoads);
  const std::uint64_t bytes = bytesOfEachFile();
  ASSERT_EQ(bytes, 1088u) << "each file of the example, 2.125 KiB for the two";
  const std::string noRoom =
      "Ошибка: решения не поместятся на диске: решений 2, нужно 2.125 КиБ на рабочий файл и "
      "результат вместе, а свободно только 2.124 КиБ. "
      "Наименьшая разница масс частей: 0.000 кг. Одно из лучших разбиений, первая часть: грузы "
      "1, 4.\n";
  const std::string folderKeepsNames =
      "Ошибка: файл \"dallold.txt\": не удалось создать файл результата. Причина: ";
  const std::string tooLarge =
      "Ошибка: решения не поместятся в один файл: решений 2, нужно 1088 байт на каждый из двух "
      "файлов, а файл может быть не больше 1087 байт (";
  const std::string answer =
      "). Наименьшая разница масс частей: 0.000 кг. Одно из лучших разбиений, первая часть: "
      "грузы 1, 4.\n";
  const struct {
    const char* name;
    std::optional<LockResult> lock;
    std::optional<std::uint64_t> free;  // as the file system tells it
    std::string errUtf8;
    std::vector<FileFaults> rules = {};
    std::optional<FileSizeLimits> limits = {};
  } cases[] = {
      {"another run holds the folder",
       LockResult::kBusy,
       {},
       "Ошибка: в текущем каталоге уже идёт другой запуск программы (рабочий файл \"outdos\" "
       "занят); дождитесь его окончания или запустите программу в другом каталоге.\n"},
      {"room for one of the two files, a byte short of both", {}, 2 * bytes - 1, noRoom},
      {"a folder that takes names but lets none go (chattr +a)",
       {},
       {},
       folderKeepsNames +
           "в каталог можно только добавлять файлы, но не переименовывать и не удалять их "
           "(атрибут a, chattr +a).\n",
       {{.name = "", .folderNamesError = FileError::kFolderAppendOnly}}},
      {"a folder whose names cannot change (chattr +i)",
       {},
       {},
       folderKeepsNames +
           "каталог защищён от изменения: в нём нельзя создать, переименовать или удалить файл "
           "(атрибут i, chattr +i).\n",
       {{.name = "", .folderNamesError = FileError::kFolderImmutable}}},
      {"a process limited to files a byte short (ulimit -f)",
       {},
       {},
       tooLarge + "ограничение размера файла для процесса, ulimit -f" + answer,
       {},
       FileSizeLimits{.process = bytes - 1}},
      {"a file system whose files stop a byte short (FAT32)",
       {},
       {},
       tooLarge + "предел файловой системы" + answer,
       {},
       FileSizeLimits{.fileSystem = bytes - 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FaultyFileSystem faulty(c.rules);
    if (c.lock) faulty.answerFolderLock(*c.lock);
    if (c.free) faulty.tellFreeSpace(*c.free);
    if (c.limits) faulty.tellFileSizeLimits(*c.limits);
    const Outcome outcome = runOver(faulty);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, toCp866(c.errUtf8));
    EXPECT_EQ(entriesHere(), std::vector<std::string>{"d.txt"});
    EXPECT_EQ(readFile("d.txt"), kLoads);
  }
}

TEST_F(RunOverFaults, RunsWhereItsFilesFitOrTheSpaceIsUnknown) {
  writeFile("d.txt", kLoads);
  const std::uint64_t bytes = bytesOfEachFile();
  const struct {
    const char* name;
    std::optional<LockResult> lock;
    std::optional<std::uint64_t> free;  // none: the file system cannot tell
    std::optional<FileSizeLimits> limits = {};
  } cases[] = {
      {"room for both files to the byte", {}, 2 * bytes},
      {"free space that cannot be told", {}, {}},
      {"a folder that cannot be locked at all", LockResult::kUnsupported, 2 * bytes},
      {"files limited to the listing's bytes",
       {},
       2 * bytes,
       FileSizeLimits{.process = bytes, .fileSystem = bytes}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FaultyFileSystem faulty({});
    if (c.lock) faulty.answerFolderLock(*c.lock);
    if (c.limits) faulty.tellFileSizeLimits(*c.limits);
    if (c.free) {
      faulty.tellFreeSpace(*c.free);
    } else {
      faulty.refuseFreeSpace();
    }
    const Outcome outcome = runOver(faulty);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_NE(outcome.out.find(toCp866("Результат сохранён в файле dallold.txt\n")),
              std::string::npos)
        << outcome.out;
    EXPECT_EQ(entriesHere(), (std::vector<std::string>{"d.txt", "dallold.txt"}));
    EXPECT_EQ(std::filesystem::file_size("dallold.txt"), bytes);
    std::filesystem::remove("dallold.txt");
  }
}

// An allocation that fails midway through the listing, on the listing's own
// thread, ends the run as an interrupt does: the scratch file and the
// temporary result are gone, the earlier result stays, the user is told why.
// 100 heavy distinct masses (10 to 214 t in whole grams): optimal divisions
// by the trillion, on a disk of 100 TB. The count stops once it has passed
// the room, so the figures are lower bounds, and the run is refused at once.
TEST_F(RunOverFaults, ListingOfNoDiskIsRefusedFromALowerBound) {
  std::mt19937 random(100);
  std::set<std::int64_t> grams;
  while (grams.size() < 100) {
    grams.insert(std::uniform_int_distribution<std::int64_t>(10000000, 214000000)(random));
  }
  std::string loads = "100\n";
  for (const std::int64_t g : grams) {
    loads += std::to_string(g / 1000) + "." + std::to_string(1000 + g % 1000).substr(1) + "\n";
  }
  writeFile("d.txt", loads);
  FaultyFileSystem faulty({});
  faulty.tellFreeSpace(std::uint64_t{100} << 40);
  const Outcome outcome = runOver(faulty);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, "");
  // The figures: "решений не меньше N, нужно не меньше X U на ..., а
  // свободно только Y U." and the rest of a refusal, the need above the room
  // in one unit.
  const std::string& said = outcome.err;
  const std::string solutions =
      toCp866("Ошибка: решения не поместятся на диске: решений не меньше ");
  const std::string need = toCp866(", нужно не меньше ");
  const std::string room = toCp866(", а свободно только ");
  const std::string rest = toCp866(". Наименьшая разница масс частей: ");
  ASSERT_EQ(said.rfind(solutions, 0), 0u) << said;
  const std::size_t needAt = said.find(need);
  const std::size_t roomAt = said.find(room);
  const std::size_t restAt = said.find(rest);
  ASSERT_TRUE(needAt != std::string::npos && roomAt != std::string::npos &&
              restAt != std::string::npos && needAt < roomAt && roomAt < restAt)
      << said;
  EXPECT_GT(std::stoull(said.substr(solutions.size(), needAt - solutions.size())),
            std::uint64_t{10000000000});
  const std::string needed = said.substr(needAt + need.size(), roomAt - needAt - need.size());
  const std::string free = said.substr(roomAt + room.size(), restAt - roomAt - room.size());
  const std::size_t neededUnit = needed.find(' '), freeUnit = free.find(' ');
  ASSERT_TRUE(neededUnit != std::string::npos && freeUnit != std::string::npos) << said;
  const std::string unit =
      needed.substr(neededUnit + 1, needed.find(' ', neededUnit + 1) - neededUnit - 1);
  EXPECT_EQ(unit, free.substr(freeUnit + 1)) << said;
  EXPECT_GT(std::stod(needed.substr(0, neededUnit)), std::stod(free.substr(0, freeUnit))) << said;
  EXPECT_NE(said.find(toCp866("Одно из лучших разбиений, первая часть: грузы ")), std::string::npos)
      << said;
  EXPECT_EQ(entriesHere(), std::vector<std::string>{"d.txt"});
}

TEST_F(RunOverFaults, RunOutOfMemoryLeavesNothingOfItsOwn) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // 24 equal loads: 2.7 million blocks, far more than the 64 kB written before the fault.
  std::string loads = "24\r\n";
  for (int i = 0; i < 24; ++i) loads += "1.000\r\n";
  writeFile("d.txt", loads);
  writeFile("dallold.txt", "earlier\r\n");
  for (const char* file : {"outdos", ".tmp"}) {
    SCOPED_TRACE(file);
    FaultyFileSystem faulty({{.name = file, .failAllocationAt = 64 << 10}});
    faulty.tellFreeSpace(std::uint64_t{1} << 50);
    RunOptions options;
    options.dialogue = false;
    options.baseName = "d";
    std::istringstream input;
    EXPECT_EXIT(runProgram(faulty, input, options), ::testing::ExitedWithCode(1),
                "^" +
                    toCp866("Ошибка: не хватило памяти; выполнение прервано, рабочий файл "
                            "\"outdos\" и недописанный результат удалены.") +
                    "\n$");
    EXPECT_EQ(entriesHere(), (std::vector<std::string>{"d.txt", "dallold.txt"}));
    EXPECT_EQ(readFile("dallold.txt"), "earlier\r\n");
  }
}

}  // namespace

}  // namespace loadsplit
