// The built program driven as a user drives it: a base name on standard input,
// no terminal, a folder of its own; standard output, standard error, the exit
// status and every file left behind are checked byte for byte.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "encodings.h"
#include "fixtures.h"
#include "program_runs.h"

namespace loadsplit::testing {

namespace {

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

using EndToEnd = ProgramTest;

TEST_F(EndToEnd, FourLoadsGiveTheWholeResultByteForByte) {
  const std::string loads = "4\r\n1\r\n2\r\n3\r\n4\r\n";
  writeFile("t.txt", loads);
  RunOutcome outcome = run("t\n");

  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(maskAfter(outcome.out, consoleTimeLabel()),
            prompt() + summary(2, "16", "16") + savedIn("tallold.txt"));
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
  EXPECT_EQ(maskAfter(readFile("tallold.txt"), resultTimeLabel()),
            withCrLf(toCp1251(block1 + block2 + report)));
  EXPECT_EQ(readFile("t.txt"), loads);
  EXPECT_EQ(fileNames(), (std::set<std::string>{"t.txt", "tallold.txt"}));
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

TEST_F(EndToEnd, WorkedExamples) {
  const auto cut = [](int load, int used, int declared, const std::string& quoted = "") {
    return cutWarning(kCaseLoadsFile, load, used, declared, quoted);
  };
  runLoadsCases({
      LoadsCase("no equal division", "3\n1\n2\n4\n", 0, "")
          .withSummary(2, "8")
          .withFirstParts({{3}, {1, 2}}),
      LoadsCase("masses below a gram", "2\n0.0004\n0.0005\n", 0,
                cutDecimalsWarning(kCaseLoadsFile, 1, "0.0004"))
          .withSummary(3, "4")
          .withFirstParts({{1}, {2}, {1, 2}}),
      LoadsCase("negative total", "2\n-1\n-2\n", 0, "").withSummary(0, "4").withFirstParts({}),
      LoadsCase("a negative load lets the full set tie", "3\n-1\n1\n1\n", 0, "")
          .withSummary(5, "8")
          .withFirstParts({{2}, {3}, {1, 2}, {1, 3}, {1, 2, 3}}),
      LoadsCase("cut at a zero mass", "3\n1.5\n0\n2.5\n", 0, cut(2, 1, 3, "0"))
          .withSummary(1, "2")
          .withFirstParts({{1}}),
      LoadsCase("short file", "5 1 2 3", 0, cut(4, 3, 5))
          .withSummary(2, "8")
          .withFirstParts({{3}, {1, 2}}),
      LoadsCase("masses after the count are not used, and said so", "2\n1\n2\n3\n", 0,
                leftOverWarning(kCaseLoadsFile, 1))
          .withSummary(2, "4")
          .withFirstParts({{1}, {2}}),
      // What a Russian spreadsheet writes: the same run as with points, and a word.
      LoadsCase("decimal commas are read as points", "3\n1,5\n2,5\n4,0", 0,
                decimalCommaWarning(kCaseLoadsFile, 1, "1,5"))
          .withSummary(2, "8")
          .withFirstParts({{3}, {1, 2}})
          .withSameRunAs("3\n1.5\n2.5\n4.0"),
      // A comma of no sure meaning ends the number: the number read so far is
      // kept, 1, not 1000.5 and not nothing; the warning says that the
      // decimal point is a point.
      LoadsCase("a thousands comma ends the number", "2\n1,000.5\n7\n", 0,
                cutWarning(kCaseLoadsFile, 2, 1, 2, ",000.5",
                           "; дробная часть пишется через точку: у груза 1 взято 1"))
          .withSummary(1, "2")
          .withFirstParts({{1}})
          .withResultLine("p[ 1] =   1.000\r\n"),
  });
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

TEST_F(EndToEnd, MissingLoadsFileIsGeneratedUsedAndKept) {
  RunOutcome outcome = run("test\n");
  EXPECT_EQ(outcome.status, 0);
  const std::string missing = missingLoadsFile("test.txt");
  ASSERT_EQ(outcome.out.rfind(prompt() + missing + toCp866("Первый алгоритм"), 0), 0u);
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
  EXPECT_EQ(fileNames(), (std::set<std::string>{"test.txt", "testallold.txt"}));
}

TEST_F(EndToEnd, InputThatEndsBeforeAnyNameStopsTheRunAndCreatesNothing) {
  const char* inputs[] = {"", " \n\t\r\n"};
  for (const char* input : inputs) {
    SCOPED_TRACE(::testing::PrintToString(input));
    RunOutcome outcome = run(input);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, prompt() + "\n");
    EXPECT_EQ(outcome.err,
              toCp866("Ошибка: ввод закончился раньше, чем было введено имя файла; ничего не "
                      "сделано.\n"));
    EXPECT_TRUE(fileNames().empty());
  }
}

// A NUL would end the name the system is given early ("data.txt<NUL>" would
// put the result over the loads file), any control byte would steer the
// terminal the name is shown on, and a last part "." or ".." names a folder:
// each is refused, typed or given, and the folder is left as it was.
TEST_F(EndToEnd, NamesWithControlBytesOrEndingInADotFolderAreRefused) {
  const std::string refusedTyped = "Ошибка: введённое имя файла \"";
  const std::string refusedGiven = "Ошибка: базовое имя \"";
  const std::string oneControlByte = "\" содержит управляющий знак: ";
  const std::string shownOne = " (в кавычках он показан как \"?\")";
  const std::string dotFolder =
      "\" называет каталог, а не файл: оно оканчивается каталогом \".\" или \"..\"";
  const std::string typedEnd = "; ничего не сделано.\n";
  const std::string givenEnd = ".\nПодробнее: loadsplit --help\n";
  const struct {
    const char* name;
    std::string typed;
    std::vector<std::string> arguments;
    int status;
    std::string errUtf8;
  } cases[] = {
      {"the loads file's name typed with a NUL after it",
       std::string("data.txt\0\n", 10),
       {},
       1,
       refusedTyped + "data.txt?" + oneControlByte + "9-й байт имени, код 0x00" + shownOne +
           typedEnd},
      {"a NUL inside a typed name",
       std::string("d\0x\n", 4),
       {},
       1,
       refusedTyped + "d?x" + oneControlByte + "2-й байт имени, код 0x00" + shownOne + typedEnd},
      {"typed control bytes, the first one told",
       "\x01"
       "data\x1B[2J\n",
       {},
       1,
       refusedTyped + "?data?[2J" +
           "\" содержит управляющие знаки, первый из них: 1-й байт имени, код 0x01 (в кавычках они "
           "показаны как \"?\")" +
           typedEnd},
      {"a typed DEL",
       "data\x7F\n",
       {},
       1,
       refusedTyped + "data?" + oneControlByte + "5-й байт имени, код 0x7F" + shownOne + typedEnd},
      {"a tab in the argument",
       "",
       {"data\tx"},
       2,
       refusedGiven + "data?x" + oneControlByte + "5-й байт имени, код 0x09" + shownOne + givenEnd},
      {"a line end in the argument",
       "",
       {"data\n"},
       2,
       refusedGiven + "data?" + oneControlByte + "5-й байт имени, код 0x0A" + shownOne + givenEnd},
      {"typed .", ".\n", {}, 1, refusedGiven + "." + dotFolder + typedEnd},
      {"typed ..", "..\n", {}, 1, refusedGiven + ".." + dotFolder + typedEnd},
      {"typed sub/.", "sub/.\n", {}, 1, refusedGiven + "sub/." + dotFolder + typedEnd},
      {"typed sub/..", "sub/..\n", {}, 1, refusedGiven + "sub/.." + dotFolder + typedEnd},
      {"the argument .", "", {"."}, 2, refusedGiven + "." + dotFolder + givenEnd},
      {"the argument ..", "", {".."}, 2, refusedGiven + ".." + dotFolder + givenEnd},
      {"the argument sub/.", "", {"sub/."}, 2, refusedGiven + "sub/." + dotFolder + givenEnd},
      {"the argument sub/..", "", {"sub/.."}, 2, refusedGiven + "sub/.." + dotFolder + givenEnd},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clearFolder();
    writeFile("data.txt", "4\n1.000\n2.000\n3.000\n4.000\n");
    std::filesystem::create_directory("sub");
    const FolderState before = folderState();
    RunOptions options;
    options.arguments = c.arguments;
    RunOutcome outcome = run(c.typed, options);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.out, c.arguments.empty() ? prompt() : "");
    EXPECT_EQ(outcome.err, toCp866(c.errUtf8));
    EXPECT_EQ(folderState(), before);
  }
}

TEST_F(EndToEnd, TypedNameIsBoundedByTheLongestPathTheSystemTakes) {
  // PATH_MAX less its closing zero here; the long-path limit on Windows.
  const std::size_t longest = programIsForWindows() ? 32767 : PATH_MAX - 1;
  // Through a folder that is not there: the path passes what the system
  // takes once ".txt" is added here, while Wine looks for the folder first.
  const std::string atLimit = "nofolder/" + std::string(longest - 9, 'a');
  const std::string atLimitReason = programIsForWindows() ? " Причина: нет каталога \"nofolder\"."
                                                          : " Причина: слишком длинное имя.";
  const std::string tooLong =
      toCp866("Ошибка: введённое имя файла длиннее " + std::to_string(longest) +
              " байт, самого длинного пути, который принимает система; ничего не сделано.\n");
  const struct {
    const char* name;
    std::string typed;
    std::string inputFrom;  // instead of `typed`, when set
    std::string out, err;
  } cases[] = {
      {"a name at the limit, refused for its own reason", atLimit + "\n", "", prompt(),
       errorAbout(atLimit + ".txt", std::string(kCannotReadLoadsUtf8) + atLimitReason)},
      {"a byte past the limit, refused at once", atLimit + "a\n", "", prompt() + "\n", tooLong},
      {"endless input, refused at once", "", "/dev/zero", prompt() + "\n", tooLong},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clearFolder();
    RunOptions options;
    options.inputFrom = c.inputFrom;
    RunOutcome outcome = run(c.typed, options);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(outcome.err, c.err);
    // The word is never held whole: the input is read no further than the limit.
    EXPECT_LT(outcome.peakKilobytes, (programIsForWindows() ? 256 : 32) * 1024);
    EXPECT_TRUE(fileNames().empty());
  }
}

TEST_F(EndToEnd, BaseNameIsTheFirstWordOfAnyLengthAndMayNameAFolder) {
  const std::string longName(240,
                             'a');  // with "allold.txt", near the 255-byte limit of a file name
  std::filesystem::create_directory("sub");
  const std::string deepFolder = std::string(120, 'c') + "/" + std::string(120, 'd');
  std::filesystem::create_directories(deepFolder);
  const struct {
    const char* name;
    std::string typed, loadsPath, resultPath;
  } cases[] = {
      {"only the first word", "  my loads\n", "my.txt", "myallold.txt"},
      {"a long name", longName, longName + ".txt", longName + "allold.txt"},
      {"a folder part", "sub/data", "sub/data.txt", "sub/dataallold.txt"},
      {"a path longer than 260 characters", deepFolder + "/" + std::string(80, 'b'),
       deepFolder + "/" + std::string(80, 'b') + ".txt",
       deepFolder + "/" + std::string(80, 'b') + "allold.txt"},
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

std::string localeFolder;

void removeLocaleFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(localeFolder, ignored);
}

// A folder holding a compiled Russian locale for Wine, which takes its code
// pages from the locale (866 for the console, 1251 for ANSI) and needs the
// system to know it to read the Unix side's names; empty when localedef fails.
// Made once per process, in a folder of its own that no other process is
// still filling, and removed at the end.
std::string russianLocaleFolder() {
  static const std::string folder = [] {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "loadsplit-locale-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return std::string();
    localeFolder = pattern;
    std::atexit(removeLocaleFolder);
    const std::string command =
        "localedef -i ru_RU -f UTF-8 '" + localeFolder + "/ru_RU.UTF-8' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0 ? localeFolder : std::string();
  }();
  return folder;
}

TEST_F(EndToEnd, NamesInAnyLanguageReachTheirFiles) {
  const std::string cargo = "\xD0\xB3\xD1\x80\xD1\x83\xD0\xB7";  // "груз" in UTF-8, as on disk
  RunOptions options;
  // What the user types of a name: the bytes of the name on POSIX; on
  // Windows the console's code page, which types "груз" as CP866 bytes.
  std::string typed = cargo;
  if (programIsForWindows()) {
    const std::string locales = russianLocaleFolder();
    if (locales.empty()) GTEST_SKIP() << "localedef cannot build ru_RU.UTF-8 for Wine";
    options.environment = {{"LC_ALL", "ru_RU.UTF-8"}, {"LOCPATH", locales}};
    typed = toCp866("груз");
  }
  // A pipe gets every byte in CP866, names too: what CP866 lacks, and on
  // POSIX a byte that is no UTF-8, shows as "?". A run for a name given on
  // the command line ends with a line end.
  const std::string cargoShown = toCp866("груз");
  const struct {
    const char* how;
    std::string name;  // of the loads file, without its .txt
    std::string input;
    std::vector<std::string> arguments;
    std::string out;  // standard output's end
    std::string err;
    bool posixOnly;
  } cases[] = {
      {"typed at the prompt", cargo, typed + "\n", {}, cargoShown + "allold.txt", "", false},
      {"given on the command line", cargo, "", {cargo}, cargoShown + "allold.txt\n", "", false},
      {"typed with its .txt",
       cargo,
       typed + ".txt\n",
       {},
       cargoShown + "allold.txt",
       toCp866("Предупреждение: файла \"груз.txt.txt\" нет; файлом грузов взят \"груз.txt\", "
               "результат будет в \"грузallold.txt\".\n"),
       false},
      {"with letters CP866 has beyond Russian",
       "\xD0\x87\xD0\x84\xD0\x8E",  // "ЇЄЎ"
       "",
       {"\xD0\x87\xD0\x84\xD0\x8E"},
       "\xF4\xF2\xF6"
       "allold.txt\n",
       "",
       false},
      {"with a letter CP866 lacks",
       cargo + "\xE8\xB2\xA8",  // "груз貨"
       "",
       {cargo + "\xE8\xB2\xA8"},
       cargoShown + "?allold.txt\n",
       "",
       false},
      {"with bytes that are no UTF-8",
       "\xE3\xF0\xF3\xE7\xD0",  // "груз" in CP1251, then a cut sequence
       "",
       {"\xE3\xF0\xF3\xE7\xD0"},
       "?????allold.txt\n",
       "",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    if (c.posixOnly && programIsForWindows()) continue;
    clearFolder();
    writeFile(c.name + ".txt", "2\n1\n1\n");
    RunOptions withName = options;
    withName.arguments = c.arguments;
    RunOutcome outcome = run(c.input, withName);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(fileNames(), (std::set<std::string>{c.name + ".txt", c.name + "allold.txt"}));
    EXPECT_EQ(outcome.out.substr(outcome.out.size() - std::min(outcome.out.size(), c.out.size())),
              c.out);
    EXPECT_EQ(outcome.err, c.err);
  }
}

TEST_F(EndToEnd, UnusableLoadsFilesStopTheRunWithAMessage) {
  const auto refused = [](const char* name, const char* loads, std::string_view message) {
    return LoadsCase(name, loads, 1, errorAbout(kCaseLoadsFile, message));
  };
  runLoadsCases({
      refused("empty", " \r\n\t", kEmptyLoadsUtf8),
      refused("not a number", "abc\n1\n", kBadCountUtf8),
      refused("not a whole number", "30.5\n1\n", kBadCountUtf8),
      refused("beyond 32 bits", "99999999999\n1\n", kBadCountUtf8),
      refused("negative count", "-3\n1\n", kNegativeCountUtf8),
      refused("count above 100", "101\n1\n", kCountTooLargeUtf8),
      refused("count zero", "0\n", kNoUsableLoadUtf8),
      refused("first mass zero", "2\n0\n1\n", kNoUsableLoadUtf8),
      refused("first mass unreadable", "2\nx\n1\n", kNoUsableLoadUtf8),
      LoadsCase("mass beyond a FixedMass", "2\n1\n214748.365\n", 1,
                massTooLarge(kCaseLoadsFile, 2)),
  });
}

TEST_F(EndToEnd, ScratchFileThatCannotBeCreatedStopsTheRun) {
  writeFile("d.txt", "2\n1\n2\n");
  std::filesystem::create_directory("outdos");  // stands where the scratch file would be
  RunOutcome outcome = run("d");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, prompt());  // no summary, no closing message
  EXPECT_EQ(outcome.err, scratchFailure(kIsFolderUtf8));
  EXPECT_FALSE(fileExists("dallold.txt"));
}

// The result is made before the search: one that could never take its name
// is refused as a listing that cannot fit is, with only the prompt on
// standard output, the reason on standard error and nothing created.
TEST_F(EndToEnd, ResultThatCannotBeMadeIsRefusedBeforeTheSearch) {
  const std::string longBase(250, 'r');
  const struct {
    const char* name;
    std::string base;
    const char* folder;  // made with the result's name, or ""
    const char* reasonUtf8;
    bool posixOnly;  // Windows names run out elsewhere
  } cases[] = {
      {"a folder with the result's name", "d", "dallold.txt", kIsFolderUtf8, false},
      {"a name too long for the file system", longBase, "", "слишком длинное имя", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.posixOnly && programIsForWindows()) continue;
    clearFolder();
    writeFile(c.base + ".txt", "2\n1\n2\n");
    if (*c.folder) std::filesystem::create_directory(c.folder);
    const FolderState before = folderState();
    RunOutcome outcome = run(c.base);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, prompt());
    EXPECT_EQ(outcome.err, resultRefused(c.base + "allold.txt", c.reasonUtf8));
    EXPECT_EQ(folderState(), before);
  }
}

TEST_F(EndToEnd, LoadsFileThatCannotBeCreatedStopsTheRun) {
  RunOutcome outcome = run("nofolder/x");
  EXPECT_EQ(outcome.status, 1);
  // The missing folder is told, and no file is promised that could not be made.
  EXPECT_EQ(outcome.out, prompt());
  EXPECT_EQ(outcome.err, errorAbout("nofolder/x.txt", std::string(kCannotReadLoadsUtf8) +
                                                          " Причина: нет каталога \"nofolder\"."));
  EXPECT_TRUE(fileNames().empty());
}

TEST_F(EndToEnd, NameTypedWithItsExtensionTakesThatFileWithANote) {
  const std::string loads = "2\n1\n1\n";
  const struct {
    const char* name;
    std::vector<std::string> files;  // loads files there before the run
    std::string loadsUsed, resultPath;
    std::string note;  // on standard error, UTF-8
  } cases[] = {
      {"only the file typed exists",
       {"data.txt"},
       "data.txt",
       "dataallold.txt",
       "Предупреждение: файла \"data.txt.txt\" нет; файлом грузов взят \"data.txt\", результат "
       "будет в \"dataallold.txt\".\n"},
      {"the name with .txt added exists too",
       {"data.txt", "data.txt.txt"},
       "data.txt.txt",
       "data.txtallold.txt",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clearFolder();
    for (const std::string& file : c.files) writeFile(file, loads);
    RunOutcome outcome = run("data.txt\n");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, toCp866(c.note));
    EXPECT_EQ(maskAfter(outcome.out, consoleTimeLabel()),
              prompt() + summary(2, "4", "4") + savedIn(c.resultPath));
    std::set<std::string> expected(c.files.begin(), c.files.end());
    expected.insert(c.resultPath);
    EXPECT_EQ(fileNames(), expected);
  }
}

}  // namespace

}  // namespace loadsplit::testing
