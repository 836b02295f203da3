// The program started from a script: a base name on the command line instead
// of the dialogue, --help and --version, and wrong calls, which do nothing but
// say so. Standard streams, exit status and every file are checked.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "encodings.h"
#include "fixtures.h"
#include "program_runs.h"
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

TEST_F(CommandLineRun, ANameRunsAsTheDialogueDoesWithoutPromptOrKeyWait) {
  const std::string loads = "4\r\n1\r\n2\r\n3\r\n4\r\n";
  writeFile("t.txt", loads);
  ASSERT_EQ(run("t\n").status, 0);
  const std::string dialogue = maskAfter(readFile("tallold.txt"), resultTimeLabel());
  clearFolder();

  writeFile("t.txt", loads);
  RunOutcome outcome = run("never read\n", withArguments({"t"}));
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  // Without the key wait the last line ends, for the shell's prompt.
  EXPECT_EQ(maskAfter(outcome.out, consoleTimeLabel()),
            summary(2, "16", "16") + savedIn("tallold.txt") + "\n");
  EXPECT_EQ(maskAfter(readFile("tallold.txt"), resultTimeLabel()), dialogue);
  EXPECT_EQ(fileNames(), (std::set<std::string>{"t.txt", "tallold.txt"}));
}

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
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    RunOutcome outcome = run("", withArguments(c.arguments));
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.out.rfind(c.outStart, 0), 0u) << outcome.out;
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
