#include "load_families.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "common/common.h"
#include "common/format.h"
#include "input/loads_file.h"

namespace loadsplit::bench {

std::string generatedLoads(int count, std::uint32_t seed) {
  RandomState random{seed};
  std::string text;
  appendDecimal(text, count);
  text += '\n';
  for (int i = 0; i < count; ++i) {
    appendFixed(text, nextRandom(random) * 899.0 / 32767.0 + 1.0, 1, 3);
    text += '\n';
  }
  return text;
}

namespace {

// A whole number of grams from `low` to `high`, each as likely; drawn from the
// generator's 32-bit words alone, so every library gives the same loads.
std::int64_t drawGrams(std::mt19937& random, std::int64_t low, std::int64_t high) {
  const std::uint64_t span = static_cast<std::uint64_t>(high - low) + 1;
  const std::uint64_t words = std::uint64_t{1} << 32;
  const std::uint64_t limit = words - words % span;  // below it every value is equally often
  for (;;) {
    const std::uint64_t word = random();
    if (word < limit) return low + static_cast<std::int64_t>(word % span);
  }
}

std::vector<std::int64_t> drawDistinctGrams(std::mt19937& random, int count, std::int64_t low,
                                            std::int64_t high) {
  std::vector<std::int64_t> grams;
  std::set<std::int64_t> seen;
  while (static_cast<int>(grams.size()) < count) {
    const std::int64_t value = drawGrams(random, low, high);
    if (seen.insert(value).second) grams.push_back(value);
  }
  return grams;
}

// The loads file of these masses, in whole grams: the count, then one mass a
// line in kilograms with three decimals.
std::string loadsText(const std::vector<std::int64_t>& grams) {
  std::string text = std::to_string(grams.size()) + "\n";
  for (const std::int64_t mass : grams) {
    const std::uint64_t size = static_cast<std::uint64_t>(mass < 0 ? -mass : mass);
    char line[40];
    std::snprintf(line, sizeof line, "%s%llu.%03llu\n", mass < 0 ? "-" : "",
                  static_cast<unsigned long long>(size / 1000),
                  static_cast<unsigned long long>(size % 1000));
    text += line;
  }
  return text;
}

// `n` light loads of 0.001 to 5.000 kg, of which the loads named in `heavy`
// (1-based) are replaced by the heavy masses given with them: the sums near
// the half cannot be formed, so no early bound proves the least difference.
std::string heavyAmongLight(std::uint32_t seed, int n,
                            std::vector<std::pair<int, std::int64_t>> heavy) {
  std::mt19937 random(seed);
  std::vector<std::int64_t> grams(static_cast<std::size_t>(n));
  for (std::int64_t& mass : grams) mass = drawGrams(random, 1, 5000);
  for (const auto& [load, mass] : heavy) grams[static_cast<std::size_t>(load - 1)] = mass;
  return loadsText(grams);
}

std::string heavy1of60(std::uint32_t seed) { return heavyAmongLight(seed, 60, {{1, 900000}}); }
std::string heavy1of100(std::uint32_t seed) { return heavyAmongLight(seed, 100, {{1, 900000}}); }
// The two heavy loads balance each other to within 1 kg, so every set of light
// loads that makes up the rest of the half (about 94 of their 189 kg) is a
// perfect division: some 10^19 of them, a listing the program refuses.
std::string heavy2of80(std::uint32_t seed) {
  return heavyAmongLight(seed, 80, {{1, 900000}, {40, 899000}});
}
std::string heavy3of100(std::uint32_t seed) {
  return heavyAmongLight(seed, 100, {{1, 900000}, {50, 899000}, {100, 898000}});
}

// 59 distinct masses of 1.000 to 900.000 kg and their sum: the only perfect
// division is the last load against all the others.
std::string uniqueOf60(std::uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<std::int64_t> grams = drawDistinctGrams(random, 59, 1000, 900000);
  std::int64_t sum = 0;
  for (const std::int64_t mass : grams) sum += mass;
  grams.push_back(sum);
  return loadsText(grams);
}

// 900.001 kg and 99 multiples of 3 kg (3, 6 or 9 kg): every sum of the light
// loads is a multiple of 3 kg, so the half is never reached exactly.
std::string divisorOf100(std::uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<std::int64_t> grams = {900001};
  while (grams.size() < 100) grams.push_back(3000 * drawGrams(random, 1, 3));
  return loadsText(grams);
}

// 900 kg and 79 negative loads of -5.000 to -0.001 kg.
std::string negativeOf80(std::uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<std::int64_t> grams = {900000};
  while (grams.size() < 80) grams.push_back(drawGrams(random, -5000, -1));
  return loadsText(grams);
}

// 900 kg, 98 loads of -9.000 to -0.001 kg, and a last negative load that
// brings the total to exactly zero (the others are drawn anew until it lies
// within a mass the program reads).
std::string zeroOf100(std::uint32_t seed) {
  std::mt19937 random(seed);
  for (;;) {
    std::vector<std::int64_t> grams = {900000};
    while (grams.size() < 99) grams.push_back(drawGrams(random, -9000, -1));
    std::int64_t sum = 0;
    for (const std::int64_t mass : grams) sum += mass;
    if (-sum < 0 && -sum >= -214000000) {
      grams.push_back(-sum);
      return loadsText(grams);
    }
  }
}

// 1, 2, ..., 100 kg: more perfect divisions than any disk holds.
std::string consecutiveOf100(std::uint32_t) {
  std::vector<std::int64_t> grams;
  for (std::int64_t kg = 1; kg <= 100; ++kg) grams.push_back(kg * 1000);
  return loadsText(grams);
}

// 100 loads of 7 kg: every half of them is a perfect division.
std::string equalOf100(std::uint32_t) { return loadsText(std::vector<std::int64_t>(100, 7000)); }

// `n` distinct masses of 10000.000 to 200000.000 kg: few divisions come near
// the half, and none is known to be best until the halves have been walked.
std::string distinctLarge(std::uint32_t seed, int n) {
  std::mt19937 random(seed);
  return loadsText(drawDistinctGrams(random, n, 10000000, 200000000));
}
std::string distinctOf46(std::uint32_t seed) { return distinctLarge(seed, 46); }
std::string distinctOf50(std::uint32_t seed) { return distinctLarge(seed, 50); }
std::string distinctOf51(std::uint32_t seed) { return distinctLarge(seed, 51); }
std::string distinctOf52(std::uint32_t seed) { return distinctLarge(seed, 52); }

// `n` distinct masses of 10 to 214 t in whole grams: optimal divisions by
// the hundred million from 56 loads on, far past any disk from 64.
std::string heavyDistinct(std::uint32_t seed, int n) {
  std::mt19937 random(seed);
  return loadsText(drawDistinctGrams(random, n, 10000000, 214000000));
}
std::string wideOf56(std::uint32_t seed) { return heavyDistinct(seed, 56); }
std::string wideOf60(std::uint32_t seed) { return heavyDistinct(seed, 60); }
std::string wideOf64(std::uint32_t seed) { return heavyDistinct(seed, 64); }
std::string wideOf80(std::uint32_t seed) { return heavyDistinct(seed, 80); }
std::string wideOf100(std::uint32_t seed) { return heavyDistinct(seed, 100); }

// The loads in an order drawn from `random`, by the generator's words alone,
// as std::shuffle is not the same in every library.
void shuffleLoads(std::mt19937& random, std::vector<std::int64_t>& grams) {
  for (std::size_t i = grams.size(); i > 1; --i) {
    const auto j = static_cast<std::size_t>(drawGrams(random, 0, static_cast<std::int64_t>(i - 1)));
    std::swap(grams[i - 1], grams[j]);
  }
}

// Masses on two scales: n/2 of 800 to 900 kg, then n/2 of 0.001 to 1 kg,
// heavy first or in a drawn order. Heavy first, no subset of the first
// loads alone comes near the half.
std::string twoScales(std::uint32_t seed, int n, bool shuffled) {
  std::mt19937 random(seed);
  std::vector<std::int64_t> grams;
  for (int i = 0; i < n / 2; ++i) grams.push_back(drawGrams(random, 800000, 900000));
  for (int i = n / 2; i < n; ++i) grams.push_back(drawGrams(random, 1, 1000));
  if (shuffled) shuffleLoads(random, grams);
  return loadsText(grams);
}

// Five heavy keys (20,800, 15,600, 13,000, 10,400 and 7,800 kg, multiples of
// 2,600 kg), then n - 5 loads of 10 to 70 kg; or all in a drawn order.
std::string keysAmongLight(std::uint32_t seed, int n, bool shuffled) {
  std::mt19937 random(seed);
  std::vector<std::int64_t> grams = {20800000, 15600000, 13000000, 10400000, 7800000};
  while (static_cast<int>(grams.size()) < n) grams.push_back(drawGrams(random, 10000, 70000));
  if (shuffled) shuffleLoads(random, grams);
  return loadsText(grams);
}

// One load of the largest mass (214,748.364 kg) last, after 25 loads of 1
// to 25 g and n - 26 wide ones drawn to weigh 0.5 kg more than it together
// (1 kg at 60 loads, whose listing would otherwise pass a gigabyte); or,
// with `lighter`, 30 t less, so that it outweighs them all. Or all in a
// drawn order.
std::string oneHeavyLoad(std::uint32_t seed, int n, bool lighter, bool shuffled) {
  constexpr std::int64_t kHeaviest = 214748364;
  std::mt19937 random(seed);
  std::vector<std::int64_t> grams;
  for (int g = 1; g <= 25; ++g) grams.push_back(g);
  const int wide = n - 26;
  const std::int64_t over = n <= 60 ? 1000 : 500;
  const std::int64_t wanted = kHeaviest + (lighter ? -30000000 : over) - 325;
  std::int64_t drawn = 0;
  for (int i = 0; i < wide; ++i) {
    grams.push_back(drawGrams(random, 1, 2 * wanted / wide));
    drawn += grams.back();
  }
  // The wide loads shifted together, the last taking what is left over.
  const std::int64_t shift = (wanted - drawn) / wide;
  for (int i = 25; i < 25 + wide; ++i) grams[i] = std::max<std::int64_t>(1, grams[i] + shift);
  std::int64_t sum = 0;
  for (int i = 25; i < 25 + wide; ++i) sum += grams[i];
  grams.back() += wanted - sum;
  grams.push_back(kHeaviest);
  if (shuffled) shuffleLoads(random, grams);
  return loadsText(grams);
}

std::string oneHeavyOf60(std::uint32_t seed) { return oneHeavyLoad(seed, 60, false, false); }
std::string oneHeavyOf80(std::uint32_t seed) { return oneHeavyLoad(seed, 80, false, false); }
std::string oneHeavyOf100(std::uint32_t seed) { return oneHeavyLoad(seed, 100, false, false); }
std::string shuffledOneHeavyOf60(std::uint32_t seed) { return oneHeavyLoad(seed, 60, false, true); }
std::string shuffledOneHeavyOf80(std::uint32_t seed) { return oneHeavyLoad(seed, 80, false, true); }
std::string shuffledOneHeavyOf100(std::uint32_t seed) {
  return oneHeavyLoad(seed, 100, false, true);
}
std::string outweighingOf64(std::uint32_t seed) { return oneHeavyLoad(seed, 64, true, false); }
std::string outweighingOf100(std::uint32_t seed) { return oneHeavyLoad(seed, 100, true, false); }

std::string scalesOf60(std::uint32_t seed) { return twoScales(seed, 60, false); }
std::string scalesOf80(std::uint32_t seed) { return twoScales(seed, 80, false); }
std::string scalesOf100(std::uint32_t seed) { return twoScales(seed, 100, false); }
std::string shuffledScalesOf60(std::uint32_t seed) { return twoScales(seed, 60, true); }
std::string shuffledScalesOf80(std::uint32_t seed) { return twoScales(seed, 80, true); }
std::string shuffledScalesOf100(std::uint32_t seed) { return twoScales(seed, 100, true); }
std::string keysOf60(std::uint32_t seed) { return keysAmongLight(seed, 60, false); }
std::string keysOf80(std::uint32_t seed) { return keysAmongLight(seed, 80, false); }
std::string keysOf100(std::uint32_t seed) { return keysAmongLight(seed, 100, false); }
std::string shuffledKeysOf60(std::uint32_t seed) { return keysAmongLight(seed, 60, true); }
std::string shuffledKeysOf80(std::uint32_t seed) { return keysAmongLight(seed, 80, true); }
std::string shuffledKeysOf100(std::uint32_t seed) { return keysAmongLight(seed, 100, true); }

}  // namespace

const Family kFamilies[] = {
    {"heavy1-60", 60, false, heavy1of60},
    {"heavy1-100", 100, false, heavy1of100},
    {"heavy2-80", 80, true, heavy2of80},
    {"heavy3-100", 100, false, heavy3of100},
    {"unique-60", 60, false, uniqueOf60},
    {"divisor-100", 100, false, divisorOf100},
    {"negative-80", 80, false, negativeOf80},
    {"zero-100", 100, false, zeroOf100},
    {"consecutive-100", 100, true, consecutiveOf100},
    {"equal-100", 100, true, equalOf100},
    {"distinct-46", 46, false, distinctOf46},
    {"distinct-50", 50, false, distinctOf50},
    {"distinct-51", 51, false, distinctOf51},
    {"distinct-52", 52, false, distinctOf52},
    // Refused on any disk below the sizes the performance notes give them.
    {"wide-56", 56, true, wideOf56},
    {"wide-60", 60, true, wideOf60},
    {"wide-64", 64, true, wideOf64},
    {"wide-80", 80, true, wideOf80},
    {"wide-100", 100, true, wideOf100},
    // Two scales and heavy keys, each heavy first and shuffled: listings of
    // 10^11 blocks and more, refused on any disk.
    {"scales-60", 60, true, scalesOf60},
    {"scales-80", 80, true, scalesOf80},
    {"scales-100", 100, true, scalesOf100},
    {"scales-60-shuffled", 60, true, shuffledScalesOf60},
    {"scales-80-shuffled", 80, true, shuffledScalesOf80},
    {"scales-100-shuffled", 100, true, shuffledScalesOf100},
    {"keys-60", 60, true, keysOf60},
    {"keys-80", 80, true, keysOf80},
    {"keys-100", 100, true, keysOf100},
    {"keys-60-shuffled", 60, true, shuffledKeysOf60},
    {"keys-80-shuffled", 80, true, shuffledKeysOf80},
    {"keys-100-shuffled", 100, true, shuffledKeysOf100},
    // One load as heavy as the others together, last and shuffled, and one
    // that outweighs them: listings of a few hundred thousand blocks, or two.
    {"one-heavy-60", 60, false, oneHeavyOf60},
    {"one-heavy-80", 80, false, oneHeavyOf80},
    {"one-heavy-100", 100, false, oneHeavyOf100},
    {"one-heavy-60-shuffled", 60, false, shuffledOneHeavyOf60},
    {"one-heavy-80-shuffled", 80, false, shuffledOneHeavyOf80},
    {"one-heavy-100-shuffled", 100, false, shuffledOneHeavyOf100},
    {"outweighing-64", 64, false, outweighingOf64},
    {"outweighing-100", 100, false, outweighingOf100},
};

const std::size_t kFamilyCount = sizeof(kFamilies) / sizeof(kFamilies[0]);

const Family* familyNamed(const std::string& name) {
  for (const Family& family : std::span(kFamilies, kFamilyCount)) {
    if (name == family.name) return &family;
  }
  std::fprintf(stderr, "unknown family %s; the families are:", name.c_str());
  for (const Family& family : std::span(kFamilies, kFamilyCount)) {
    std::fprintf(stderr, " %s", family.name);
  }
  std::fprintf(stderr, "\n");
  return nullptr;
}

}  // namespace loadsplit::bench
