// The run's output as one unit: blocks of a search and the report in, the
// scratch file (CP866) and the result (CP1251) out, byte for byte; a result
// that cannot be made refused with nothing left; an earlier result replaced
// only by a whole one.

#include "report/run_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "encodings.h"
#include "report/run_report.h"
#include "search/partition_search.h"
#include "temp_dir.h"

namespace loadsplit {

using namespace testing;  // the test folders, files and encodings

namespace {

using OutputOfARun = TempDirTest;

// The message a Status holds, its parts side by side.
std::string messageOf(const Status& status) {
  std::string message;
  for (const MessagePart& part : status.parts()) message += part.bytes;
  return message;
}

constexpr char kFourLoadsRunUtf8[] =
    "Решение 1 : \n"
    "Первая часть : \n"
    "p[ 1] =   1.000\n"
    "p[ 4] =   4.000\n"
    "Масса первой части  m1 =   5.000\n"
    "Вторая часть : \n"
    "p [ 2] =   2.000\n"
    "p [ 3] =   3.000\n"
    "Масса второй части  m1 =   5.000\n"
    "\n"
    "Решение 2 : \n"
    "Первая часть : \n"
    "p[ 2] =   2.000\n"
    "p[ 3] =   3.000\n"
    "Масса первой части  m1 =   5.000\n"
    "Вторая часть : \n"
    "p [ 1] =   1.000\n"
    "p [ 4] =   4.000\n"
    "Масса второй части  m1 =   5.000\n"
    "\n"
    "Имеется  набор  грузов в количестве от 25 до 30 штук включительно,\n"
    "при этом каждый груз имеет свой порядковый номер и массу от 1 до 900 кг,\n"
    "заданную  с  точностью  три  знака   после запятой.\n"
    "Необходимо разделить этот   набор  грузов  на  две  равные  по  массе  части,\n"
    "а  если  это невозможно, то на две части с минимальной разницей в массе.\n"
    "Исходные данные содержатся в обыкновенном текстовом файле, \n"
    "где первая строка - число, содержащее количество грузов,\n"
    "а последующие строки - массы грузов по возрастанию порядковых номеров.\n"
    "Всего элементов:   4\n"
    "p[ 1]=   1.000\n"
    "p[ 2]=   2.000\n"
    "p[ 3]=   3.000\n"
    "p[ 4]=   4.000\n"
    "Найдено 2 решений.\n"
    "Просмотрено  16  сочетаний  из   16\n"
    "Время выполнения (c) = 0.000\n";

// Every search hands its blocks to the output, which writes them and the
// report to both files at once; the result then takes its name.
TEST_F(OutputOfARun, BlocksAndReportGoToBothFilesByteForByte) {
  const FixedMass w[] = {0, 10000, 20000, 30000, 40000};
  const struct {
    const char* name;
    SearchMethod method;
  } cases[] = {{"the quickest search", SearchMethod::kQuickest},
               {"the plain enumeration", SearchMethod::kEnumeration}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunOutput output(files);
    ASSERT_TRUE(output.open("rallold.txt").ok());
    SearchPlan plan = planSearch(w, 4, c.method, ~std::uint64_t{0}, noProgress());
    SearchOutcome searched;
    searched = searchPartitions(plan, output.listing(), noProgress());
    ASSERT_TRUE(writeReport(output, w, 4, viewedText(searched.counts.viewed, 4), powerOfTwoText(4),
                            searched.counts.solutions, 0.0)
                    .ok());
    EXPECT_EQ(readFile("outdos"), withCrLf(toCp866(kFourLoadsRunUtf8)));
    EXPECT_FALSE(fileExists("rallold.txt")) << "placed before it was whole";
    ASSERT_TRUE(output.place(noProgress()).ok());
    EXPECT_EQ(readFile("rallold.txt"), withCrLf(toCp1251(kFourLoadsRunUtf8)));
    EXPECT_EQ(entriesHere().size(), 1u) << "the scratch file or the temporary result is left";
    std::filesystem::remove("rallold.txt");
  }
}

// Refused at once, before anything is written, and nothing is left.
TEST_F(OutputOfARun, ResultThatCannotBeMadeIsRefusedLeavingNothing) {
  std::filesystem::create_directory("taken allold.txt");
  const std::string tooLong = std::string(250, 'r') + "allold.txt";
  const struct {
    const char* name;
    std::string path;
    const char* reasonUtf8;
  } cases[] = {
      {"a folder has the result's name", "taken allold.txt", "на этом месте каталог"},
      {"a name longer than the file system holds", tooLong, "слишком длинное имя"},
      {"a folder that does not exist", "nowhere/rallold.txt", "нет такого файла или каталога"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunOutput output(files);
    const Status status = output.open(c.path);
    EXPECT_FALSE(status.ok());
    EXPECT_EQ(messageOf(status),
              toCp866("файл \"" + c.path +
                      "\": не удалось создать файл результата. Причина: " + c.reasonUtf8 + "."));
    EXPECT_EQ(entriesHere().size(), 1u);  // the folder of the first case alone
    EXPECT_TRUE(std::filesystem::is_empty("taken allold.txt"));
  }
}

TEST_F(OutputOfARun, ReplacesAnEarlierResultWhole) {
  writeFile("rallold.txt", std::string(100000, 'e'));
  RunOutput output(files);
  ASSERT_TRUE(output.open("rallold.txt").ok());
  output.writeText("new\n");
  ASSERT_TRUE(output.finishWriting().ok());
  EXPECT_EQ(readFile("rallold.txt"), std::string(100000, 'e'));
  ASSERT_TRUE(output.place(noProgress()).ok());
  EXPECT_EQ(readFile("rallold.txt"), "new\r\n");
  EXPECT_EQ(entriesHere().size(), 1u);
}

TEST_F(OutputOfARun, GivenUpLeavesTheEarlierResultAndNothingElse) {
  writeFile("rallold.txt", "earlier\r\n");
  {
    RunOutput output(files);
    ASSERT_TRUE(output.open("rallold.txt").ok());
    output.writeText("new\n");
    EXPECT_EQ(entriesHere().size(), 3u);
  }  // dropped without being placed
  EXPECT_EQ(readFile("rallold.txt"), "earlier\r\n");
  EXPECT_EQ(entriesHere().size(), 1u);
}

// A folder that takes the result's name during the run: the rename fails,
// and neither the scratch file nor the temporary result stays.
TEST_F(OutputOfARun, ResultThatCannotBePlacedLeavesNothingOfTheRun) {
  RunOutput output(files);
  ASSERT_TRUE(output.open("rallold.txt").ok());
  std::filesystem::create_directory("rallold.txt");
  output.writeText("x\n");
  ASSERT_TRUE(output.finishWriting().ok());
  const Status status = output.place(noProgress());
  EXPECT_FALSE(status.ok());
  EXPECT_EQ(messageOf(status),
            toCp866("файл \"rallold.txt\": результат записан полностью, но дать ему имя "
                    "этого файла не удалось; рабочий файл \"outdos\" и записанный результат "
                    "удалены. Причина: на этом месте каталог."));
  EXPECT_TRUE(std::filesystem::is_empty("rallold.txt"));
  // Nothing but the folder: the scratch file and the temporary result are gone.
  EXPECT_EQ(entriesHere().size(), 1u);
}

}  // namespace

}  // namespace loadsplit
