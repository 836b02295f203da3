#include "driver/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "encodings.h"
#include "version.h"

namespace loadsplit {

using namespace testing;  // the test folders and files

namespace {

// The pointers borrow from `arguments`, which must stay alive and unchanged during the call.
CommandLine parse(const std::vector<std::string>& arguments) {
  std::vector<const char*> argv{"loadsplit"};
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  argv.push_back(nullptr);
  // The closing null is in the array but not in the count: {"data"} makes three pointers and an
  // argc of 2.
  return parseCommandLine(static_cast<int>(argv.size() - 1), argv.data());
}

// The brackets keep an empty argument visible in a trace: {"data", ""} gives "loadsplit [data]
// []".
std::string describe(const std::vector<std::string>& arguments) {
  std::string text = "loadsplit";
  for (const std::string& argument : arguments) text += " [" + argument + "]";
  return text;
}

// The bytes printError would write after "Ошибка: ", raw parts marked so
// that a raw part recoded by mistake, or text passed off as raw, shows.
std::string flatten(const Status& status) {
  std::string out;
  for (const MessagePart& part : status.parts()) {
    out += part.raw ? "{" + part.bytes + "}" : part.bytes;
  }
  return out;
}

TEST(CommandLine, ReadsModeNameAndProblemOfEachCall) {
  using M = CommandMode;
  using P = UsageProblem;
  const struct {
    std::vector<std::string> arguments;
    CommandMode mode;
    std::string baseName;
    UsageProblem problem;
    std::string offending;
  } cases[] = {
      {{}, M::kDialogue, "", P::kNone, ""},
      {{"data"}, M::kRun, "data", P::kNone, ""},
      {{"dir/sub/data"}, M::kRun, "dir/sub/data", P::kNone, ""},
      {{"my data"}, M::kRun, "my data", P::kNone, ""},
      {{"\xD0\xB3\xD1\x80\xD1\x83\xD0\xB7"},
       M::kRun,
       "\xD0\xB3\xD1\x80\xD1\x83\xD0\xB7",
       P::kNone,
       ""},
      {{"data.txt"}, M::kRun, "data.txt", P::kNone, ""},
      {{"-h"}, M::kHelp, "", P::kNone, ""},
      {{"--help"}, M::kHelp, "", P::kNone, ""},
      {{"-V"}, M::kVersion, "", P::kNone, ""},
      {{"--version"}, M::kVersion, "", P::kNone, ""},
      // Options count after the name as well as before it.
      {{"data", "--help"}, M::kHelp, "", P::kNone, ""},
      {{"data", "-V"}, M::kVersion, "", P::kNone, ""},
      // The first argument that settles the outcome wins.
      {{"--help", "--bogus"}, M::kHelp, "", P::kNone, ""},
      {{"-V", "--help"}, M::kVersion, "", P::kNone, ""},
      {{"--help", "-V"}, M::kHelp, "", P::kNone, ""},
      {{"--bogus", "--help"}, M::kUsageError, "", P::kUnknownOption, "--bogus"},
      {{"a", "b", "--help"}, M::kUsageError, "", P::kMoreThanOneName, "b"},
      {{"a", "b", "c"}, M::kUsageError, "", P::kMoreThanOneName, "b"},
      {{"data", "-x"}, M::kUsageError, "", P::kUnknownOption, "-x"},
      // Near misses of the options are not options.
      {{"-v"}, M::kUsageError, "", P::kUnknownOption, "-v"},
      {{"-H"}, M::kUsageError, "", P::kUnknownOption, "-H"},
      {{"-hV"}, M::kUsageError, "", P::kUnknownOption, "-hV"},
      {{"--hel"}, M::kUsageError, "", P::kUnknownOption, "--hel"},
      {{"--help=yes"}, M::kUsageError, "", P::kUnknownOption, "--help=yes"},
      {{"---"}, M::kUsageError, "", P::kUnknownOption, "---"},
      {{"-5"}, M::kUsageError, "", P::kUnknownOption, "-5"},
      {{"-"}, M::kUsageError, "", P::kLoneDash, "-"},
      {{""}, M::kUsageError, "", P::kEmptyName, ""},
      {{"data", ""}, M::kUsageError, "", P::kEmptyName, ""},
      // A folder and no name in it, as shell completion gives it.
      {{"dir/"}, M::kUsageError, "", P::kOnlyAFolder, "dir/"},
      {{"--", "dir/sub/"}, M::kUsageError, "", P::kOnlyAFolder, "dir/sub/"},
      // A last part that is a folder itself.
      {{"."}, M::kUsageError, "", P::kDotFolder, "."},
      {{".."}, M::kUsageError, "", P::kDotFolder, ".."},
      {{"sub/."}, M::kUsageError, "", P::kDotFolder, "sub/."},
      {{"sub/.."}, M::kUsageError, "", P::kDotFolder, "sub/.."},
      {{"--", "a/b/.."}, M::kUsageError, "", P::kDotFolder, "a/b/.."},
      {{"data", ".."}, M::kUsageError, "", P::kDotFolder, ".."},
      // Dots that are part of a name.
      {{"..."}, M::kRun, "...", P::kNone, ""},
      {{"sub/.data"}, M::kRun, "sub/.data", P::kNone, ""},
      {{"../data"}, M::kRun, "../data", P::kNone, ""},
      {{"data."}, M::kRun, "data.", P::kNone, ""},
      // Control bytes, told before what else is wrong with the name.
      {{"a\tb"}, M::kUsageError, "", P::kControlByte, "a\tb"},
      {{"data\n"}, M::kUsageError, "", P::kControlByte, "data\n"},
      {{"\x01"}, M::kUsageError, "", P::kControlByte, "\x01"},
      {{"\x1F"
        "d"},
       M::kUsageError,
       "",
       P::kControlByte,
       "\x1F"
       "d"},
      {{"d\x7F"}, M::kUsageError, "", P::kControlByte, "d\x7F"},
      {{"sub\x1B/"}, M::kUsageError, "", P::kControlByte, "sub\x1B/"},
      {{"a", "b\r"}, M::kUsageError, "", P::kControlByte, "b\r"},
      {{"d \x80\xFF"}, M::kRun, "d \x80\xFF", P::kNone, ""},
      // The summary needs the one name, before or after it.
      {{"-s", "data"}, M::kSummary, "data", P::kNone, ""},
      {{"--summary", "data"}, M::kSummary, "data", P::kNone, ""},
      {{"data", "--summary"}, M::kSummary, "data", P::kNone, ""},
      {{"-s", "-s", "data"}, M::kSummary, "data", P::kNone, ""},
      {{"-s", "--", "-old"}, M::kSummary, "-old", P::kNone, ""},
      {{"-s"}, M::kUsageError, "", P::kSummaryNoName, ""},
      {{"--summary"}, M::kUsageError, "", P::kSummaryNoName, ""},
      {{"--summary", "--"}, M::kUsageError, "", P::kSummaryNoName, ""},
      {{"-s", "a", "b"}, M::kUsageError, "", P::kMoreThanOneName, "b"},
      {{"-s", "dir/"}, M::kUsageError, "", P::kOnlyAFolder, "dir/"},
      {{"-s", ""}, M::kUsageError, "", P::kEmptyName, ""},
      {{"-s", "--help"}, M::kHelp, "", P::kNone, ""},
      {{"-s", "--bogus", "data"}, M::kUsageError, "", P::kUnknownOption, "--bogus"},
      {{"--summary=data"}, M::kUsageError, "", P::kUnknownOption, "--summary=data"},
      {{"-S", "data"}, M::kUsageError, "", P::kUnknownOption, "-S"},
      {{"--summ", "data"}, M::kUsageError, "", P::kUnknownOption, "--summ"},
      // After "--" everything is a name, and only one is allowed.
      {{"--"}, M::kDialogue, "", P::kNone, ""},
      {{"data", "--"}, M::kRun, "data", P::kNone, ""},
      {{"--", "-old"}, M::kRun, "-old", P::kNone, ""},
      {{"--", "--help"}, M::kRun, "--help", P::kNone, ""},
      {{"--", "-V"}, M::kRun, "-V", P::kNone, ""},
      {{"--", "-"}, M::kRun, "-", P::kNone, ""},
      {{"--", "--"}, M::kRun, "--", P::kNone, ""},
      {{"--", ""}, M::kUsageError, "", P::kEmptyName, ""},
      {{"--", "a", "b"}, M::kUsageError, "", P::kMoreThanOneName, "b"},
      {{"--", "a", "--help"}, M::kUsageError, "", P::kMoreThanOneName, "--help"},
      {{"a", "--", "b"}, M::kUsageError, "", P::kMoreThanOneName, "b"},
      {{"a", "--", "--"}, M::kUsageError, "", P::kMoreThanOneName, "--"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(describe(c.arguments));
    const CommandLine got = parse(c.arguments);
    EXPECT_EQ(got.mode, c.mode);
    EXPECT_EQ(got.baseName, c.baseName);
    EXPECT_EQ(got.problem, c.problem);
    EXPECT_EQ(got.offending, c.offending);
  }
}

// The program name is itself "--help" here, so parsing from index 0 would give kHelp instead of
// the dialogue.
TEST(CommandLine, NeverReadsTheProgramNameAsAnArgument) {
  const char* const argv[] = {"--help", nullptr};
  EXPECT_EQ(parseCommandLine(1, argv).mode, CommandMode::kDialogue);
  // With an argc of 0 not even argv[0] counts, though the array still holds it.
  EXPECT_EQ(parseCommandLine(0, argv).mode, CommandMode::kDialogue);
}

TEST(CommandLine, ReadsNoFurtherThanArgc) {
  // No null closes this array, so argc alone must end the parsing. Taking in "extra" would make a
  // second name and turn the run into a usage error.
  const char* const argv[] = {"loadsplit", "data", "extra"};
  const CommandLine got = parseCommandLine(2, argv);
  EXPECT_EQ(got.mode, CommandMode::kRun);
  EXPECT_EQ(got.baseName, "data");
}

TEST(CommandLine, UsageErrorMessageNamesTheArgumentAndPointsToHelp) {
  const std::string hint = toCp866("\nПодробнее: loadsplit --help");
  const struct {
    std::vector<std::string> arguments;
    std::string expected;  // raw parts in braces
  } cases[] = {
      {{"--bogus"}, toCp866("неизвестный параметр \"") + "{--bogus}" + toCp866("\".") + hint},
      // A name typed in UTF-8 must reach the terminal unrecoded.
      {{"-\xD1\x84"}, toCp866("неизвестный параметр \"") + "{-\xD1\x84}" + toCp866("\".") + hint},
      {{"a", "b"},
       toCp866("лишнее имя \"") + "{b}" + toCp866("\": базовое имя указывается одно.") + hint},
      {{""}, toCp866("пустое базовое имя.") + hint},
      {{"dir/"},
       toCp866("пустое базовое имя после каталога \"") + "{dir/}" + toCp866("\".") + hint},
      {{"--summary"}, toCp866("для --summary не указано базовое имя.") + hint},
      {{"-"},
       toCp866("\"-\" не принимается как базовое имя; файл -.txt назовёт loadsplit -- -") + hint},
      {{"sub/.."},
       toCp866("базовое имя \"") + "{sub/..}" +
           toCp866("\" называет каталог, а не файл: оно оканчивается каталогом \".\" или \"..\".") +
           hint},
      // Control bytes never reach the terminal: each is shown as "?", the first told by place and
      // code.
      {{"da\tta"},
       toCp866("базовое имя \"") + "{da?ta}" +
           toCp866("\" содержит управляющий знак: 3-й байт имени, код 0x09 (в кавычках он показан "
                   "как \"?\").") +
           hint},
      {{"\x1B[2J\x7F"},
       toCp866("базовое имя \"") + "{?[2J?}" +
           toCp866("\" содержит управляющие знаки, первый из них: 1-й байт имени, код 0x1B (в "
                   "кавычках они показаны как \"?\").") +
           hint},
      {{"--\x1B[31m"}, toCp866("неизвестный параметр \"") + "{--?[31m}" + toCp866("\".") + hint},
      {{"a", "b\x07"},
       toCp866("базовое имя \"") + "{b?}" +
           toCp866("\" содержит управляющий знак: 2-й байт имени, код 0x07 (в кавычках он показан "
                   "как \"?\").") +
           hint},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(describe(c.arguments));
    const CommandLine commandLine = parse(c.arguments);
    ASSERT_EQ(commandLine.mode, CommandMode::kUsageError);
    const Status message = usageErrorMessage(commandLine);
    EXPECT_FALSE(message.ok());
    EXPECT_EQ(flatten(message), c.expected);
  }
}

TEST(CommandLine, UsageTextFitsATerminalAndStatesTheExitStatuses) {
  const std::string usage = usageText(SystemConventions{});
  ASSERT_FALSE(usage.empty());
  EXPECT_EQ(usage.back(), '\n');
  std::size_t lineStart = 0;
  for (std::size_t end = usage.find('\n'); end != std::string::npos;
       lineStart = end + 1, end = usage.find('\n', lineStart)) {
    SCOPED_TRACE(usage.substr(lineStart, end - lineStart));
    EXPECT_LE(end - lineStart, 79u);  // one CP866 byte per column; space for the cursor
    EXPECT_EQ(usage.find('\r', lineStart), std::string::npos);
  }
  // The lines a script or a user relies on, byte for byte.
  const char* const lines[] = {
      "  loadsplit                 спросить базовое имя, в конце ждать нажатия клавиши\n",
      "  loadsplit ИМЯ             взять базовое имя ИМЯ; без вопроса и без ожидания\n",
      "  loadsplit -h | --help     показать эту справку\n",
      "  loadsplit -V | --version  показать версию\n",
      "  loadsplit -s ИМЯ          только ответ для ИМЯ.txt, без записи на диск\n",
      "  -s, --summary  вывести для ИМЯ.txt наименьшую разницу масс, число решений,\n",
      "  -h, --help     показать эту справку и завершить работу\n",
      "  -V, --version  показать версию и завершить работу\n",
      "  --             конец параметров: дальше только имя, даже если оно\n",
      "Коды завершения:\n"
      "  0        готово\n"
      "  1        выполнение не удалось\n"
      "  2        неверный вызов\n"
      "  128+n    прервано сигналом n\n",
  };
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    const std::string atLineStart = '\n' + toCp866(line);
    EXPECT_NE(usage.find(atLineStart), std::string::npos);
  }
  EXPECT_EQ(usage.find(toCp866("Использование:\n")), 0u);
}

TEST(CommandLine, FollowsTheSystemOnSlashQuestionAndTheInterruptedStatus) {
  SystemConventions windows;
  windows.slashQuestionIsHelp = true;
  windows.interruptEndsWithControlC = true;
  windows.folderSeparators = "/\\:";
  const struct {
    const char* system;
    SystemConventions conventions;
    std::vector<std::string> arguments;
    CommandMode mode;
    std::string baseName;
  } cases[] = {
      {"POSIX", SystemConventions{}, {"/?"}, CommandMode::kRun, "/?"},
      {"Windows", windows, {"/?"}, CommandMode::kHelp, ""},
      {"Windows", windows, {"data", "/?"}, CommandMode::kHelp, ""},
      {"Windows", windows, {"--", "/?"}, CommandMode::kRun, "/?"},
      {"Windows", windows, {"/h"}, CommandMode::kRun, "/h"},
      // A folder's last part "." or "..", after either separator or a drive.
      {"POSIX", SystemConventions{}, {"sub\\.."}, CommandMode::kRun, "sub\\.."},
      {"Windows", windows, {"sub\\.."}, CommandMode::kUsageError, ""},
      {"Windows", windows, {"sub\\."}, CommandMode::kUsageError, ""},
      {"Windows", windows, {"C:.."}, CommandMode::kUsageError, ""},
      {"Windows", windows, {"C:\\data"}, CommandMode::kRun, "C:\\data"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.system) + ": " + describe(c.arguments));
    std::vector<const char*> argv = {"loadsplit"};
    for (const std::string& argument : c.arguments) argv.push_back(argument.c_str());
    const CommandLine got =
        parseCommandLine(static_cast<int>(argv.size()), argv.data(), c.conventions);
    EXPECT_EQ(got.mode, c.mode);
    EXPECT_EQ(got.baseName, c.baseName);
  }
  const std::string posixHelp = usageText(SystemConventions{});
  const std::string windowsHelp = usageText(windows);
  EXPECT_EQ(posixHelp.find("/?"), std::string::npos);
  EXPECT_NE(windowsHelp.find(toCp866("\n  loadsplit -V | --version  показать версию\n"
                                     "  loadsplit /?              то же, что --help\n\n")),
            std::string::npos);
  EXPECT_EQ(windowsHelp.find("128+n"), std::string::npos);
  EXPECT_NE(windowsHelp.find(toCp866("  2        неверный вызов\n"
                                     "  0xC000013A  прервано: Ctrl+C, Ctrl+Break или окно "
                                     "консоли закрыто\n")),
            std::string::npos);
  // Beyond those two lines the texts are one.
  std::string trimmed = windowsHelp;
  trimmed.erase(trimmed.find(toCp866("  loadsplit /?")),
                toCp866("  loadsplit /?              то же, что --help\n").size());
  trimmed.erase(trimmed.find("  0xC000013A"));
  EXPECT_EQ(trimmed, posixHelp.substr(0, posixHelp.find("  128+n")));
}

// Three dot-separated numbers, as project(VERSION) gives them and as Debian
// takes them for a version without a revision.
bool isThreePartVersion(std::string_view version) {
  // Counts the parts already passed, so the last one is added at the return: "1.2.3" reaches its
  // end with parts at 2 and passes, "1.2" with 1 and fails.
  int parts = 0;
  for (std::size_t start = 0;; ++parts) {
    // Without a further dot find gives npos; the minimum turns that into the end of the text, so
    // the last part is cut out like the others.
    const std::size_t dot = std::min(version.find('.', start), version.size());
    const std::string_view part = version.substr(start, dot - start);
    if (part.empty() || part.find_first_not_of("0123456789") != std::string_view::npos) {
      return false;
    }
    if (dot == version.size()) return parts + 1 == 3;
    // After a trailing dot start equals the size, which substr still accepts; the part is then
    // empty and "1.2." is refused.
    start = dot + 1;
  }
}

TEST(CommandLine, VersionIsTheProjectVersionOnOneLine) {
  const std::string version = versionText();
  EXPECT_EQ(version, std::string("loadsplit ") + LOADSPLIT_VERSION + "\n");
  // The comparison above would hold for any macro text, so its form is checked on its own.
  EXPECT_TRUE(isThreePartVersion(LOADSPLIT_VERSION)) << LOADSPLIT_VERSION;
}

}  // namespace

}  // namespace loadsplit
