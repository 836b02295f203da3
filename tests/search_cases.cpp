#include "search_cases.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <sstream>

#include "platform/file_writer.h"
#include "search/enumeration.h"
#include "temp_dir.h"

namespace loadsplit {

using namespace testing;  // the test folders and files

std::vector<EdgeLoads> edgeCaseLoads() {
  const FixedMass kHuge = std::numeric_limits<FixedMass>::max();
  const FixedMass kLeast = std::numeric_limits<FixedMass>::min();
  const struct {
    const char* name;
    std::vector<FixedMass> loads;  // w[1..n]
  } cases[] = {
      {"no loads", {}},
      {"single load", {50000}},
      {"single zero load", {0}},
      {"single negative load", {-50000}},
      {"equal halves", {10000, 20000, 30000, 40000}},
      {"no equal division", {10000, 20000, 40000}},
      {"two zero loads", {0, 0}},
      {"all zero", std::vector<FixedMass>(10, 0)},
      {"negative total", {-10000, -20000}},
      {"mixed signs where the full set ties", {-10000, 10000, 10000}},
      {"a negative load the first subset ties with", {-100, 300}},
      {"zero total with a zero load", {0, 30000, -10000, -20000}},
      {"thirteen equal loads", std::vector<FixedMass>(13, 10000)},
      {"one heavy load", {9000000, 10, 20, 30, 40, 50}},
      {"one heavy load last", {10, 20, 30, 40, 50, 9000000}},
      {"heavy negative beside light positive ones", {-9000000, 10, 20, 30, 40, 50}},
      {"totals beyond 32 bits", {kHuge, kHuge, kHuge, kHuge, kHuge - 1, 1, 2}},
      {"the most negative masses", {kLeast, kLeast, kLeast, 10}},
      {"extremes that cancel", {kHuge, kLeast, 1, 0, 2}},
      // Where the difference of two masses leaves 32 bits.
      {"the largest three-decimal mass and a negative one", {2147483640, -21470000}},
      {"largest masses of both signs in turn", {-2147483640, 2147483640, -2147483640, 2147483640}},
      {"largest masses and small ones of both signs",
       {2147483640, 2147483640, 2147483640, -2147483640, 10, -10}},
      {"far-apart masses", {2000000000, 1000000000, 30, 20, 10, 999999990, 7}},
  };
  std::vector<EdgeLoads> all;
  for (const auto& c : cases) {
    EdgeLoads edge{c.name, std::vector<FixedMass>(1, 0)};
    edge.w.insert(edge.w.end(), c.loads.begin(), c.loads.end());
    all.push_back(edge);
  }
  return all;
}

std::vector<FixedMass> makeLoads(LoadsKind kind, int n, std::mt19937& random) {
  auto uniform = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  std::vector<FixedMass> w(static_cast<std::size_t>(n) + 1, 0);
  for (int i = 1; i <= n; ++i) {
    switch (kind) {
      case LoadsKind::kThreeDecimals:
        w[i] = uniform(1000, 900000) * 10;
        break;
      case LoadsKind::kFewValues:
        w[i] = uniform(1, 4) * 10000;
        break;
      case LoadsKind::kWithZeros:
        w[i] = uniform(0, 2) == 0 ? 0 : uniform(1, 30) * 1000;
        break;
      case LoadsKind::kMixedSigns:
      case LoadsKind::kZeroTotal:
        w[i] = uniform(-20, 20) * 1000;
        break;
      case LoadsKind::kNegativeTotal:
        w[i] = uniform(-30, 10) * 1000;
        break;
      case LoadsKind::kOddUnits:
        w[i] = uniform(-3, 40);
        break;
      case LoadsKind::kHeavyFirst:
        w[i] = 2 * i <= n ? uniform(800000, 900000) * 10 : uniform(1, 1000) * 10;
        break;
      case LoadsKind::kKeysFirst:
        w[i] = i <= 3 ? uniform(3, 8) * 2300000 * 10 : uniform(10000, 70000) * 10;
        break;
      case LoadsKind::kOneHeavyLast:
        w[i] = 2 * i <= n ? uniform(1, 25) * 10 : uniform(1, 300000) * 10;
        break;
    }
  }
  if (kind == LoadsKind::kOneHeavyLast && n > 0) {
    std::int64_t rest = 0;
    for (int i = 1; i < n; ++i) rest += w[i];
    w[n] = static_cast<FixedMass>(rest + uniform(-100, 100) * 10);
  }
  if (kind == LoadsKind::kZeroTotal && n > 0) {
    std::int64_t rest = 0;
    for (int i = 1; i < n; ++i) rest += w[i];
    w[n] = static_cast<FixedMass>(-rest);
  }
  if (kind == LoadsKind::kNegativeTotal && n > 0) {
    std::int64_t total = 0;
    for (int i = 1; i <= n; ++i) total += w[i];
    if (total >= 0) w[n] -= static_cast<FixedMass>(total + 1000);
  }
  return w;
}

void expectOptimalExample(const std::vector<FixedMass>& w, const ListingSize& size) {
  if (size.solutions == 0) return;
  ASSERT_FALSE(size.example.empty()) << "a listing with blocks gives one of them";
  const int n = static_cast<int>(w.size()) - 1;
  std::int64_t total = 0, sum = 0;
  for (int i = 1; i <= n; ++i) total += w[static_cast<std::size_t>(i)];
  int before = 0;
  for (int load : size.example) {
    ASSERT_TRUE(load > before && load <= n) << "load " << load << " after " << before;
    sum += w[static_cast<std::size_t>(load)];
    before = load;
  }
  EXPECT_EQ(std::llabs(sum - total / 2), size.least);
}

std::string describeLoads(const std::vector<FixedMass>& w) {
  std::ostringstream text;
  text << "loads:";
  for (std::size_t i = 1; i < w.size(); ++i) text << ' ' << w[i];
  return text.str();
}

EnumeratedListing enumerateListing(const std::vector<FixedMass>& w) {
  EnumeratedListing listing;
  SystemFileSystem files;
  FileWriter scratch(files);
  EXPECT_TRUE(scratch.open("enumerated", WriteMode::kCreate));
  {
    ListingSink sink(listingTo(scratch));
    listing.counts =
        Enumeration(w.data(), static_cast<int>(w.size()) - 1).write(sink, noProgress());
  }
  EXPECT_TRUE(scratch.close());
  listing.scratch = readFile("enumerated");
  return listing;
}

std::string whereTheyDiffer(const std::string& expected, const std::string& actual) {
  std::size_t at = 0;
  while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
  std::size_t from = at < 80 ? 0 : at - 80;
  std::ostringstream text;
  text << "sizes " << expected.size() << " and " << actual.size() << ", first difference at byte "
       << at << "\nexpected: ..." << expected.substr(from, 160) << "\nactual:   ..."
       << actual.substr(from, 160);
  return text.str();
}

std::vector<FixedMass> rangeLoads(int first, int count, std::mt19937& random, FixedMass least,
                                  FixedMass most) {
  std::uniform_int_distribution<FixedMass> mass(least / 10, most / 10);
  std::vector<FixedMass> w(static_cast<std::size_t>(first + count), 0);
  for (int i = 1; i < first + count; ++i) w[static_cast<std::size_t>(i)] = mass(random) * 10;
  return w;
}

SearchCounts writeListing(FileSystem& files, PartitionSearch& search, std::string& bytes) {
  FileWriter scratch(files);
  EXPECT_TRUE(scratch.open("scratch", WriteMode::kCreate));
  SearchCounts counts;
  {
    ListingSink sink(listingTo(scratch));
    counts = search.write(sink, noProgress());
  }
  EXPECT_TRUE(scratch.close());
  bytes = readFile("scratch");
  return counts;
}

}  // namespace loadsplit
