// Test support: what the end-to-end tests expect of the program and what
// they feed it, in one place. The program's fixed texts are written here as
// readable UTF-8; the functions turn them into the bytes the program shows
// (CP866 on the console) with toCp866, independently of the program's own
// tables. Texts holding a running time have it masked as "#" (see maskAfter).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace loadsplit::testing {

// The prompt, two blanks and no line end.
inline constexpr char kPromptUtf8[] = "Введите имя файла без расширения .txt:  ";

// The eight lines of the task statement that open the report block.
inline constexpr char kTaskStatementUtf8[] =
    "Имеется  набор  грузов в количестве от 25 до 30 штук включительно,\n"
    "при этом каждый груз имеет свой порядковый номер и массу от 1 до 900 кг,\n"
    "заданную  с  точностью  три  знака   после запятой.\n"
    "Необходимо разделить этот   набор  грузов  на  две  равные  по  массе  части,\n"
    "а  если  это невозможно, то на две части с минимальной разницей в массе.\n"
    "Исходные данные содержатся в обыкновенном текстовом файле, \n"
    "где первая строка - число, содержащее количество грузов,\n"
    "а последующие строки - массы грузов по возрастанию порядковых номеров.\n";

// What stands before a running time, on the console and in the scratch file
// (CP866) and in the result file (CP1251).
inline constexpr char kTimeLabelUtf8[] = "Время выполнения (c) = ";  // Latin "c"

// The messages that follow "Ошибка: " or "Ошибка: файл "…": ".
inline constexpr char kEmptyLoadsUtf8[] = "файл пуст.";
inline constexpr char kBadCountUtf8[] =
    "первое значение должно быть целым числом грузов от 1 до 100.";
inline constexpr char kNegativeCountUtf8[] = "число грузов отрицательно.";
inline constexpr char kCountTooLargeUtf8[] = "число грузов больше 100.";
inline constexpr char kNoUsableLoadUtf8[] = "в файле нет ни одного пригодного груза.";
inline constexpr char kCannotReadLoadsUtf8[] = "не удалось прочитать файл грузов.";
inline constexpr char kCannotCreateLoadsUtf8[] = "не удалось создать файл грузов.";

// The prompt in CP866.
std::string prompt();
// The console's time label in CP866, and the result file's in CP1251.
std::string consoleTimeLabel();
std::string resultTimeLabel();
// The console summary of a finished search, its time masked.
std::string summary(int found, const std::string& viewed, const std::string& of);
// The closing line, after the summary.
std::string savedIn(const std::string& resultPath);
// What the console shows after the prompt when the loads file is missing.
std::string missingLoadsFile(const std::string& loadsPath);

// Lines on standard error, CP866, each ending in "\n".
// "Ошибка: файл "<path>": <message>".
std::string errorAbout(const std::string& path, std::string_view messageUtf8);
// A mass too large for the program, at load number `load`.
std::string massTooLarge(const std::string& path, int load);
// The warning that the loads end before load number `load`, quoting the
// file's text there (ASCII, as it stands; none at the file's end), with
// `moreUtf8` at its end (the decimal-comma hint).
std::string cutWarning(const std::string& path, int load, int used, int declared,
                       const std::string& quoted = "", std::string_view moreUtf8 = "");
// The warnings told once a run, naming the first load they are true of and
// quoting it: masses written with a decimal comma, read as with a point, and
// masses finer than a gram, cut to whole grams.
std::string decimalCommaWarning(const std::string& path, int load, const std::string& quoted);
std::string cutDecimalsWarning(const std::string& path, int load, const std::string& quoted);
// The warning that `words` words follow the count's masses, unused.
std::string leftOverWarning(const std::string& path, int words);
// Why a file operation failed, as the messages end.
inline constexpr char kNoSpaceUtf8[] = "нет места на диске";
inline constexpr char kNoPermissionUtf8[] = "нет прав доступа";
inline constexpr char kMissingUtf8[] = "нет такого файла или каталога";
inline constexpr char kIsFolderUtf8[] = "на этом месте каталог";
// The scratch file cannot be created or written, for that reason.
std::string scratchFailure(std::string_view reasonUtf8);
// The result cannot be made, for that reason; the run is refused before its search.
std::string resultRefused(const std::string& resultPath, std::string_view reasonUtf8);
// Standard output failed during a run whose result was written.
std::string outputFailed();
// A second run in a folder where a run is going on.
std::string folderBusy();
// A missing loads file cannot be created, for that reason; it follows the console's line
// about the missing file, which has no line end, so it starts with one.
std::string loadsNotCreated(const std::string& loadsPath, std::string_view reasonUtf8);

// A mass of whole grams in kilograms with three decimals, as "%.3f" prints
// it: "0.001", "-5.000", "53100.250".
std::string kilograms(long long grams);
// A loads file of these masses, given in grams, one per line.
std::string loadsOf(const std::vector<long long>& grams);

// A loads file of `count` masses from 1 to 900 kg with three decimals, the
// same for the same seed.
std::string randomLoads(int count, unsigned seed);

// One heavy load and `count` - 1 of a gram: exactly two blocks ({1} and the
// rest), and a least difference that only a look at every subset proves.
std::string oneHeavyLoad(int count);

// `count` distinct masses of whole grams from 10000.000 to 214000.000 kg, the
// same every time: their sums spread over far more values than any table of
// sums could hold.
std::string heavyLoads(int count);

// `count` masses of whole grams from 100.000 to 900.000 kg: beyond 44 loads,
// millions of optimal divisions for each of a few outer subsets.
std::string denseHeavyLoads(int count);

// `count` loads of 1.000 kg: from 20 on, a listing of hundreds of megabytes
// and more, whose writing a run is held in.
std::string equalLoads(int count);

}  // namespace loadsplit::testing
