#include "loads_checks.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "charset/cp1251.h"
#include "common/common.h"
#include "input/fixed_masses.h"
#include "input/loads_file.h"
#include "listing/listing_files.h"
#include "platform/system_file_system.h"
#include "report/run_output.h"
#include "report/run_report.h"
#include "search/enumeration.h"
#include "search/partition_search.h"

namespace loadsplit {

namespace {

#define CHECK(condition)                                                                  \
  do {                                                                                    \
    if (!(condition)) {                                                                   \
      std::fprintf(stderr, "check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
      std::abort();                                                                       \
    }                                                                                     \
  } while (0)

// The reference enumeration doubles its work with every load; a dozen keep each input quick.
constexpr int kMaxSearchedLoads = 12;

constexpr char kLoadsPath[] = "fuzz.txt";

// The system's own file system: the checks run over the real files.
SystemFileSystem files;
constexpr char kResultPath[] = "fuzzallold.txt";

std::string readBytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool isSpace(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// What the count token should give, worked out apart from the reader: the
// text ends at a byte 0x1A and does not hold a byte-order mark that opens the
// file; the count is the first white-space-delimited token
// when it is an optionally signed run of digits within 32 bits.
struct ExpectedCount {
  bool empty = false;
  bool valid = false;
  std::int64_t value = 0;
};

ExpectedCount expectedCount(std::string_view bytes) {
  ExpectedCount expected;
  std::size_t end = bytes.find('\x1A');
  if (end != std::string_view::npos) bytes = bytes.substr(0, end);
  // A byte-order mark that opens the file is no part of the text.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  std::size_t at = 0;
  while (at < bytes.size() && isSpace(static_cast<unsigned char>(bytes[at]))) ++at;
  if (at == bytes.size()) {
    expected.empty = true;
    return expected;
  }
  std::size_t stop = at;
  while (stop < bytes.size() && !isSpace(static_cast<unsigned char>(bytes[stop]))) ++stop;
  std::string_view token = bytes.substr(at, stop - at);
  bool negative = false;
  if (token[0] == '+' || token[0] == '-') {
    negative = token[0] == '-';
    token.remove_prefix(1);
  }
  if (token.empty()) return expected;
  std::int64_t magnitude = 0;
  for (char c : token) {
    if (c < '0' || c > '9') return expected;
    magnitude = magnitude * 10 + (c - '0');
    if (magnitude > std::int64_t{INT32_MAX} + 1) return expected;
  }
  std::int64_t value = negative ? -magnitude : magnitude;
  if (value > INT32_MAX || value < INT32_MIN) return expected;
  expected.valid = true;
  expected.value = value;
  return expected;
}

void checkRead(std::string_view bytes, const LoadsReadResult& read, const LoadTable& table) {
  CHECK(read.problem != LoadsProblem::kMissing);
  CHECK(read.problem != LoadsProblem::kUnreadable);
  const ExpectedCount count = expectedCount(bytes);
  CHECK(count.empty == (read.problem == LoadsProblem::kEmpty));
  if (count.empty) return;
  CHECK(count.valid == (read.problem != LoadsProblem::kBadCount));
  if (!count.valid) return;
  CHECK(read.declared == count.value);
  CHECK((count.value < 0) == (read.problem == LoadsProblem::kNegativeCount));
  CHECK((count.value > kMaxLoads) == (read.problem == LoadsProblem::kCountTooLarge));
  if (count.value < 0 || count.value > kMaxLoads) return;

  CHECK(table.m[0] == 0.0);
  CHECK(read.n >= 0 && read.n <= read.declared);
  CHECK(table.n == read.n);
  CHECK((read.n == 0) == (read.problem == LoadsProblem::kNoUsableLoad));
  if (read.stoppedAt == 0) {
    CHECK(read.n == read.declared);
  } else {
    CHECK(read.stoppedAt == read.n + 1 && read.stoppedAt <= read.declared);
  }
  for (int i = 1; i <= read.n; ++i) CHECK(table.m[i] != 0.0 && std::isfinite(table.m[i]));
  // The first mass written with a decimal comma, quoted whole, is the mass
  // the same text with a point gives.
  CHECK(read.decimalCommaAt >= 0 && read.decimalCommaAt <= read.n);
  CHECK(read.cutDecimalsAt >= 0 && read.cutDecimalsAt <= read.n);
  if (read.decimalCommaAt > 0 && read.decimalCommaText.size() < 24) {
    std::string pointed = read.decimalCommaText;
    const std::size_t comma = pointed.find(',');
    CHECK(comma != std::string::npos && pointed.find(',', comma + 1) == std::string::npos);
    CHECK(comma > 0 && comma + 1 < pointed.size());
    pointed[comma] = '.';
    CHECK(std::strtod(pointed.c_str(), nullptr) == table.m[read.decimalCommaAt]);
  }
}

void checkConversion(const LoadsReadResult& read, const LoadTable& table, const Status& converted,
                     const std::vector<FixedMass>& w) {
  // Every mass below this fits in a FixedMass; only one at or above it may be refused.
  constexpr double kFits = 214748.364;
  if (!converted.ok()) {
    CHECK(!converted.parts().empty());
    const std::string& load = converted.parts().back().bytes;
    int i = std::atoi(load.c_str());
    CHECK(i >= 1 && i <= table.n && std::to_string(i) == load);
    CHECK(std::fabs(table.m[i]) >= kFits);
    return;
  }
  CHECK(w.size() == static_cast<std::size_t>(table.n) + 1);
  CHECK(w[0] == 0);
  for (int i = 1; i <= table.n; ++i) {
    const double m = table.m[i];
    CHECK(w[i] % 10 == 0);
    // Cut toward zero to whole grams: never more than the mass, and less by under a gram.
    const double units = m * 10000.0;
    const double slack = 1e-9 * std::fabs(units);
    CHECK(m > 0 ? w[i] >= 0 && w[i] <= units + slack && w[i] > units - 10 - slack
                : w[i] <= 0 && w[i] >= units - slack && w[i] < units + 10 + slack);
    // Up to the first mass the warning names, nothing was cut.
    if (read.cutDecimalsAt == 0 || i < read.cutDecimalsAt) CHECK(std::fabs(w[i] - units) <= slack);
  }
}

// The reference enumeration's scratch text for w[1..n], and its counts.
struct Reference {
  SearchCounts counts;
  std::string scratch;
};

Reference enumerate(const std::vector<FixedMass>& w, int n) {
  constexpr char kPath[] = "reference";
  Reference reference;
  FileWriter scratch(files);
  CHECK(scratch.open(kPath, WriteMode::kCreate));
  {
    ListingSink sink(listingTo(scratch));
    reference.counts = Enumeration(w.data(), n).write(sink, noProgress());
  }
  CHECK(scratch.close());
  reference.scratch = readBytes(kPath);
  std::remove(kPath);
  return reference;
}

// The program's own search, report and output must give the reference's
// blocks, then the report with the reference's counts.
void checkSearchAndResult(const std::vector<FixedMass>& w, int n) {
  const Reference reference = enumerate(w, n);
  CHECK(reference.counts.viewed == (std::uint64_t{1} << n));

  RunOutput output(files);
  CHECK(output.open(kResultPath).ok());
  SearchPlan plan =
      planSearch(w.data(), n, SearchMethod::kQuickest, ~std::uint64_t{0}, noProgress());
  const ListingSize size = plan.search->listingSize();
  CHECK(size.known && size.complete && size.solutions == reference.counts.solutions);
  SearchOutcome searched;
  searched = searchPartitions(plan, output.listing(), noProgress());
  CHECK(writeReport(output, w.data(), n, viewedText(searched.counts.viewed, n), powerOfTwoText(n),
                    searched.counts.solutions, searched.seconds)
            .ok());
  CHECK(output.place(noProgress()).ok());
  CHECK(!std::filesystem::exists(kScratchFileName));
  // Nor is the temporary result left beside the result.
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    CHECK(entry.path().filename().string().rfind(".loadsplit-", 0) != 0);
  }
  const std::string result = readBytes(kResultPath);
  std::remove(kResultPath);
  // The size counted before writing is the size written, byte for byte; the
  // recoding keeps every byte the program's own texts hold.
  CHECK(result.size() == size.bytes + reportBytes(w.data(), n,
                                                  viewedText(searched.counts.viewed, n),
                                                  powerOfTwoText(n), searched.counts.solutions));

  std::string blocks;
  appendMapped(blocks, reference.scratch, cp1251::kFromCp866.data());
  CHECK(result.compare(0, blocks.size(), blocks) == 0);
  // "Имеется" in CP1251: the report follows the blocks at once.
  CHECK(result.compare(blocks.size(), 7, "\xC8\xEC\xE5\xE5\xF2\xF1\xFF") == 0);
  CHECK(result.size() >= 2 && result.compare(result.size() - 2, 2, "\r\n") == 0);
  // "Найдено F решений." and "Просмотрено  V  сочетаний  из   T" in CP1251.
  const std::string found = "\xCD\xE0\xE9\xE4\xE5\xED\xEE " +
                            std::to_string(reference.counts.solutions) +
                            " \xF0\xE5\xF8\xE5\xED\xE8\xE9.\r\n";
  CHECK(result.find(found, blocks.size()) != std::string::npos);
  const std::string subsets = std::to_string(std::uint64_t{1} << n);
  const std::string viewed = "\xCF\xF0\xEE\xF1\xEC\xEE\xF2\xF0\xE5\xED\xEE  " + subsets +
                             "  \xF1\xEE\xF7\xE5\xF2\xE0\xED\xE8\xE9  \xE8\xE7   " + subsets +
                             "\r\n";
  CHECK(result.find(viewed, blocks.size()) != std::string::npos);
}

}  // namespace

void checkLoadsFileContent(std::string_view bytes) {
  {
    std::FILE* file = std::fopen(kLoadsPath, "wb");
    CHECK(file != nullptr);
    CHECK(std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size());
    CHECK(std::fclose(file) == 0);
  }

  LoadTable table;
  const LoadsReadResult read = readLoads(files, kLoadsPath, table);
  checkRead(bytes, read, table);
  // Reading never changes the loads file.
  CHECK(readBytes(kLoadsPath) == bytes);
  if (read.problem != LoadsProblem::kNone) return;

  std::vector<FixedMass> w;
  const Status converted = toFixedMasses(table, w);
  checkConversion(read, table, converted, w);
  if (converted.ok() && table.n <= kMaxSearchedLoads) checkSearchAndResult(w, table.n);
}

}  // namespace loadsplit
