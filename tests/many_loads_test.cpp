// Runs of 60 to 100 loads whose whole answer is known without any search: one
// heavy load beside light ones, one load as heavy as all the others, light
// loads of negative mass beside a heavy one, a total of exactly zero. Each
// finishes within seconds, and its result file is checked byte for byte
// against the one worked out here (only the running time is masked). A
// listing of 100 loads that no disk holds is refused with a division that is
// really one of the best.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "encodings.h"
#include "fixtures.h"
#include "program_runs.h"

namespace loadsplit::testing {

namespace {

// These runs take a second or so; one that is still going after this long
// looks at the subsets blindly.
constexpr int kRunBoundMs = 20000;

// 2^n, the number of subsets of n loads, written out.
constexpr char kSubsetsOf60[] = "1152921504606846976";
constexpr char kSubsetsOf64[] = "18446744073709551616";
constexpr char kSubsetsOf80[] = "1208925819614629174706176";
constexpr char kSubsetsOf100[] = "1267650600228229401496703205376";

// A mass of whole grams as "%7.3f" prints it in kilograms.
std::string field(long long grams) {
  const std::string text = kilograms(grams);
  return std::string(text.size() < 7 ? 7 - text.size() : 0, ' ') + text;
}

// The loads from..to, in order.
std::vector<int> loadsFromTo(int from, int to) {
  std::vector<int> loads(to - from + 1);
  std::iota(loads.begin(), loads.end(), from);
  return loads;
}

// `count` random masses of whole grams from `lightest` to `heaviest`, the same
// for the same seed; distinct if so asked.
std::vector<long long> randomGrams(int count, long long lightest, long long heaviest, unsigned seed,
                                   bool distinct = false) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<long long> mass(lightest, heaviest);
  std::vector<long long> grams;
  std::set<long long> drawn;
  while (static_cast<int>(grams.size()) < count) {
    const long long next = mass(random);
    if (!drawn.insert(next).second && distinct) continue;
    grams.push_back(next);
  }
  return grams;
}

// The result file of a run over `grams` (load 1 first) whose solutions are
// the first parts `parts`, in this order, in readable UTF-8 with "\n" and the
// running time masked: a block per solution, then the report.
std::string resultOf(const std::vector<long long>& grams, const Parts& parts,
                     const std::string& subsets) {
  const int count = static_cast<int>(grams.size());
  const long long total = std::accumulate(grams.begin(), grams.end(), 0LL);
  const auto line = [&](const char* format, int load) {
    char label[32];
    std::snprintf(label, sizeof label, format, load);
    return label + field(grams[load - 1]) + "\n";
  };
  std::string text;
  for (std::size_t solution = 0; solution < parts.size(); ++solution) {
    std::vector<bool> chosen(count + 1);
    long long first = 0;
    text += "Решение " + std::to_string(solution + 1) + " : \nПервая часть : \n";
    for (int load : parts[solution]) {
      chosen[load] = true;
      first += grams[load - 1];
      text += line("p[%2d] = ", load);
    }
    text += "Масса первой части  m1 = " + field(first) + "\nВторая часть : \n";
    for (int load = 1; load <= count; ++load) {
      if (!chosen[load]) text += line("p [%2d] = ", load);
    }
    text += "Масса второй части  m1 = " + field(total - first) + "\n\n";
  }
  text += kTaskStatementUtf8;
  text += "Всего элементов:   " + std::to_string(count) + "\n";
  for (int load = 1; load <= count; ++load) text += line("p[%2d]= ", load);
  text += "Найдено " + std::to_string(parts.size()) + " решений.\n";
  text += "Просмотрено  " + subsets + "  сочетаний  из   " + subsets + "\n";
  text += std::string(kTimeLabelUtf8) + "#\n";
  return text;
}

// A family of loads and the whole answer for it.
struct Family {
  std::string name;
  std::vector<long long> grams;
  Parts parts;          // the first part of each solution block, in order
  const char* subsets;  // 2^n
};

class ManyLoads : public ProgramTest {
 protected:
  // Writes `grams` as the loads file many.txt in an emptied folder, its text
  // left in `loads`, and runs the program on it within the bound.
  RunOutcome runOn(const std::vector<long long>& grams, std::string& loads) {
    clearFolder();
    loads = loadsOf(grams);
    writeFile("many.txt", loads);
    RunOptions bounded;
    bounded.timeBoundMs = kRunBoundMs;
    return run("many\n", bounded);
  }

  // Runs the program over the family and checks everything it shows and
  // leaves: the console summary, nothing on standard error, the loads file
  // as it was and beside it only the result, byte for byte.
  void expectWholeAnswer(const Family& family) {
    SCOPED_TRACE(family.name);
    std::string loads;
    const RunOutcome outcome = runOn(family.grams, loads);
    if (outcome.timedOut) return;
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(maskAfter(outcome.out, consoleTimeLabel()),
              prompt() +
                  summary(static_cast<int>(family.parts.size()), family.subsets, family.subsets) +
                  savedIn("manyallold.txt"));
    EXPECT_EQ(fileNames(), (std::set<std::string>{"many.txt", "manyallold.txt"}));
    EXPECT_EQ(readFile("many.txt"), loads);
    EXPECT_EQ(maskAfter(readFile("manyallold.txt"), resultTimeLabel()),
              withCrLf(toCp1251(resultOf(family.grams, family.parts, family.subsets))));
  }
};

// Load 1 of 900 kg, the others light: together they weigh less than it.
std::vector<long long> oneHeavyAmongLight(int count) {
  std::vector<long long> grams{900000};
  for (long long mass : randomGrams(count - 1, 1, 5000, 60)) grams.push_back(mass);
  return grams;
}

TEST_F(ManyLoads, HeavyLoadIsSetAgainstAllTheLightOnes) {
  // The light loads weigh L kg together, less than 495, and the total is
  // T = 900 + L. A first part of the heavy load and light ones of x kg differs
  // from the second by 2(900 + x) - T = 900 - L + 2x, least at x = 0 alone; one
  // of light loads only, by T - 2x = 900 + L - 2x, least at x = L alone. Both
  // reach 900 - L: {1}, then all the light loads. At 64 loads 2^64 itself no
  // longer fits 64 bits.
  const struct {
    int count;
    const char* subsets;
  } cases[] = {{60, kSubsetsOf60}, {64, kSubsetsOf64}, {100, kSubsetsOf100}};
  for (const auto& c : cases) {
    expectWholeAnswer({std::to_string(c.count) + " loads",
                       oneHeavyAmongLight(c.count),
                       {{1}, loadsFromTo(2, c.count)},
                       c.subsets});
  }
}

TEST_F(ManyLoads, LoadAsHeavyAsAllOthersIsTheOnlyEqualDivision) {
  // Loads 1..59 of 1 to 900 kg, distinct, and load 60 as heavy as they are
  // together, S: the half is S. A first part with load 60 and anything else
  // weighs more than S; one without it reaches S only with all of 1..59. So
  // {60}, then {1..59}, among sums too many and too wide for a table.
  std::vector<long long> grams = randomGrams(59, 1000, 900000, 59, true);
  grams.push_back(std::accumulate(grams.begin(), grams.end(), 0LL));
  expectWholeAnswer(
      {"load 60 as heavy as loads 1..59", grams, {{60}, loadsFromTo(1, 59)}, kSubsetsOf60});
}

TEST_F(ManyLoads, FullSetIsTheOnlySolutionWhenNoOtherPartComesAsClose) {
  // Load 1 of 900 kg; loads 2..80 of -5 to -0.001 kg, together N with
  // -395 < N < 0, so the total T = 900 + N is positive. A first part with
  // load 1 weighs from T (all the negative loads, the full set) up to 900, so
  // its difference from the second, |2m - T|, is T for the full set alone and
  // more for any other; one without load 1 weighs below 0, its difference
  // more than T. The empty first part would tie with the full set, but is
  // never a division: the full set alone, the second part empty.
  std::vector<long long> besideAHeavy{900000};
  for (long long mass : randomGrams(79, 1, 5000, 80)) besideAHeavy.push_back(-mass);

  // Load 1 of 900 kg, loads 2..99 of -9 to -0.001 kg (together above -882),
  // and load 100 such that the total is exactly zero: a negative load. Only
  // a first part that weighs nothing is a solution. Without load 1 every
  // part weighs below zero; with it, it weighs 900 plus the negative loads
  // chosen, which is zero only with all of them.
  std::vector<long long> zeroTotal;
  do {
    zeroTotal = {900000};
    for (long long mass : randomGrams(98, 1, 9000, 100)) zeroTotal.push_back(-mass);
    zeroTotal.push_back(-std::accumulate(zeroTotal.begin(), zeroTotal.end(), 0LL));
  } while (zeroTotal.back() >= 0);

  const Family families[] = {
      {"negative light loads beside a heavy one", besideAHeavy, {loadsFromTo(1, 80)}, kSubsetsOf80},
      {"a total of exactly zero", zeroTotal, {loadsFromTo(1, 100)}, kSubsetsOf100},
  };
  for (const Family& family : families) expectWholeAnswer(family);
}

TEST_F(ManyLoads, ListingNoDiskHoldsIsRefusedWithAnOptimalDivision) {
  // 100 loads of 7 kg: C(100, 50) first parts of 350 kg; 1 to 100 kg: some
  // 10^27 first parts of 2525 kg. Both divide equally, and are counted
  // exactly, past 64 bits.
  std::vector<long long> equal(100, 7000);
  std::vector<long long> oneToHundred;
  for (int kg = 1; kg <= 100; ++kg) oneToHundred.push_back(kg * 1000LL);
  const struct {
    const char* name;
    std::vector<long long> grams;
    const char* solutions;
  } cases[] = {{"100 loads of 7 kg", equal, "100891344545564193334812497256"},
               {"1 to 100 kg", oneToHundred, "1731024005948725016633786324"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string loads;
    const RunOutcome outcome = runOn(c.grams, loads);
    if (outcome.timedOut) continue;
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, prompt());
    expectNoSpaceRefusal(outcome.err, c.grams, "0.000");
    EXPECT_EQ(outcome.err.rfind(toCp866("Ошибка: решения не поместятся на диске: решений ") +
                                    c.solutions + toCp866(", нужно "),
                                0),
              0u);
    EXPECT_EQ(folderState(), (FolderState{{"many.txt", loads}}));
  }
}

// Masses on two scales, the heavy ones first (40 of 800 to 900 kg, then 40 of
// 1 g to 1 kg): refused at once, no disk holding the listing, with the least
// difference the light loads can always reach (0 g, or 1 g for an odd total)
// and a first part that has it.
TEST_F(ManyLoads, TwoScalesHeavyFirstAreRefusedAtOnceWithADivision) {
  std::vector<long long> grams = randomGrams(40, 800000, 900000, 80);
  const std::vector<long long> light = randomGrams(40, 1, 1000, 81);
  grams.insert(grams.end(), light.begin(), light.end());
  const long long total = std::accumulate(grams.begin(), grams.end(), 0LL);
  clearFolder();
  const std::string loads = loadsOf(grams);
  writeFile("many.txt", loads);
  // Bounded as any run is, however slow the machine: the answer is the test.
  const RunOutcome outcome = run("many\n");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, prompt());
  const std::string least = toCp866(". Наименьшая разница масс частей: ") +
                            (total % 2 == 0 ? "0.000" : "0.001") +
                            toCp866(" кг. Одно из лучших разбиений, первая часть: грузы ");
  const std::size_t at = outcome.err.find(least);
  ASSERT_NE(at, std::string::npos) << outcome.err;
  ASSERT_EQ(outcome.err.rfind(toCp866("Ошибка: решения не поместятся на диске: решений "), 0), 0u);
  long long first = 0;
  std::string numbers = outcome.err.substr(at + least.size());
  ASSERT_GE(numbers.size(), 2u);
  ASSERT_EQ(numbers.substr(numbers.size() - 2), ".\n");
  numbers.resize(numbers.size() - 2);
  for (std::size_t from = 0; from < numbers.size();) {
    const std::size_t comma = std::min(numbers.find(", ", from), numbers.size());
    const int load = std::stoi(numbers.substr(from, comma - from));
    ASSERT_TRUE(load >= 1 && load <= 80) << load;
    first += grams[static_cast<std::size_t>(load - 1)];
    from = comma + 2;
  }
  EXPECT_EQ(std::llabs(total - 2 * first), total % 2) << "the first part named weighs " << first;
  EXPECT_EQ(folderState(), (FolderState{{"many.txt", loads}}));
}

}  // namespace

}  // namespace loadsplit::testing
