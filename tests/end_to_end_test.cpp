// The built program driven as a user drives it: a base name on standard input,
// no terminal, a folder of its own; standard output, standard error, the exit
// status and every file left behind are checked byte for byte.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "encodings.h"
#include "fixtures.h"
#include "run_binary.h"
#include "temp_dir.h"

namespace {

const std::string kPrompt = toCp866(kPromptUtf8);
const std::string kConsoleTime = toCp866("Время выполнения (c) = ");
const std::string kFileTime = toCp1251("Время выполнения (c) = ");

std::string summary(int found, const std::string& viewed, const std::string& of) {
  return toCp866("Первый алгоритм нахождения сочетаний.\nНайдено " + std::to_string(found) +
                 " решений.\nПросмотрено   " + viewed + "  сочетаний  из   " + of +
                 "\nВремя выполнения (c) = #\n");
}

std::string savedIn(const std::string& path) {
  return toCp866("\nРезультат сохранён в файле ") + path;
}

// The first part of every solution block in a result file, as load numbers.
std::vector<std::vector<int>> firstParts(const std::string& result) {
  std::vector<std::vector<int>> parts;
  std::istringstream lines(result);
  std::string line;
  const std::string solution = toCp1251("Решение ");
  bool inFirst = false;
  while (std::getline(lines, line)) {
    if (line.rfind(solution, 0) == 0) {
      parts.emplace_back();
      inFirst = true;
    } else if (inFirst && line.rfind("p[", 0) == 0) {
      parts.back().push_back(std::stoi(line.substr(2)));
    } else if (line.rfind("p[", 0) != 0 && line.find(toCp1251("часть")) == std::string::npos) {
      inFirst = false;
    }
  }
  return parts;
}

// A generated mass line: up to three digits, a point, three decimals, CR.
bool isGeneratedMass(const std::string& line) {
  std::size_t point = line.find('.');
  if (point == std::string::npos || point < 1 || point > 3 || line.size() != point + 5) {
    return false;
  }
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    if (i != point && (line[i] < '0' || line[i] > '9')) return false;
  }
  return line.back() == '\r';
}

class EndToEnd : public TempDirTest {
 protected:
  RunOutcome run(const std::string& input) { return runProgramIn(dir(), input); }
  std::set<std::string> files() {
    std::set<std::string> names;
    for (auto& entry : std::filesystem::directory_iterator(dir())) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }
};

TEST_F(EndToEnd, FourLoadsGiveTheWholeResultByteForByte) {
  const std::string loads = "4\r\n1\r\n2\r\n3\r\n4\r\n";
  writeFile("t.txt", loads);
  RunOutcome outcome = run("t\n");

  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(maskAfter(outcome.out, kConsoleTime),
            kPrompt + summary(2, "16", "16") + savedIn("tallold.txt"));
  const std::string block1 =
      "Решение 1 : \nПервая часть : \np[ 1] =   1.000\np[ 4] =   4.000\n"
      "Масса первой части  m1 =   5.000\nВторая часть : \np [ 2] =   2.000\np [ 3] =   3.000\n"
      "Масса второй части  m1 =   5.000\n\n";
  const std::string block2 =
      "Решение 2 : \nПервая часть : \np[ 2] =   2.000\np[ 3] =   3.000\n"
      "Масса первой части  m1 =   5.000\nВторая часть : \np [ 1] =   1.000\np [ 4] =   4.000\n"
      "Масса второй части  m1 =   5.000\n\n";
  const std::string report = std::string(kTaskStatementUtf8) +
                             "Всего элементов:   4\np[ 1]=   1.000\np[ 2]=   2.000\n"
                             "p[ 3]=   3.000\np[ 4]=   4.000\nНайдено 2 решений.\n"
                             "Просмотрено  16  сочетаний  из   16\nВремя выполнения (c) = #\n";
  EXPECT_EQ(maskAfter(readFile("tallold.txt"), kFileTime),
            withCrLf(toCp1251(block1 + block2 + report)));
  EXPECT_EQ(readFile("t.txt"), loads);
  EXPECT_EQ(files(), (std::set<std::string>{"t.txt", "tallold.txt"}));
}

TEST_F(EndToEnd, SingleLoadHasAnEmptySecondPart) {
  writeFile("one.txt", "1\n5\n");
  RunOutcome outcome = run("one");
  EXPECT_EQ(outcome.status, 0);
  std::string result = readFile("oneallold.txt");
  EXPECT_EQ(result.substr(0, result.find(toCp1251("Имеется"))),
            withCrLf(toCp1251("Решение 1 : \nПервая часть : \np[ 1] =   5.000\n"
                              "Масса первой части  m1 =   5.000\nВторая часть : \n"
                              "Масса второй части  m1 =   0.000\n\n")));
}

struct WorkedCase {
  const char* name;
  const char* loads;
  int found;
  const char* viewed;
  std::vector<std::vector<int>> parts;
  const char* warning;  // UTF-8 text expected on standard error, or ""
};

TEST_F(EndToEnd, WorkedExamples) {
  const WorkedCase cases[] = {
      {"no equal division", "3\n1\n2\n4\n", 2, "8", {{3}, {1, 2}}, ""},
      {"masses below a gram", "2\n0.0004\n0.0005\n", 3, "4", {{1}, {2}, {1, 2}}, ""},
      {"negative total", "2\n-1\n-2\n", 0, "4", {}, ""},
      {"a negative load lets the full set tie",
       "3\n-1\n1\n1\n",
       5,
       "8",
       {{2}, {3}, {1, 2}, {1, 3}, {1, 2, 3}},
       ""},
      {"cut at a zero mass",
       "3\n1.5\n0\n2.5\n",
       1,
       "2",
       {{1}},
       "Предупреждение: файл \"w.txt\": масса груза 2 отсутствует, не читается как число или "
       "равна нулю; используются грузов: 1 из 3\n"},
      {"short file",
       "5 1 2 3",
       2,
       "8",
       {{3}, {1, 2}},
       "Предупреждение: файл \"w.txt\": масса груза 4 отсутствует, не читается как число или "
       "равна нулю; используются грузов: 3 из 5\n"},
      {"masses after the count are never read", "2\n1\n2\n3\n", 2, "4", {{1}, {2}}, ""},
      {"a comma ends the number",
       "2\n12,345\n7\n",
       1,
       "2",
       {{1}},
       "Предупреждение: файл \"w.txt\": масса груза 2 отсутствует, не читается как число или "
       "равна нулю; используются грузов: 1 из 2\n"},
  };
  for (const WorkedCase& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile("w.txt", c.loads);
    RunOutcome outcome = run("w\n");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, toCp866(c.warning));
    EXPECT_EQ(maskAfter(outcome.out, kConsoleTime),
              kPrompt + summary(c.found, c.viewed, c.viewed) + savedIn("wallold.txt"));
    EXPECT_EQ(firstParts(readFile("wallold.txt")), c.parts);
    EXPECT_FALSE(fileExists("outdos"));
  }
}

TEST_F(EndToEnd, MassesAreListedExactlyAsTheFileWritesThem) {
  // Three-decimal fractions that no double holds exactly: reading, converting
  // and printing them must not gain or lose a gram on any runtime library.
  const std::vector<std::string> masses = {"1.001", "1.005", "4.350",   "0.300",
                                           "8.675", "0.001", "523.417", "899.999"};
  std::string loads = std::to_string(masses.size()) + "\n";
  for (const std::string& mass : masses) loads += mass + "\n";
  writeFile("m.txt", loads);
  RunOutcome outcome = run("m");
  ASSERT_EQ(outcome.status, 0);
  const std::string result = readFile("mallold.txt");
  for (std::size_t i = 0; i < masses.size(); ++i) {
    char expected[64];
    std::snprintf(expected, sizeof expected, "p[%2zu]= %7s\r\n", i + 1, masses[i].c_str());
    EXPECT_NE(result.find(expected), std::string::npos) << expected;
  }
}

TEST_F(EndToEnd, CommaCutKeepsTheNumberReadSoFar) {
  writeFile("c.txt", "2\n12,345\n7\n");
  run("c");
  EXPECT_NE(readFile("callold.txt").find("p[ 1] =  12.000\r\n"), std::string::npos);
}

TEST_F(EndToEnd, MissingLoadsFileIsGeneratedUsedAndKept) {
  RunOutcome outcome = run("test\n");
  EXPECT_EQ(outcome.status, 0);
  const std::string missing =
      toCp866("Нет файла с именем ") + "test.txt" + toCp866(" Файл будет создан");
  ASSERT_EQ(outcome.out.rfind(kPrompt + missing + toCp866("Первый алгоритм"), 0), 0u);
  EXPECT_NE(outcome.out.find(toCp866("Просмотрено   1073741824  сочетаний  из   1073741824\n")),
            std::string::npos);

  const std::string generated = readFile("test.txt");
  std::istringstream lines(generated);
  std::string line;
  std::vector<std::string> masses;
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_EQ(line, "30\r");
  while (std::getline(lines, line)) {
    SCOPED_TRACE(line);
    ASSERT_TRUE(isGeneratedMass(line));
    double mass = std::stod(line);
    EXPECT_GE(mass, 1.0);
    EXPECT_LE(mass, 900.0);
    masses.push_back(line.substr(0, line.size() - 1));
  }
  ASSERT_EQ(masses.size(), 30u);
  EXPECT_EQ(generated.back(), '\n');

  // The report lists exactly the generated masses.
  const std::string result = readFile("testallold.txt");
  for (std::size_t i = 0; i < masses.size(); ++i) {
    char expected[64];
    std::snprintf(expected, sizeof expected, "p[%2zu]= %7s\r\n", i + 1, masses[i].c_str());
    EXPECT_NE(result.find(expected), std::string::npos) << expected;
  }
  EXPECT_EQ(files(), (std::set<std::string>{"test.txt", "testallold.txt"}));
}

TEST_F(EndToEnd, EndOfInputGivesAnEmptyBaseName) {
  RunOutcome outcome = run("");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out.substr(outcome.out.size() - savedIn("allold.txt").size()),
            savedIn("allold.txt"));
  EXPECT_EQ(files(), (std::set<std::string>{".txt", "allold.txt"}));
}

TEST_F(EndToEnd, BaseNameIsTheFirstWordOfAnyLengthAndMayNameAFolder) {
  const std::string longName(240,
                             'a');  // with "allold.txt", near the 255-byte limit of a file name
  std::filesystem::create_directory("sub");
  const struct {
    const char* name;
    std::string typed, loadsPath, resultPath;
  } cases[] = {
      {"only the first word", "  my loads\n", "my.txt", "myallold.txt"},
      {"a long name", longName, longName + ".txt", longName + "allold.txt"},
      {"a folder part", "sub/data", "sub/data.txt", "sub/dataallold.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(c.loadsPath, "2\n1\n1\n");
    RunOutcome outcome = run(c.typed);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_TRUE(fileExists(c.resultPath));
    EXPECT_EQ(outcome.out.substr(outcome.out.size() - c.resultPath.size()), c.resultPath);
  }
}

TEST_F(EndToEnd, UnusableLoadsFilesStopTheRunWithAMessage) {
  const struct {
    const char* name;
    const char* loads;
    const char* message;
  } cases[] = {
      {"empty", " \r\n\t", "файл пуст."},
      {"not a number", "abc\n1\n", "первое значение должно быть целым числом грузов от 1 до 100."},
      {"not a whole number", "30.5\n1\n",
       "первое значение должно быть целым числом грузов от 1 до 100."},
      {"beyond 32 bits", "99999999999\n1\n",
       "первое значение должно быть целым числом грузов от 1 до 100."},
      {"negative count", "-3\n1\n", "число грузов отрицательно."},
      {"count above 100", "101\n1\n", "число грузов больше 100."},
      {"count zero", "0\n", "в файле нет ни одного пригодного груза."},
      {"first mass zero", "2\n0\n1\n", "в файле нет ни одного пригодного груза."},
      {"first mass unreadable", "2\nx\n1\n", "в файле нет ни одного пригодного груза."},
      {"mass beyond a FixedMass", "2\n1\n214748.365\n",
       "масса слишком велика (допустимо не более 214748.364 кг по модулю): груз 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile("bad.txt", c.loads);
    RunOutcome outcome = run("bad");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, kPrompt);
    EXPECT_EQ(outcome.err, toCp866(std::string("Ошибка: файл \"bad.txt\": ") + c.message + "\n"));
    EXPECT_EQ(files(), (std::set<std::string>{"bad.txt"}));
    EXPECT_EQ(readFile("bad.txt"), c.loads);
  }
}

TEST_F(EndToEnd, LeftoverScratchFileNeverReachesTheResult) {
  const struct {
    const char* name;
    const char* loads;
  } cases[] = {
      {"positive total", "2\n1\n2\n"},
      {"zero total", "2\n0.0004\n0.0005\n"},
      {"negative total", "2\n-1\n-2\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile("outdos", "JUNK from an interrupted run\r\n");
    writeFile("s.txt", c.loads);
    RunOutcome outcome = run("s");
    EXPECT_EQ(outcome.status, 0);
    const std::string result = readFile("sallold.txt");
    EXPECT_EQ(result.find("JUNK"), std::string::npos);
    EXPECT_TRUE(result.rfind(toCp1251("Решение 1"), 0) == 0 ||
                result.rfind(toCp1251("Имеется"), 0) == 0);
    EXPECT_FALSE(fileExists("outdos"));
  }
}

TEST_F(EndToEnd, ScratchFileThatCannotBeCreatedStopsTheRun) {
  writeFile("d.txt", "2\n1\n2\n");
  std::filesystem::create_directory("outdos");  // stands where the scratch file would be
  RunOutcome outcome = run("d");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, kPrompt);  // no summary, no closing message
  EXPECT_EQ(outcome.err, toCp866("Ошибка: не удалось создать или записать рабочий файл \"outdos\" "
                                 "в текущем каталоге.\n"));
  EXPECT_FALSE(fileExists("dallold.txt"));
}

TEST_F(EndToEnd, ResultThatCannotBeWrittenKeepsTheScratchFile) {
  writeFile("d.txt", "2\n1\n2\n");
  std::filesystem::create_directory("dallold.txt");  // stands where the result would be
  RunOutcome outcome = run("d");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(maskAfter(outcome.out, kConsoleTime), kPrompt + summary(2, "4", "4"));
  EXPECT_EQ(outcome.err, toCp866("Ошибка: файл \"dallold.txt\": не удалось создать или записать "
                                 "файл результата; рабочий файл \"outdos\" сохранён.\n"));
  EXPECT_EQ(readFile("outdos").rfind(toCp866("Решение 1 : \r\n"), 0), 0u);
}

TEST_F(EndToEnd, LoadsFileThatCannotBeCreatedStopsTheRun) {
  RunOutcome outcome = run("nofolder/x");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, kPrompt + toCp866("Нет файла с именем ") + "nofolder/x.txt" +
                             toCp866(" Файл будет создан"));
  EXPECT_EQ(outcome.err, toCp866("\nОшибка: файл \"nofolder/x.txt\": не удалось создать файл "
                                 "грузов.\n"));
  EXPECT_TRUE(files().empty());
}

TEST_F(EndToEnd, LoadsPathThatIsAFolderIsReportedNotReplaced) {
  std::filesystem::create_directory("f.txt");
  RunOutcome outcome = run("f");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, kPrompt);
  EXPECT_EQ(outcome.err, toCp866("Ошибка: файл \"f.txt\": не удалось прочитать файл грузов.\n"));
}

}  // namespace
