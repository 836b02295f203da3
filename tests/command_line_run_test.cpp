// The program started from a script: a base name on the command line instead
// of the dialogue, --help and --version, and wrong calls, which do nothing but
// say so. Standard streams, exit status and every file are checked.

#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "encodings.h"
#include "fixtures.h"
#include "program_runs.h"
#include "search_cases.h"
#include "version.h"

namespace loadsplit::testing {

namespace {

namespace fs = std::filesystem;

using CommandLineRun = ProgramTest;

RunOptions withArguments(std::vector<std::string> arguments) {
  RunOptions options;
  options.arguments = std::move(arguments);
  return options;
}

// The same loads are run twice, first through the dialogue and then by argument, and the two
// results must match but for the running time. Loads 1, 2, 3, 4 split evenly as 1+4 and 2+3, each
// listed as a first part, hence 2 solutions among 2^4 = 16 subsets.
TEST_F(CommandLineRun, ANameRunsAsTheDialogueDoesWithoutPromptOrKeyWait) {
  const std::string loads = "4\r\n1\r\n2\r\n3\r\n4\r\n";
  writeFile("t.txt", loads);
  ASSERT_EQ(run("t\n").status, 0);
  const std::string dialogue = maskAfter(readFile("tallold.txt"), resultTimeLabel());
  // Without this the second run could pass on the result the first one left.
  clearFolder();

  writeFile("t.txt", loads);
  // The input holds another name, so a program that still read it would not make the files
  // expected below.
  RunOutcome outcome = run("never read\n", withArguments({"t"}));
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  // Without the key wait the last line ends, for the shell's prompt.
  EXPECT_EQ(maskAfter(outcome.out, consoleTimeLabel()),
            summary(2, "16", "16") + savedIn("tallold.txt") + "\n");
  EXPECT_EQ(maskAfter(readFile("tallold.txt"), resultTimeLabel()), dialogue);
  EXPECT_EQ(fileNames(), (std::set<std::string>{"t.txt", "tallold.txt"}));
}

// Without the double dash an unknown option is refused, as WrongCallsSaySoAndDoNothing checks with
// "-x".
TEST_F(CommandLineRun, DoubleDashLetsANameStartWithADash) {
  writeFile("-d.txt", "2\n1\n1\n");
  RunOutcome outcome = run("", withArguments({"--", "-d"}));
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  EXPECT_TRUE(fileExists("-dallold.txt"));
}

TEST_F(CommandLineRun, HelpAndVersionAnswerAndDoNothingElse) {
  const struct {
    std::vector<std::string> arguments;
    std::string outStart;  // CP866
    std::string outHas;
  } cases[] = {
      {{"--help"},
       toCp866("Использование:\n"),
       programIsForWindows() ? toCp866("  0xC000013A  прервано: Ctrl+C, Ctrl+Break")
                             : toCp866("128+n    прервано сигналом n\n")},
      {{"-h"}, toCp866("Использование:\n"), toCp866("2        неверный вызов\n")},
      {{"--version"}, "loadsplit " LOADSPLIT_VERSION "\n", ""},
      {{"-V"}, "loadsplit " LOADSPLIT_VERSION "\n", ""},
  };
  // Each call runs with empty input and must end with status 0, leaving the folder empty.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    RunOutcome outcome = run("", withArguments(c.arguments));
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    // rfind from position 0 can match only at the very start, so this tests how the output begins.
    EXPECT_EQ(outcome.out.rfind(c.outStart, 0), 0u) << outcome.out;
    // An empty outHas means that outStart is the whole output, as for the version; help is checked
    // only by its start and one later line.
    if (c.outHas.empty()) {
      EXPECT_EQ(outcome.out, c.outStart);
    } else {
      EXPECT_NE(outcome.out.find(c.outHas), std::string::npos);
    }
    EXPECT_TRUE(fileNames().empty());
  }
  // Windows' own way to ask; elsewhere "/?" is a path like any other.
  if (programIsForWindows()) {
    RunOutcome outcome = run("", withArguments({"/?"}));
    EXPECT_EQ(outcome.status, 0);
    // Compared with the full --help output, so the expected text need not be repeated here.
    EXPECT_EQ(outcome.out, run("", withArguments({"--help"})).out);
    EXPECT_TRUE(fileNames().empty());
  }
}

TEST_F(CommandLineRun, HelpAndVersionToAnOutputThatFailsSaySoWithStatus1) {
  const std::string said = toCp866("Ошибка: не удалось вывести текст на стандартный вывод.\n");
  const struct {
    const char* name;
    std::string argument;
    std::string output;  // RunOptions::output; empty: closed (">&-")
  } cases[] = {
      {"--help to a full device", "--help", "/dev/full"},
      {"--version to a full device", "--version", "/dev/full"},
      {"--help to a closed output", "--help", ""},
      {"--version to a closed output", "--version", ""},
  };
  // A full device and a descriptor closed by the shell are the POSIX program's own.
  if (programIsForWindows()) return;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunOptions options = withArguments({c.argument});
    if (c.output.empty()) {
      options.closedDescriptors = {1};
    } else {
      options.output = c.output;
    }
    RunOutcome outcome = run("", options);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, said);
    EXPECT_TRUE(fileNames().empty());
  }
}

TEST_F(CommandLineRun, WrongCallsSaySoAndDoNothing) {
  const struct {
    std::vector<std::string> arguments;
    bool windowsOnly;  // elsewhere a path like any other
  } cases[] = {
      {{"--bogus"}, false},
      {{"-x", "d"}, false},
      {{"a", "b"}, false},
      {{"a", "--", "b"}, false},
      {{""}, false},
      // Windows' options start with "/"; only "/?" is ours, and "/h" is no
      // file \h.txt at the root of the drive.
      {{"/h"}, true},
      {{"/help"}, true},
      {{"/v"}, true},
      // What shell completion gives for a folder: no name after it.
      {{"folder/"}, false},
      // A summary answers about a file it is given.
      {{"--summary"}, false},
      {{"-s", "--"}, false},
  };
  // A folder that exists, so that only the call itself is at fault.
  fs::create_directory("folder");
  for (const auto& c : cases) {
    const std::vector<std::string>& arguments = c.arguments;
    SCOPED_TRACE(arguments.size() > 1 ? arguments[0] + " " + arguments[1] : arguments[0]);
    if (c.windowsOnly && !programIsForWindows()) continue;
    RunOutcome outcome = run("d\n", withArguments(arguments));
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err.rfind(toCp866("Ошибка: "), 0), 0u);
    EXPECT_NE(outcome.err.find("loadsplit --help\n"), std::string::npos) << outcome.err;
    EXPECT_EQ(folderState(), (FolderState{{"folder", kFolderEntry}}));
  }
}

// "1, 2, ..., last" from `first`.
std::string loadNumbers(int first, int last) {
  std::string text;
  for (int load = first; load <= last; ++load) {
    if (load > first) text += ", ";
    text += std::to_string(load);
  }
  return text;
}

constexpr char kFourLoads[] = "4\n1.000\n2.000\n3.000\n4.000\n";
constexpr char kFourLoadsSummary[] =
    "Наименьшая разница масс частей: 0.000 кг\n"
    "Решений (наилучших разбиений): 2\n"
    "Просмотрено сочетаний: 16\n"
    "Одно из лучших разбиений:\n"
    "  первая часть: грузы 1, 4; масса 5.000 кг\n"
    "  вторая часть: грузы 2, 3; масса 5.000 кг\n";

TEST_F(CommandLineRun, SummaryTellsTheAnswerAndWritesNothing) {
  const struct {
    const char* name;
    std::string loads;
    std::vector<std::string> arguments;
    std::string out;  // UTF-8
    std::string err;  // exact bytes
  } cases[] = {
      {"two equal halves, two ways", kFourLoads, {"-s", "loads"}, kFourLoadsSummary, ""},
      {"no equal division",
       "3\n1.000\n2.000\n4.000\n",
       {"loads", "--summary"},
       "Наименьшая разница масс частей: 1.000 кг\n"
       "Решений (наилучших разбиений): 2\n"
       "Просмотрено сочетаний: 8\n"
       "Одно из лучших разбиений:\n"
       "  первая часть: грузы 3; масса 4.000 кг\n"
       "  вторая часть: грузы 1, 2; масса 3.000 кг\n",
       ""},
      // Far more blocks than a counter holds: the count stops, and says so.
      {"one hundred equal loads",
       equalLoads(100),
       {"--summary", "loads"},
       "Наименьшая разница масс частей: 0.000 кг\n"
       "Решений (наилучших разбиений): 100891344545564193334812497256\n"
       "Просмотрено сочетаний: 1267650600228229401496703205376\n"
       "Одно из лучших разбиений:\n"
       "  первая часть: грузы " +
           loadNumbers(1, 50) +
           "; масса 50.000 кг\n"
           "  вторая часть: грузы " +
           loadNumbers(51, 100) + "; масса 50.000 кг\n",
       ""},
      {"a single load, against nothing",
       "1\n2.500\n",
       {"-s", "loads"},
       "Наименьшая разница масс частей: 2.500 кг\n"
       "Решений (наилучших разбиений): 1\n"
       "Просмотрено сочетаний: 2\n"
       "Одно из лучших разбиений:\n"
       "  первая часть: грузы 1; масса 2.500 кг\n"
       "  вторая часть: ни одного груза; масса 0.000 кг\n",
       ""},
      // What a run would warn of is told, and the answer given all the same.
      {"the loads file named with its extension, cut short",
       "3\n1.000\n2.000\n",
       {"-s", "loads.txt"},
       "Наименьшая разница масс частей: 1.000 кг\n"
       "Решений (наилучших разбиений): 2\n"
       "Просмотрено сочетаний: 4\n"
       "Одно из лучших разбиений:\n"
       "  первая часть: грузы 2; масса 2.000 кг\n"
       "  вторая часть: грузы 1; масса 1.000 кг\n",
       toCp866("Предупреждение: файла \"loads.txt.txt\" нет; файлом грузов взят \"loads.txt\".\n") +
           cutWarning(kCaseLoadsFile, 3, 2, 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clearFolder();
    writeFile(kCaseLoadsFile, c.loads);
    RunOutcome outcome = run("never read\n", withArguments(c.arguments));
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, toCp866(c.out));
    EXPECT_EQ(outcome.err, c.err);
    EXPECT_EQ(folderState(), (FolderState{{kCaseLoadsFile, c.loads}}));
  }
}

// The number after `label` in `text` (CP866), as its digits; empty when the
// label is not there.
std::string numberAfter(const std::string& text, const std::string& labelUtf8) {
  const std::string label = toCp866(labelUtf8);
  const std::size_t at = text.find(label);
  if (at == std::string::npos) return {};
  std::size_t end = at + label.size();
  while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
  return text.substr(at + label.size(), end - at - label.size());
}

// Wherever the run writes its listing, the summary counts what it writes:
// loads of every kind that shapes a listing, and a heavy set whose
// listing of 81 MB the meet in the middle gathers while it counts.
TEST_F(CommandLineRun, SummaryCountsTheSolutionsTheRunWrites) {
  std::mt19937 random(34);
  std::vector<std::pair<std::string, std::string>> sets;
  for (const LoadsKindRange& kind : kLoadsKinds) {
    // Whole units of 0.1 g are no masses a loads file can give.
    if (kind.kind == LoadsKind::kOddUnits) continue;
    const std::vector<FixedMass> w = makeLoads(kind.kind, 12, random);
    std::vector<long long> grams;
    for (std::size_t i = 1; i < w.size(); ++i) grams.push_back(w[i] / 10);
    sets.emplace_back(kind.name, loadsOf(grams));
  }
  sets.emplace_back("46 heavy loads", heavyLoads(46));
  for (const auto& [name, loads] : sets) {
    SCOPED_TRACE(name);
    clearFolder();
    writeFile(kCaseLoadsFile, loads);
    const RunOutcome summary = run("", withArguments({"--summary", "loads"}));
    const RunOutcome full = run("", withArguments({"loads"}));
    EXPECT_EQ(summary.status, 0);
    EXPECT_EQ(full.status, 0);
    const std::string solutions = numberAfter(full.out, "Найдено ");
    ASSERT_FALSE(solutions.empty()) << full.out;
    EXPECT_EQ(numberAfter(summary.out, "Решений (наилучших разбиений): "), solutions)
        << summary.out;
  }
}

// A summary writes nothing, so it takes no lock: a run going on in the folder
// does not keep it out, nor does it disturb the run.
TEST_F(CommandLineRun, SummaryAnswersWhileARunHoldsTheFolder) {
  const std::string longLoads = equalLoads(22);
  writeFile("long.txt", longLoads);
  writeFile("four.txt", kFourLoads);
  RunOutcome summary;
  RunOptions held = withArguments({"long"});
  held.holdAt = {"outdos", 1};
  held.whenCaught = [&] { summary = run("", withArguments({"-s", "four"})); };
  held.signal = SIGINT;
  const RunOutcome first = run("", held);
  EXPECT_TRUE(first.caught);
  EXPECT_EQ(summary.status, 0);
  EXPECT_EQ(summary.out, toCp866(kFourLoadsSummary));
  EXPECT_EQ(summary.err, "");
  EXPECT_EQ(first.status, programIsForWindows() ? 0x3A : 128 + SIGINT);
  EXPECT_EQ(folderState(), (FolderState{{"long.txt", longLoads}, {"four.txt", kFourLoads}}));
}

TEST_F(CommandLineRun, SummaryOfAMissingFileFailsAndCreatesNoLoads) {
  RunOutcome outcome = run("", withArguments({"--summary", "absent"}));
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err,
            toCp866("Ошибка: файл \"absent.txt\": не удалось прочитать файл грузов. Причина: нет "
                    "такого файла или каталога. Сводка не создаёт файл грузов: файл со случайными "
                    "массами создаёт запуск без -s.\n"));
  EXPECT_TRUE(folderState().empty());
}

TEST_F(CommandLineRun, TerminalsAreShownUtf8UnlessTheirLocaleNamesAnotherCharset) {
  if (const char* runner = std::getenv("LOADSPLIT_RUNNER"); runner && *runner) {
    GTEST_SKIP() << "the terminal is a POSIX one";
  }
  // The name, UTF-8 on disk, is shown as the texts are.
  const std::string message = "Ошибка: файл \"пустой.txt\": файл пуст.\n";
  const struct {
    const char* name;
    const char* lcAll;
    const char* lang;
    std::string shown;
  } cases[] = {
      {"no locale at all", "", "", message},
      {"the C locale", "C", "", message},
      {"POSIX, named by LANG", "", "POSIX", message},
      {"UTF-8", "ru_RU.UTF-8", "", message},
      {"another charset", "ru_RU.CP866", "", toCp866(message)},
      {"another charset, named by LANG", "", "ru_RU.KOI8-R", toCp866(message)},
  };
  writeFile("пустой.txt", " \n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunOptions options = withArguments({"пустой"});
    options.terminalStandardError = true;
    options.environment = {{"LC_ALL", c.lcAll}, {"LC_CTYPE", ""}, {"LANG", c.lang}};
    RunOutcome outcome = run("", options);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, c.shown);
    EXPECT_EQ(outcome.out, "");  // a file, not a terminal
  }
}

}  // namespace

}  // namespace loadsplit::testing
