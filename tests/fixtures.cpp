#include "fixtures.h"

#include <random>
#include <set>

#include "encodings.h"

namespace loadsplit::testing {

std::string prompt() { return toCp866(kPromptUtf8); }

std::string consoleTimeLabel() { return toCp866(kTimeLabelUtf8); }

std::string resultTimeLabel() { return toCp1251(kTimeLabelUtf8); }

std::string summary(int found, const std::string& viewed, const std::string& of) {
  return toCp866("Первый алгоритм нахождения сочетаний.\nНайдено " + std::to_string(found) +
                 " решений.\nПросмотрено   " + viewed + "  сочетаний  из   " + of + "\n" +
                 kTimeLabelUtf8 + "#\n");
}

// The path stays outside the conversion, so it must already be in the encoding expected in the
// output. No line end is added.
std::string savedIn(const std::string& resultPath) {
  return toCp866("\nРезультат сохранён в файле ") + resultPath;
}

std::string missingLoadsFile(const std::string& loadsPath) {
  return toCp866("Нет файла с именем ") + loadsPath + toCp866(" Файл будет создан");
}

std::string errorAbout(const std::string& path, std::string_view messageUtf8) {
  return toCp866("Ошибка: файл \"") + path + "\": " + toCp866(messageUtf8) + "\n";
}

std::string massTooLarge(const std::string& path, int load) {
  return errorAbout(path,
                    "масса слишком велика (допустимо не более 214748.364 кг по модулю): груз " +
                        std::to_string(load));
}

std::string cutWarning(const std::string& path, int load, int used, int declared,
                       const std::string& quoted, std::string_view moreUtf8) {
  return toCp866("Предупреждение: файл \"") + path +
         "\": " + toCp866("масса груза " + std::to_string(load)) +
         (quoted.empty() ? "" : " (\"" + quoted + "\")") +
         toCp866(" отсутствует, не читается как число или равна нулю; используются грузов: " +
                 std::to_string(used) + " из " + std::to_string(declared)) +
         toCp866(moreUtf8) + "\n";
}

std::string decimalCommaWarning(const std::string& path, int load, const std::string& quoted) {
  return toCp866("Предупреждение: файл \"") + path + "\": " +
         toCp866("десятичная запятая прочитана как точка, впервые у груза " +
                 std::to_string(load)) +
         " (\"" + quoted + "\").\n";
}

std::string cutDecimalsWarning(const std::string& path, int load, const std::string& quoted) {
  return toCp866("Предупреждение: файл \"") + path + "\": " +
         toCp866(
             "массы берутся с точностью до грамма: цифры после третьего знака после точки "
             "отброшены, впервые у груза " +
             std::to_string(load)) +
         " (\"" + quoted + "\").\n";
}

std::string leftOverWarning(const std::string& path, int words) {
  return toCp866("Предупреждение: файл \"") + path + "\": " +
         toCp866("в файле больше масс, чем указано в его начале: не используются ещё " +
                 std::to_string(words) + ".\n");
}

std::string scratchFailure(std::string_view reasonUtf8) {
  return toCp866(
      "Ошибка: не удалось создать или записать рабочий файл \"outdos\" в текущем каталоге. "
      "Причина: " +
      std::string(reasonUtf8) + ".\n");
}

// The reason comes without its full stop, which is added here; errorAbout adds the line end.
std::string resultRefused(const std::string& resultPath, std::string_view reasonUtf8) {
  return errorAbout(
      resultPath, "не удалось создать файл результата. Причина: " + std::string(reasonUtf8) + ".");
}

std::string outputFailed() {
  return toCp866(
      "Ошибка: не удалось вывести текст на стандартный вывод; файл результата записан.\n");
}

std::string folderBusy() {
  return toCp866(
      "Ошибка: в текущем каталоге уже идёт другой запуск программы (рабочий файл \"outdos\" "
      "занят); дождитесь его окончания или запустите программу в другом каталоге.\n");
}

std::string loadsNotCreated(const std::string& loadsPath, std::string_view reasonUtf8) {
  std::string line = "\n";
  line += errorAbout(loadsPath, std::string(kCannotCreateLoadsUtf8) +
                                    " Причина: " + std::string(reasonUtf8) + ".");
  return line;
}

std::string kilograms(long long grams) {
  // The sign is taken off first, because -500 / 1000 is 0 and would lose it. The smallest long
  // long has no positive counterpart and must not be passed.
  const long long whole = grams < 0 ? -grams : grams;
  std::string text(grams < 0 ? "-" : "");
  text += std::to_string(whole / 1000) + ".";
  // Adding 1000 and cutting the first digit keeps the leading zeros: 5 grams give 1005, then
  // "005", so "0.005".
  text += std::to_string(1000 + whole % 1000).substr(1);
  return text;
}

std::string loadsOf(const std::vector<long long>& grams) {
  std::string text = std::to_string(grams.size()) + "\n";
  for (long long mass : grams) text += kilograms(mass) + "\n";
  return text;
}

// Masses run from 1.000 to 900.000 and may repeat. The same seed gives the same list with one
// standard library, but another may spread the numbers differently.
std::string randomLoads(int count, unsigned seed) {
  std::mt19937 random(seed);
  std::string text = std::to_string(count) + "\n";
  for (int i = 0; i < count; ++i) {
    int grams = std::uniform_int_distribution<int>(1000, 900000)(random);
    text +=
        std::to_string(grams / 1000) + "." + std::to_string(1000 + grams % 1000).substr(1) + "\n";
  }
  return text;
}

// Needs a count of at least 1, as the heavy line is written regardless. For 3 the masses are
// 900.000, 0.001 and 0.001.
std::string oneHeavyLoad(int count) {
  std::string text = std::to_string(count) + "\n900.000\n";
  for (int i = 1; i < count; ++i) text += "0.001\n";
  return text;
}

std::string heavyLoads(int count) {
  std::mt19937 random(46);
  std::uniform_int_distribution<int> grams(10000000, 214000000);
  std::set<long long> drawn;
  std::vector<long long> masses;
  while (static_cast<int>(masses.size()) < count) {
    const long long mass = grams(random);
    if (drawn.insert(mass).second) masses.push_back(mass);
  }
  return loadsOf(masses);
}

std::string denseHeavyLoads(int count) {
  std::mt19937 random(45);
  std::uniform_int_distribution<int> grams(100000, 900000);
  std::vector<long long> masses;
  for (int i = 0; i < count; ++i) masses.push_back(grams(random));
  return loadsOf(masses);
}

std::string equalLoads(int count) {
  std::string text = std::to_string(count) + "\n";
  for (int i = 0; i < count; ++i) text += "1.000\n";
  return text;
}

}  // namespace loadsplit::testing
