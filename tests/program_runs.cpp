#include "program_runs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <numeric>
#include <sstream>

#include "common/wide_count.h"
#include "encodings.h"
#include "fixtures.h"

namespace loadsplit::testing {

namespace fs = std::filesystem;

std::string linkEntry(const std::string& target) { return "(link to " + target + ")"; }

LoadsCase::LoadsCase(std::string name, std::string loads, int status, std::string err,
                     std::vector<std::string> listing)
    : name(std::move(name)),
      loads(std::move(loads)),
      status(status),
      err(std::move(err)),
      listing(std::move(listing)) {}

// Works on a copy, as the other builders here do, so one base case can be extended in several ways
// without the variants affecting each other.
LoadsCase LoadsCase::withSummary(int found, const std::string& viewed) const {
  LoadsCase c = *this;
  c.summary = Summary{found, viewed};
  return c;
}

LoadsCase LoadsCase::withFirstParts(Parts parts) const {
  LoadsCase c = *this;
  c.firstParts = std::move(parts);
  return c;
}

// Lines add up over repeated calls, whereas a second withFirstParts or withSummary replaces the
// earlier value.
LoadsCase LoadsCase::withResultLine(std::string line) const {
  LoadsCase c = *this;
  c.resultLines.push_back(std::move(line));
  return c;
}

LoadsCase LoadsCase::withSameRunAs(std::string otherLoads) const {
  LoadsCase c = *this;
  c.sameRunAs = std::move(otherLoads);
  return c;
}

// A run over its time bound is recorded as a failure but does not stop the test: the outcome still
// comes back, and callers look at timedOut before they check anything else.
RunOutcome ProgramTest::run(const std::string& input, const RunOptions& options) {
  RunOutcome outcome = runProgram(dir(), input, options);
  EXPECT_FALSE(outcome.timedOut) << "the run hit its time bound and was killed after "
                                 << outcome.seconds << " s";
  return outcome;
}

void ProgramTest::runLoadsCases(const std::vector<LoadsCase>& cases) {
  const std::string closing = savedIn(kCaseResultFile);
  for (const LoadsCase& c : cases) {
    SCOPED_TRACE(c.name);
    clearFolder();
    writeFile(kCaseLoadsFile, c.loads);
    RunOutcome outcome = run(std::string(kCaseBase) + "\n");
    if (outcome.timedOut) return;  // the rest would hang as well
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.err, c.err);
    FolderState expected{{kCaseLoadsFile, c.loads}};
    if (c.status != 0) {
      EXPECT_EQ(outcome.out, prompt());
      EXPECT_EQ(folderState(), expected);
      continue;
    }
    if (c.summary) {
      EXPECT_EQ(
          maskAfter(outcome.out, consoleTimeLabel()),
          prompt() + summary(c.summary->found, c.summary->viewed, c.summary->viewed) + closing);
    } else {
      EXPECT_EQ(outcome.out.rfind(prompt() + toCp866("Первый алгоритм"), 0), 0u);
      EXPECT_EQ(
          outcome.out.substr(outcome.out.size() - std::min(outcome.out.size(), closing.size())),
          closing);
    }
    const std::string result = readFile(kCaseResultFile);
    if (!c.listing.empty()) {
      EXPECT_EQ(listingOf(result), c.listing);
    }
    if (c.firstParts) {
      EXPECT_EQ(firstParts(result), *c.firstParts);
    }
    for (const std::string& line : c.resultLines) {
      EXPECT_NE(result.find(line), std::string::npos) << line;
    }
    expected[kCaseResultFile] = result;
    EXPECT_EQ(folderState(), expected);
    if (c.sameRunAs) {
      clearFolder();
      writeFile(kCaseLoadsFile, *c.sameRunAs);
      const RunOutcome other = run(std::string(kCaseBase) + "\n");
      EXPECT_EQ(other.status, 0);
      EXPECT_EQ(other.err, "");
      EXPECT_EQ(maskAfter(outcome.out, consoleTimeLabel()),
                maskAfter(other.out, consoleTimeLabel()));
      EXPECT_EQ(maskAfter(result, resultTimeLabel()),
                maskAfter(readFile(kCaseResultFile), resultTimeLabel()));
    }
  }
}

FolderState ProgramTest::folderState() const {
  FolderState found;
  for (auto& entry : fs::recursive_directory_iterator(dir())) {
    const std::string path = entry.path().lexically_relative(dir()).generic_string();
    // Links come first because is_directory follows them: a link to a folder would otherwise be
    // recorded as a folder.
    if (entry.is_symlink()) {
      found[path] = linkEntry(fs::read_symlink(entry.path()).string());
    } else if (entry.is_directory()) {
      found[path] = kFolderEntry;
    } else {
      found[path] = readFile(entry.path().string());
    }
  }
  return found;
}

std::set<std::string> ProgramTest::fileNames() const {
  std::set<std::string> names;
  for (auto& entry : fs::directory_iterator(dir())) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

void ProgramTest::clearFolder() const {
  for (auto& entry : fs::directory_iterator(dir())) fs::remove_all(entry.path());
}

bool programIsForWindows() {
  const char* platform = std::getenv("LOADSPLIT_PLATFORM");
  // The null test has to come first, since a string_view must not be built from a null pointer. An
  // unset variable counts as not Windows.
  return platform != nullptr && std::string_view(platform) == "windows";
}

// Collects load numbers between a solution's heading and its first mass line. That line says
// "части", not "часть", so it ends the part, while the heading "Первая часть" does not. Loads of
// the second part are written "p [", with a space, and the report's own "p[" lines come when
// inFirst is already false.
Parts firstParts(const std::string& result) {
  Parts parts;
  std::istringstream lines(result);
  std::string line;
  const std::string solution = toCp1251("Решение ");
  bool inFirst = false;
  while (std::getline(lines, line)) {
    if (line.rfind(solution, 0) == 0) {
      parts.emplace_back();
      inFirst = true;
    } else if (inFirst && line.rfind("p[", 0) == 0) {
      // For "p[ 7] = " stoi skips the blank, reads 7 and stops at the bracket.
      parts.back().push_back(std::stoi(line.substr(2)));
    } else if (line.rfind("p[", 0) != 0 && line.find(toCp1251("часть")) == std::string::npos) {
      inFirst = false;
    }
  }
  return parts;
}

// Follows the numbering from 1 and stops at the first line without the next expected label, so a
// gap ends the list. The masses keep their padding blanks.
std::vector<std::string> listingOf(const std::string& result) {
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

namespace {

// Reads `expected` at `at` and moves past it.
bool consume(const std::string& text, std::size_t& at, const std::string& expected) {
  if (text.compare(at, expected.size(), expected) != 0) return false;
  at += expected.size();
  return true;
}

// Reads the digits at `at`, at least one, and moves past them.
std::string digitsAt(const std::string& text, std::size_t& at) {
  const std::size_t start = at;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
  return text.substr(start, at - start);
}

// Reads a size for people to read ("512 байт", "1.6 МиБ") and moves past it.
bool consumeSize(const std::string& text, std::size_t& at) {
  if (digitsAt(text, at).empty()) return false;
  if (at < text.size() && text[at] == '.' && digitsAt(text, ++at).empty()) return false;
  for (const char* unit :
       {" байт", " КиБ", " МиБ", " ГиБ", " ТиБ", " ПиБ", " ЭиБ", " ЗиБ", " ЙиБ"}) {
    if (consume(text, at, toCp866(unit))) return true;
  }
  return false;
}

}  // namespace

void expectNoSpaceRefusal(const std::string& err, const std::vector<long long>& grams,
                          const std::string& leastDifference) {
  SCOPED_TRACE("standard error: " + err);
  // "Ошибка: решения не поместятся на диске: решений [не меньше ]N, нужно [не меньше ]S
  // на рабочий файл и результат вместе, а свободно только S. Наименьшая разница масс
  // частей: D кг. Одно из лучших разбиений, первая часть: грузы i, j, k.\n"
  std::size_t at = 0;
  ASSERT_TRUE(consume(err, at, toCp866("Ошибка: решения не поместятся на диске: решений ")));
  const bool atLeast = consume(err, at, toCp866("не меньше "));
  const std::string solutions = digitsAt(err, at);
  ASSERT_FALSE(solutions.empty());
  ASSERT_TRUE(consume(err, at, toCp866(", нужно ")));
  // The space needed is a lower bound exactly when the count is.
  ASSERT_EQ(consume(err, at, toCp866("не меньше ")), atLeast);
  ASSERT_TRUE(consumeSize(err, at));
  ASSERT_TRUE(consume(err, at, toCp866(" на рабочий файл и результат вместе, а свободно только ")));
  ASSERT_TRUE(consumeSize(err, at));
  ASSERT_TRUE(consume(err, at, toCp866(". Наименьшая разница масс частей: ")));
  ASSERT_TRUE(consume(err, at, leastDifference + toCp866(" кг. Одно из лучших разбиений, ")));
  ASSERT_TRUE(consume(err, at, toCp866("первая часть: грузы ")));
  std::vector<int> part;
  do {
    const std::string load = digitsAt(err, at);
    ASSERT_FALSE(load.empty());
    part.push_back(std::stoi(load));
  } while (consume(err, at, ", "));
  ASSERT_TRUE(consume(err, at, ".\n"));
  EXPECT_EQ(at, err.size());

  // Sums of subsets in steps of the masses' greatest common divisor, with
  // the number of subsets of each sum, in 128 bits.
  long long step = 0;
  long long total = 0;
  for (long long mass : grams) {
    ASSERT_GT(mass, 0);
    step = std::gcd(step, mass);
    total += mass;
  }
  const long long steps = total / step;
  ASSERT_LE(steps, 10000000) << "too many sums to count the subsets of each";
  std::vector<WideCount> subsets(static_cast<std::size_t>(steps) + 1);
  subsets[0] = 1;
  for (long long mass : grams) {
    for (long long sum = steps; sum >= mass / step; --sum)
      subsets[sum] = subsets[sum] + subsets[sum - mass / step];
  }
  // The difference of the parts, in grams, of the first part's sum (in steps).
  const auto difference = [&](long long sum) { return std::llabs(total - 2 * sum * step); };
  long long least = std::numeric_limits<long long>::max();
  WideCount optimal;
  for (long long sum = 1; sum <= steps; ++sum) {  // the empty first part is none
    if (subsets[sum] == WideCount{}) continue;
    if (difference(sum) < least) {
      least = difference(sum);
      optimal = 0;
    }
    if (difference(sum) == least) optimal = optimal + subsets[sum];
  }
  EXPECT_EQ(kilograms(least), leastDifference);

  // The division named reaches the least difference.
  long long first = 0;
  for (std::size_t i = 0; i < part.size(); ++i) {
    ASSERT_GE(part[i], 1);
    ASSERT_LE(part[i], static_cast<int>(grams.size()));
    if (i > 0) {
      ASSERT_LT(part[i - 1], part[i]) << "loads out of order or named twice";
    }
    first += grams[part[i] - 1];
  }
  EXPECT_EQ(kilograms(std::llabs(total - 2 * first)), leastDifference)
      << "the first part named weighs " << kilograms(first) << " kg of " << kilograms(total);

  WideCount counted;
  for (const char digit : solutions)
    counted = counted * 10 + static_cast<std::uint64_t>(digit - '0');
  if (atLeast) {
    EXPECT_GE(counted, std::uint64_t{1});
    EXPECT_LE(counted, optimal);
  } else {
    EXPECT_EQ(counted, optimal);
  }
}

}  // namespace loadsplit::testing
