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

#include "fixtures.h"
#include "program_runs.h"

namespace loadsplit::testing {

namespace {

std::string noUsableLoad() { return errorAbout(kCaseLoadsFile, kNoUsableLoadUtf8); }
std::string badCount() { return errorAbout(kCaseLoadsFile, kBadCountUtf8); }
std::string tooLarge(int load) { return massTooLarge(kCaseLoadsFile, load); }
std::string cutDecimals(int load, const std::string& quoted) {
  return cutDecimalsWarning(kCaseLoadsFile, load, quoted);
}
std::string cutAt(int load, int used, int declared, const std::string& quoted = "") {
  return cutWarning(kCaseLoadsFile, load, used, declared, quoted);
}

using HostileInput = ProgramTest;

TEST_F(HostileInput, MassesThatAreNoNumberCutTheLoadsBeforeThem) {
  std::vector<LoadsCase> cases;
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
    // The warning quotes the text where reading stopped; "0x1p3" is a zero
    // followed by other letters.
    const std::string quoted = std::string(spelling) == "0x1p3" ? "0" : spelling;
    cases.push_back({std::string("second mass ") + spelling,
                     std::string("3\n5\n") + spelling + "\n2\n",
                     0,
                     cutAt(2, 1, 3, quoted),
                     {"  5.000"}});
  }
  // The spellings of another compiler's library: the number stops at the "#".
  cases.push_back({"1.#INF", "3\n1.#INF\n2\n", 0, cutAt(2, 1, 3, "#INF"), {"  1.000"}});
  cases.push_back(
      {"1.#QNAN", "3\n7\n1.#QNAN\n2\n", 0, cutAt(3, 2, 3, "#QNAN"), {"  7.000", "  1.000"}});
  runLoadsCases(cases);
}

TEST_F(HostileInput, ZeroOfEitherSignCutsTheLoadsBeforeIt) {
  std::vector<LoadsCase> cases;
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
                     cutAt(3, 2, 4, zero),
                     {"  1.000", "  2.000"}});
  }
  runLoadsCases(cases);
}

TEST_F(HostileInput, MassesBeyondAFixedMassStopTheRunNamingTheLoad) {
  runLoadsCases({
      {"just above the limit", "1\n214748.365\n", 1, tooLarge(1), {}},
      {"just below the negative limit", "2\n1\n-214748.365\n", 1, tooLarge(2), {}},
      {"a mass of 1e300", "3\n1\n2\n1e300\n", 1, tooLarge(3), {}},
      {"largest finite double", "1\n1.7976931348623157e308\n", 1, tooLarge(1), {}},
      {"a long run of digits", "1\n" + std::string(300, '9') + "\n", 1, tooLarge(1), {}},
      {"the first of two too large is named", "3\n1\n-5e5\n5e5\n", 1, tooLarge(2), {}},
      // The limit itself and a mass cut back to it still fit.
      {"at the limit", "2\n214748.364\n-214748.364\n", 0, "", {"214748.364", "-214748.364"}},
      {"cut back to the limit",
       "1\n214748.3649999\n",
       0,
       cutDecimals(1, "214748.3649999"),
       {"214748.364"}},
  });
}

TEST_F(HostileInput, MassesUnderAGramBecomeLoadsOfNoMass) {
  runLoadsCases({
      {"below a gram",
       "3\n0.0009999\n-0.0005\n0.0001\n",
       0,
       cutDecimals(1, "0.0009999"),
       {"  0.000", "  0.000", "  0.000"}},
      // Once refused as too large: the fixed-point text of so small a mass is very long.
      {"tiny exponents",
       "3\n1e-100\n-1e-300\n4.9e-324\n",
       0,
       cutDecimals(1, "1e-100"),
       {"  0.000", "  0.000", "  0.000"}},
      {"a gram and less",
       "2\n0.001\n1e-200\n",
       0,
       cutDecimals(2, "1e-200"),
       {"  0.001", "  0.000"}},
  });
}

TEST_F(HostileInput, LineEndsAndSpecialBytes) {
  runLoadsCases({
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
       errorAbout(kCaseLoadsFile, kEmptyLoadsUtf8),
       {}},
      // Editors on Windows open a UTF-8 file with one; it is no part of the text.
      {"byte-order mark",
       "\xEF\xBB\xBF"
       "2\n1\n2\n",
       0,
       "",
       {"  1.000", "  2.000"}},
      {"byte-order mark before a mass",
       "2\n\xEF\xBB\xBF"
       "1\n2\n",
       1,
       noUsableLoad(),
       {}},
      // A control byte is quoted as "?": no byte of the file reaches a terminal raw.
      {"NUL after a mass", std::string("2\n1\0\n2\n", 7), 0, cutAt(2, 1, 2, "?"), {"  1.000"}},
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
  runLoadsCases({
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
      // Counted as one word after the count's masses, never kept.
      {"the loads, then garbage",
       garbage("1\n5\n", kSize),
       0,
       leftOverWarning(kCaseLoadsFile, 1),
       {"  5.000"}},
  });
}

}  // namespace

}  // namespace loadsplit::testing
