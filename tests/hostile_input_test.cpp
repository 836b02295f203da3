// Loads files no one should write, run end to end: odd spellings of numbers,
// masses at and beyond the limits of a FixedMass, unusual line ends and
// bytes, and files of megabytes. Each run is bounded in time; its standard
// streams, exit status and every file left behind are checked.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "encodings.h"
#include "fixtures.h"
#include "run_binary.h"
#include "temp_dir.h"

namespace {

const std::string kPrompt = toCp866(kPromptUtf8);
const std::string kSavedIn = toCp866("\nРезультат сохранён в файле ") + "hallold.txt";
// Generous even for a sanitizer build; a run that takes longer hangs.
constexpr int kBoundMs = 120000;

std::string noUsableLoad() {
  return toCp866("Ошибка: файл \"h.txt\": в файле нет ни одного пригодного груза.\n");
}
std::string badCount() {
  return toCp866(
      "Ошибка: файл \"h.txt\": первое значение должно быть целым числом грузов от 1 до 100.\n");
}
std::string tooLarge(int load) {
  return toCp866(
      "Ошибка: файл \"h.txt\": масса слишком велика (допустимо не более 214748.364 кг "
      "по модулю): груз " +
      std::to_string(load) + "\n");
}
std::string cutAt(int load, int used, int declared) {
  return toCp866("Предупреждение: файл \"h.txt\": масса груза " + std::to_string(load) +
                 " отсутствует, не читается как число или равна нулю; используются грузов: " +
                 std::to_string(used) + " из " + std::to_string(declared) + "\n");
}

struct HostileCase {
  std::string name;
  std::string loads;
  int status;
  std::string err;  // exact bytes on standard error
  // For a run that goes through: the masses of the report's listing, as "%7.3f" prints them.
  std::vector<std::string> listing;
};

class HostileInput : public TempDirTest {
 protected:
  // Runs each case in a clean folder and checks everything it leaves.
  void runCases(const std::vector<HostileCase>& cases) {
    for (const HostileCase& c : cases) {
      SCOPED_TRACE(c.name);
      clearFolder();
      writeFile("h.txt", c.loads);
      RunOptions options;
      options.timeoutMs = kBoundMs;
      bool timedOut = false;
      RunOutcome outcome = runProgramWith(dir(), "h\n", options, &timedOut);
      ASSERT_FALSE(timedOut);
      EXPECT_EQ(outcome.status, c.status);
      EXPECT_EQ(outcome.err, c.err);
      std::map<std::string, std::string> expectedFiles{{"h.txt", c.loads}};
      if (c.status != 0) {
        EXPECT_EQ(outcome.out, kPrompt);
        EXPECT_EQ(files(), expectedFiles);
        continue;
      }
      EXPECT_EQ(outcome.out.rfind(kPrompt + toCp866("Первый алгоритм"), 0), 0u);
      EXPECT_EQ(
          outcome.out.substr(outcome.out.size() - std::min(outcome.out.size(), kSavedIn.size())),
          kSavedIn);
      const std::string result = readFile("hallold.txt");
      EXPECT_EQ(listingOf(result), c.listing);
      expectedFiles["hallold.txt"] = result;
      EXPECT_EQ(files(), expectedFiles);
    }
  }

  // Every file of the folder with its bytes.
  std::map<std::string, std::string> files() {
    std::map<std::string, std::string> found;
    for (auto& entry : std::filesystem::directory_iterator(dir())) {
      const std::string name = entry.path().filename().string();
      found[name] = entry.is_regular_file() ? readFile(name) : "(not a file)";
    }
    return found;
  }

  void clearFolder() {
    for (auto& entry : std::filesystem::directory_iterator(dir())) {
      std::filesystem::remove_all(entry.path());
    }
  }

  // The masses after "Всего элементов:" in a result file: the text after
  // "p[ i]= " on each line, checked to number the loads 1, 2, ... in turn.
  static std::vector<std::string> listingOf(const std::string& result) {
    std::vector<std::string> masses;
    std::size_t at = result.find(toCp1251("Всего элементов:   "));
    if (at == std::string::npos) return {"(no listing)"};
    at = result.find("\r\n", at) + 2;
    for (;;) {
      char label[16];
      std::snprintf(label, sizeof label, "p[%2zu]= ", masses.size() + 1);
      if (result.compare(at, std::string_view(label).size(), label) != 0) break;
      at += std::string_view(label).size();
      std::size_t end = result.find("\r\n", at);
      masses.push_back(result.substr(at, end - at));
      at = end + 2;
    }
    return masses;
  }
};

TEST_F(HostileInput, MassesThatAreNoNumberCutTheLoadsBeforeThem) {
  std::vector<HostileCase> cases;
  const char* spellings[] = {"1e999",    "-1e999",   "1e400000000000",
                             "nan",      "NaN",      "-nan",
                             "nan(0x1)", "inf",      "-inf",
                             "+INF",     "infinity", "Infinity",
                             "0x1p3",    "e5",       ".",
                             "-",        "+",        "1e999999999999999999999"};
  for (const char* spelling : spellings) {
    cases.push_back({std::string("first mass ") + spelling,
                     std::string("3\n") + spelling + "\n1\n2\n",
                     1,
                     noUsableLoad(),
                     {}});
    cases.push_back({std::string("second mass ") + spelling,
                     std::string("3\n5\n") + spelling + "\n2\n",
                     0,
                     cutAt(2, 1, 3),
                     {"  5.000"}});
  }
  // The spellings of another compiler's library: the number stops at the "#".
  cases.push_back({"1.#INF", "3\n1.#INF\n2\n", 0, cutAt(2, 1, 3), {"  1.000"}});
  cases.push_back({"1.#QNAN", "3\n7\n1.#QNAN\n2\n", 0, cutAt(3, 2, 3), {"  7.000", "  1.000"}});
  runCases(cases);
}

TEST_F(HostileInput, ZeroOfEitherSignCutsTheLoadsBeforeIt) {
  std::vector<HostileCase> cases;
  const char* zeros[] = {"0", "-0", "+0", "0.0", "-0.000", "0e10", "-0e-10", "000", "1e-400"};
  for (const char* zero : zeros) {
    cases.push_back({std::string("first mass ") + zero,
                     std::string("2\n") + zero + "\n1\n",
                     1,
                     noUsableLoad(),
                     {}});
    cases.push_back({std::string("third mass ") + zero,
                     std::string("4\n1\n2\n") + zero + "\n3\n",
                     0,
                     cutAt(3, 2, 4),
                     {"  1.000", "  2.000"}});
  }
  runCases(cases);
}

TEST_F(HostileInput, MassesBeyondAFixedMassStopTheRunNamingTheLoad) {
  runCases({
      {"just above the limit", "1\n214748.365\n", 1, tooLarge(1), {}},
      {"just below the negative limit", "2\n1\n-214748.365\n", 1, tooLarge(2), {}},
      {"a mass of 1e300", "3\n1\n2\n1e300\n", 1, tooLarge(3), {}},
      {"largest finite double", "1\n1.7976931348623157e308\n", 1, tooLarge(1), {}},
      {"a long run of digits", "1\n" + std::string(300, '9') + "\n", 1, tooLarge(1), {}},
      {"the first of two too large is named", "3\n1\n-5e5\n5e5\n", 1, tooLarge(2), {}},
      // The limit itself and a mass cut back to it still fit.
      {"at the limit", "2\n214748.364\n-214748.364\n", 0, "", {"214748.364", "-214748.364"}},
      {"cut back to the limit", "1\n214748.3649999\n", 0, "", {"214748.364"}},
  });
}

TEST_F(HostileInput, MassesUnderAGramBecomeLoadsOfNoMass) {
  runCases({
      {"below a gram", "3\n0.0009999\n-0.0005\n0.0001\n", 0, "", {"  0.000", "  0.000", "  0.000"}},
      // Once refused as too large: the fixed-point text of so small a mass is very long.
      {"tiny exponents",
       "3\n1e-100\n-1e-300\n4.9e-324\n",
       0,
       "",
       {"  0.000", "  0.000", "  0.000"}},
      {"a gram and less", "2\n0.001\n1e-200\n", 0, "", {"  0.001", "  0.000"}},
  });
}

TEST_F(HostileInput, LineEndsAndSpecialBytes) {
  runCases({
      {"CR LF", "3\r\n1\r\n2\r\n3\r\n", 0, "", {"  1.000", "  2.000", "  3.000"}},
      {"lone CR", "3\r1\r2\r3\r", 0, "", {"  1.000", "  2.000", "  3.000"}},
      {"CR CR LF and tabs", "3\r\r\n\t1\v2\f3", 0, "", {"  1.000", "  2.000", "  3.000"}},
      {"no line end at the end", "2\n1.5\n2.5", 0, "", {"  1.500", "  2.500"}},
      {"0x1A in the middle ends the file",
       "3\r\n1\r\n2\x1A\r\n3\r\n",
       0,
       cutAt(3, 2, 3),
       {"  1.000", "  2.000"}},
      {"0x1A inside a number",
       "2\n12\x1A"
       "34\n5\n",
       0,
       cutAt(2, 1, 2),
       {" 12.000"}},
      {"0x1A after the count", "2\x1A\n1\n2\n", 1, noUsableLoad(), {}},
      {"0x1A first",
       "\x1A"
       "2\n1\n2\n",
       1,
       toCp866("Ошибка: файл \"h.txt\": файл пуст.\n"),
       {}},
      {"byte-order mark",
       "\xEF\xBB\xBF"
       "2\n1\n2\n",
       1,
       badCount(),
       {}},
      {"byte-order mark before a mass",
       "2\n\xEF\xBB\xBF"
       "1\n2\n",
       1,
       noUsableLoad(),
       {}},
      {"NUL after a mass", std::string("2\n1\0\n2\n", 7), 0, cutAt(2, 1, 2), {"  1.000"}},
      {"NUL in the count", std::string("2\0\n1\n2\n", 7), 1, badCount(), {}},
      {"NUL bytes only", std::string(64, '\0'), 1, badCount(), {}},
      {"CP866 letters", "2\n\x90\xA5\n1\n", 1, noUsableLoad(), {}},
  });
}

// A 10 MB file of pseudo-random bytes, not one of them white space or 0x1A,
// after `head`.
std::string garbage(const std::string& head, std::size_t size) {
  std::mt19937 random(20261222);
  std::string text = head;
  while (text.size() < size) {
    char c = static_cast<char>(random());
    if (c == 0x1A || c == ' ' || (c >= '\t' && c <= '\r')) c = 'x';
    text += c;
  }
  return text;
}

TEST_F(HostileInput, TenMegabyteFilesEndWithinTheBound) {
  constexpr std::size_t kSize = 10 << 20;
  runCases({
      {"garbage", garbage("G", kSize), 1, badCount(), {}},
      {"a count, then garbage", garbage("3\n", kSize), 1, noUsableLoad(), {}},
      {"a count, then a mass of ten million digits",
       "2\n" + std::string(kSize, '7') + "\n1\n",
       1,
       noUsableLoad(),
       {}},
      {"a count of ten million digits", std::string(kSize, '9') + "\n1\n", 1, badCount(), {}},
      {"a count of ten million zeros and a one",
       std::string(kSize, '0') + "1\n5\n",
       0,
       "",
       {"  5.000"}},
      {"white space, then the loads", std::string(kSize, ' ') + "1\n5\n", 0, "", {"  5.000"}},
      {"the loads, then garbage never read", garbage("1\n5\n", kSize), 0, "", {"  5.000"}},
  });
}

}  // namespace
