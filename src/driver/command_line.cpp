#include "driver/command_line.h"

#include <algorithm>
#include <utility>

#include "charset/cp866.h"
#include "common/format.h"
#include "common/texts.h"
#include "version.h"

namespace loadsplit {

namespace {

// Kept beside the parser rather than among the run's texts: they belong to
// the command line alone and change with its options.
constexpr auto kUsage = CP866(
    "Использование:\n"
    "  loadsplit                 спросить базовое имя, в конце ждать нажатия клавиши\n"
    "  loadsplit ИМЯ             взять базовое имя ИМЯ; без вопроса и без ожидания\n"
    "  loadsplit -s ИМЯ          только ответ для ИМЯ.txt, без записи на диск\n"
    "  loadsplit -h | --help     показать эту справку\n"
    "  loadsplit -V | --version  показать версию\n");
constexpr auto kUsageBody = CP866(
    "\n"
    "Делит грузы из файла ИМЯ.txt на две части равной или наиболее близкой массы\n"
    "и записывает все наилучшие разбиения в файл ИМЯallold.txt (CP1251). Рабочий\n"
    "файл outdos в текущем каталоге удаляется в конце. ИМЯ должно называть файл,\n"
    "а не каталог (не data/, sub/. или ..), и не содержать управляющих знаков.\n"
    "\n"
    "Параметры:\n"
    "  -h, --help     показать эту справку и завершить работу\n"
    "  -V, --version  показать версию и завершить работу\n"
    "  -s, --summary  вывести для ИМЯ.txt наименьшую разницу масс, число решений,\n"
    "                 число сочетаний и одно из лучших разбиений, ничего не\n"
    "                 записывая на диск; без файла ИМЯ.txt - ошибка: файл со\n"
    "                 случайными массами создаёт только запуск без -s\n"
    "  --             конец параметров: дальше только имя, даже если оно\n"
    "                 начинается с \"-\" (loadsplit -- -old)\n"
    "\n"
    "Коды завершения:\n"
    "  0        готово\n"
    "  1        выполнение не удалось\n"
    "  2        неверный вызов\n");
constexpr auto kSignalStatus = CP866("  128+n    прервано сигналом n\n");
constexpr auto kControlCStatus =
    CP866("  0xC000013A  прервано: Ctrl+C, Ctrl+Break или окно консоли закрыто\n");
constexpr auto kSlashHelp = CP866("  loadsplit /?              то же, что --help\n");

constexpr auto kUnknownOptionBefore = CP866("неизвестный параметр \"");
constexpr auto kUnknownOptionAfter = CP866("\".");
constexpr auto kExtraNameBefore = CP866("лишнее имя \"");
constexpr auto kExtraNameAfter = CP866("\": базовое имя указывается одно.");
constexpr auto kEmptyName = CP866("пустое базовое имя.");
constexpr auto kOnlyAFolderBefore = CP866("пустое базовое имя после каталога \"");
constexpr auto kOnlyAFolderAfter = CP866("\".");
constexpr auto kNameEnd = CP866(".");
constexpr auto kLoneDash =
    CP866("\"-\" не принимается как базовое имя; файл -.txt назовёт loadsplit -- -");
constexpr auto kSummaryNoName = CP866("для --summary не указано базовое имя.");
constexpr auto kSeeHelp = CP866("\nПодробнее: loadsplit --help");

CommandLine withMode(CommandMode mode) {
  CommandLine result;
  result.mode = mode;
  return result;
}

CommandLine usageError(UsageProblem problem, std::string_view argument) {
  CommandLine result = withMode(CommandMode::kUsageError);
  result.problem = problem;
  result.offending = std::string(argument);
  return result;
}

}  // namespace

CommandLine parseCommandLine(int argc, const char* const* argv,
                             const SystemConventions& conventions) {
  bool optionsEnded = false;
  bool haveName = false;
  bool summary = false;
  std::string baseName;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i] != nullptr ? argv[i] : "";
    if (!optionsEnded && conventions.slashQuestionIsHelp && argument == "/?") {
      return withMode(CommandMode::kHelp);
    }
    if (!optionsEnded && conventions.slashStartsOption && argument.starts_with('/')) {
      return usageError(UsageProblem::kUnknownOption, argument);
    }
    if (!optionsEnded && argument.starts_with('-')) {
      if (argument == "--") {
        optionsEnded = true;
      } else if (argument == "-h" || argument == "--help") {
        return withMode(CommandMode::kHelp);
      } else if (argument == "-V" || argument == "--version") {
        return withMode(CommandMode::kVersion);
      } else if (argument == "-s" || argument == "--summary") {
        summary = true;
      } else if (argument == "-") {
        return usageError(UsageProblem::kLoneDash, argument);
      } else {
        return usageError(UsageProblem::kUnknownOption, argument);
      }
      continue;
    }
    if (argument.empty()) return usageError(UsageProblem::kEmptyName, argument);
    if (holdsControlByte(argument)) return usageError(UsageProblem::kControlByte, argument);
    if (isOnlyAFolder(argument, conventions)) {
      return usageError(UsageProblem::kOnlyAFolder, argument);
    }
    if (endsInDotFolder(argument, conventions)) {
      return usageError(UsageProblem::kDotFolder, argument);
    }
    if (haveName) return usageError(UsageProblem::kMoreThanOneName, argument);
    baseName = std::string(argument);
    haveName = true;
  }
  // The summary answers about a file; there is no dialogue to ask for one.
  if (!haveName) {
    return summary ? usageError(UsageProblem::kSummaryNoName, "")
                   : withMode(CommandMode::kDialogue);
  }
  CommandLine result = withMode(summary ? CommandMode::kSummary : CommandMode::kRun);
  result.baseName = std::move(baseName);
  return result;
}

bool isOnlyAFolder(std::string_view baseName, const SystemConventions& conventions) {
  return !baseName.empty() &&
         conventions.folderSeparators.find(baseName.back()) != std::string_view::npos;
}

bool endsInDotFolder(std::string_view baseName, const SystemConventions& conventions) {
  const std::size_t separator = baseName.find_last_of(conventions.folderSeparators);
  const std::string_view last =
      separator == std::string_view::npos ? baseName : baseName.substr(separator + 1);
  return last == "." || last == "..";
}

bool holdsControlByte(std::string_view name) {
  return std::any_of(name.begin(), name.end(), isControlByte);
}

Status controlByteMessage(std::string_view before, std::string_view name, std::string_view after) {
  const auto first = static_cast<std::size_t>(
      std::find_if(name.begin(), name.end(), isControlByte) - name.begin());
  const bool one = std::count_if(name.begin(), name.end(), isControlByte) == 1;
  std::string place;
  appendDecimal(place, static_cast<std::uint64_t>(first + 1));
  constexpr char kHexDigits[] = "0123456789ABCDEF";
  const auto code = static_cast<unsigned char>(name[first]);
  const char hex[] = {kHexDigits[code >> 4], kHexDigits[code & 0xF], '\0'};
  return failure(before)
      .raw(shownSafely(name))
      .text(one ? texts::kControlByteOne.view() : texts::kControlBytesFirst.view())
      .text(place)
      .text(texts::kControlByteCode)
      .text(hex)
      .text(one ? texts::kControlByteShownOne.view() : texts::kControlBytesShownMany.view())
      .text(after);
}

std::string usageText(const SystemConventions& conventions) {
  std::string text(kUsage.view());
  if (conventions.slashQuestionIsHelp) text += kSlashHelp.view();
  text += kUsageBody.view();
  text += conventions.interruptEndsWithControlC ? kControlCStatus.view() : kSignalStatus.view();
  return text;
}

std::string versionText() { return std::string("loadsplit ") + LOADSPLIT_VERSION + "\n"; }

Status usageErrorMessage(const CommandLine& commandLine) {
  // No argument reaches the terminal with its control bytes.
  const std::string offending = shownSafely(commandLine.offending);
  Status message = failure();
  switch (commandLine.problem) {
    case UsageProblem::kUnknownOption:
      message.text(kUnknownOptionBefore).raw(offending).text(kUnknownOptionAfter);
      break;
    case UsageProblem::kMoreThanOneName:
      message.text(kExtraNameBefore).raw(offending).text(kExtraNameAfter);
      break;
    case UsageProblem::kEmptyName:
      message.text(kEmptyName);
      break;
    case UsageProblem::kOnlyAFolder:
      message.text(kOnlyAFolderBefore).raw(offending).text(kOnlyAFolderAfter);
      break;
    case UsageProblem::kDotFolder:
      message.text(texts::kBaseNameQuoted)
          .raw(offending)
          .text(texts::kDotFolderAfter)
          .text(kNameEnd);
      break;
    case UsageProblem::kControlByte:
      message = controlByteMessage(texts::kBaseNameQuoted, commandLine.offending, kNameEnd);
      break;
    case UsageProblem::kLoneDash:
      message.text(kLoneDash);
      break;
    case UsageProblem::kSummaryNoName:
      message.text(kSummaryNoName);
      break;
    case UsageProblem::kNone:
      break;
  }
  return message.text(kSeeHelp);
}

}  // namespace loadsplit
