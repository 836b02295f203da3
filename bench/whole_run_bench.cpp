// Times whole runs of the program, start to exit, as a user starts it: the
// base name on standard input, no terminal (so no key wait and no progress
// line), in a folder of its own. Loads are drawn as the program's generator
// draws them (three decimals, 1 to 900 kg) from a fixed seed.
//
// For each number of loads it reports the median wall time of the program as
// built and, where that is bearable, of loadsplit_reference (the same program
// with the straightforward enumeration), their ratio, the size of the result,
// the peak memory, and the run's time as a multiple of a write floor measured
// in turn with the runs, in the same folder: writing the result's bytes twice
// in 1 MiB pieces, as the scratch file and the result file need, and waiting
// until the second copy is on the disk, as the result is before its rename.
//
// Named families of loads (--families) time the shapes the search finds hard
// or the program refuses: a few heavy loads among light ones, one perfect
// division only, masses whose common divisor keeps the half out of reach,
// negative and zero totals, large distinct masses, and listings that fit no
// disk (heavy2-80, consecutive-100, equal-100). A family marked refused must
// end with status 1, a message and no result; its row gives the time of that
// refusal and no write floor. With --families, the --loads sizes run only
// when --loads is given as well.
//
//   whole_run_bench [--loads 20,25,30,35,40,42,44] [--reference-up-to 30]
//                   [--repeats 3] [--seed 1] [--folder /tmp]
//                   [--families heavy1-60,distinct-46,...] [--bound-seconds 3600]
//                   [--program PATH]
//
// Families: heavy1-60 heavy1-100 heavy2-80 heavy3-100 unique-60 divisor-100
// negative-80 zero-100 consecutive-100 equal-100 distinct-46 distinct-50
// distinct-51 distinct-52 wide-56 wide-60 wide-64 wide-80 wide-100 (the wide
// ones refused on disks below 130 GB, 2 TB, 28 TB and 100 TB: give --folder
// on a file system of the size to try), scales-60 scales-80 scales-100 and
// keys-60 keys-80 keys-100, each also with -shuffled (refused).
// --bound-seconds ends a run that takes longer (as failed), so that a family
// the search cannot finish fails fast. --program times another build of the
// program (a copy of an earlier one, say) in place of the one built here.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <span>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "common/common.h"
#include "input/loads_file.h"
#include "load_families.h"
#include "run_program.h"

using namespace loadsplit;
using namespace loadsplit::testing;
using namespace loadsplit::bench;

namespace {

struct Timing {
  double seconds = 0;
  long peakKilobytes = 0;
  bool ok = false;
  std::string problem;  // why a run is not ok: its status, the bound, what it left
};

// A whole run of the largest size takes minutes; one that takes this long hangs.
constexpr int kRunBoundMs = 60 * 60 * 1000;

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// One whole run of `program` in `folder` reading the base name "bench", with
// no earlier result left for it to be taken for its own. A run that is
// `refused` must end with status 1 and a message, and leave no result (or an
// empty one); any other run must end with status 0.
Timing runOnce(const std::string& program, const std::string& folder, int boundMs,
               bool refused = false) {
  const std::string result = folder + "/benchallold.txt";
  std::remove(result.c_str());
  RunOptions options;
  options.program = program;
  options.timeBoundMs = boundMs;
  const RunOutcome outcome = runProgram(folder, "bench\n", options);
  Timing timing;
  timing.seconds = outcome.seconds;
  timing.peakKilobytes = outcome.peakKilobytes;
  if (outcome.timedOut) {
    timing.problem = "bound of " + std::to_string(boundMs / 1000) + " s reached";
  } else if (outcome.status != (refused ? 1 : 0)) {
    timing.problem = "status " + std::to_string(outcome.status);
    if (!outcome.err.empty()) timing.problem += " (" + firstLine(outcome.err) + ")";
  } else if (refused) {
    std::error_code error;
    const std::uintmax_t left = std::filesystem::file_size(result, error);
    if (!error && left > 0)
      timing.problem = "refused, but left a result of " + std::to_string(left) + " bytes";
    else if (outcome.err.empty())
      timing.problem = "refused without a message";
  }
  timing.ok = timing.problem.empty();
  return timing;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The result without its running-time line, which is all two runs may differ in.
std::string withoutTime(const std::string& path) {
  std::string text = slurp(path);
  if (text.size() < 3) return text;
  std::size_t line = text.rfind("\r\n", text.size() - 3);  // the end of the line before it
  return line == std::string::npos ? text : text.substr(0, line);
}

// Median of the runs' times and the largest peak; not ok if any run failed.
Timing timeRuns(const std::string& program, const std::string& folder, int repeats, int boundMs,
                bool refused) {
  std::vector<double> seconds;
  Timing all;
  all.ok = true;
  for (int i = 0; i < repeats; ++i) {
    Timing one = runOnce(program, folder, boundMs, refused);
    if (all.ok && !one.ok) all.problem = one.problem;
    all.ok = all.ok && one.ok;
    all.peakKilobytes = std::max(all.peakKilobytes, one.peakKilobytes);
    seconds.push_back(one.seconds);
  }
  std::sort(seconds.begin(), seconds.end());
  all.seconds = seconds[seconds.size() / 2];
  return all;
}

// Writes `bytes` bytes into each of two files, in 1 MiB pieces, waits until
// the second is on the disk, and removes them again: what the scratch file
// and the result, synced before it is named, cost at the least.
double writeFloorSeconds(const std::string& folder, std::uintmax_t bytes) {
  std::vector<char> block(1 << 20, 'x');
  const std::string paths[2] = {folder + "/floor-a", folder + "/floor-b"};
  auto start = std::chrono::steady_clock::now();
  for (const std::string& path : paths) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return 0;
    for (std::uintmax_t left = bytes; left > 0;) {
      const std::size_t now =
          static_cast<std::size_t>(std::min<std::uintmax_t>(left, block.size()));
      const ssize_t done = write(fd, block.data(), now);
      if (done <= 0) break;
      left -= static_cast<std::uintmax_t>(done);
    }
    if (path == paths[1]) fdatasync(fd);
    close(fd);
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  for (const std::string& path : paths) std::remove(path.c_str());
  return seconds;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

std::vector<std::string> splitList(const char* text) {
  std::vector<std::string> items;
  std::string item;
  for (const char* p = text;; ++p) {
    if (*p == ',' || *p == '\0') {
      if (!item.empty()) items.push_back(item);
      item.clear();
      if (*p == '\0') break;
    } else {
      item += *p;
    }
  }
  return items;
}

std::vector<int> parseList(const char* text) {
  std::vector<int> values;
  for (const char* p = text; *p;) {
    values.push_back(std::atoi(p));
    p = std::strchr(p, ',');
    if (p == nullptr) break;
    ++p;
  }
  return values;
}

struct Bench {
  std::string folder;
  int referenceUpTo = 30;
  int repeats = 3;
  int boundMs = kRunBoundMs;
  int labelWidth = 5;
  std::string program = FAST_BINARY;  // the program timed as "fast"
};

// Times the loads file already in the folder, `n` loads, and prints its row
// under `label`; false when a run did not end as expected or the results differ.
bool benchRow(const Bench& bench, const std::string& label, int n, bool refused) {
  const std::string& folder = bench.folder;
  const std::string result = folder + "/benchallold.txt";
  // The runs and the floor in turn, so that both meet the same disk.
  Timing fast;
  fast.ok = true;
  std::vector<double> runSeconds, floorSeconds;
  std::uintmax_t bytes = 0;
  for (int r = 0; r < bench.repeats; ++r) {
    const Timing one = runOnce(bench.program, folder, bench.boundMs, refused);
    if (fast.ok && !one.ok) fast.problem = one.problem;
    fast.ok = fast.ok && one.ok;
    fast.peakKilobytes = std::max(fast.peakKilobytes, one.peakKilobytes);
    runSeconds.push_back(one.seconds);
    if (refused) continue;
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(result, error);
    if (error) continue;  // a failed run: no result, so no floor to measure
    bytes = size;
    if (r + 1 < bench.repeats || n > bench.referenceUpTo) std::remove(result.c_str());
    floorSeconds.push_back(writeFloorSeconds(folder, bytes));
  }
  fast.seconds = median(runSeconds);
  const double floor = median(floorSeconds);
  bool ok = fast.ok;
  std::string note = fast.ok ? "" : "fast run failed: " + fast.problem;
  if (fast.ok && refused) note = "refused as expected";
  Timing reference;
  if (n <= bench.referenceUpTo) {
    const std::string fastResult = withoutTime(result);
    reference =
        timeRuns(REFERENCE_BINARY, folder, n >= 30 ? 1 : bench.repeats, bench.boundMs, refused);
    if (!reference.ok) {
      note += " reference run failed: " + reference.problem;
      ok = false;
    }
    if (refused) {
      if (reference.ok) note += ", the reference too";
    } else if (withoutTime(result) != fastResult) {
      note += " RESULTS DIFFER";
      ok = false;
    } else {
      note += " results identical";
    }
  }
  std::remove(result.c_str());
  char referenceText[32] = "-", ratioText[32] = "-", bytesText[32] = "-", floorText[32] = "-",
       floorRatioText[32] = "-";
  if (n <= bench.referenceUpTo) {
    std::snprintf(referenceText, sizeof referenceText, "%.3f", reference.seconds);
    std::snprintf(ratioText, sizeof ratioText, "%.0f", reference.seconds / fast.seconds);
  }
  if (!floorSeconds.empty()) {
    std::snprintf(bytesText, sizeof bytesText, "%.1f", static_cast<double>(bytes) / 1e6);
    std::snprintf(floorText, sizeof floorText, "%.3f", floor);
    std::snprintf(floorRatioText, sizeof floorRatioText, "%.2f", fast.seconds / floor);
  }
  std::printf("%*s %12s %10.3f %10s %11s %10.1f %11s %9s %s\n", bench.labelWidth, label.c_str(),
              referenceText, fast.seconds, ratioText, bytesText, fast.peakKilobytes / 1024.0,
              floorText, floorRatioText, note.c_str());
  std::fflush(stdout);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> loads = {20, 25, 30, 35, 40, 42, 44};
  std::vector<const Family*> families;
  bool loadsGiven = false, familiesGiven = false;
  Bench bench;
  std::uint32_t seed = 1;
  std::string base = std::filesystem::temp_directory_path().string();
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string option = argv[i];
    if (option == "--loads") {
      loads = parseList(argv[i + 1]);
      loadsGiven = true;
    } else if (option == "--families") {
      familiesGiven = true;
      for (const std::string& name : splitList(argv[i + 1])) {
        const Family* found = familyNamed(name);
        if (found == nullptr) return 2;
        families.push_back(found);
      }
    } else if (option == "--bound-seconds") {
      const long seconds = std::atol(argv[i + 1]);
      if (seconds < 1) {
        std::fprintf(stderr, "--bound-seconds takes a whole number of seconds, at least 1\n");
        return 2;
      }
      bench.boundMs = static_cast<int>(std::min<long>(seconds, INT_MAX / 1000) * 1000);
    } else if (option == "--reference-up-to") {
      bench.referenceUpTo = std::atoi(argv[i + 1]);
    } else if (option == "--repeats") {
      bench.repeats = std::max(1, std::atoi(argv[i + 1]));
    } else if (option == "--seed") {
      seed = static_cast<std::uint32_t>(std::strtoul(argv[i + 1], nullptr, 10));
    } else if (option == "--program") {
      bench.program = argv[i + 1];
    } else if (option == "--folder") {
      base = argv[i + 1];
    } else {
      std::fprintf(stderr, "unknown option %s\n", argv[i]);
      return 2;
    }
  }
  if (familiesGiven && !loadsGiven) loads.clear();
  for (const Family* family : families)
    bench.labelWidth = std::max(bench.labelWidth, static_cast<int>(std::strlen(family->name)));
  std::string pattern = base + "/loadsplit-bench-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  bench.folder = pattern;
  const std::string loadsPath = bench.folder + "/bench.txt";

  // Process start and a tiny run: what no search can save.
  std::ofstream(loadsPath, std::ios::binary) << generatedLoads(1, seed);
  const Timing startup = timeRuns(bench.program, bench.folder, 5, bench.boundMs, false);
  std::printf("seed %u; %u cores; start-up (1 load): %.4f s\n\n", seed,
              std::thread::hardware_concurrency(), startup.seconds);
  std::printf("%*s %12s %10s %10s %11s %10s %11s %9s %s\n", bench.labelWidth, "loads",
              "reference s", "fast s", "ref/fast", "result MB", "peak MB", "write 2x s", "fast/2x",
              "");
  bool allOk = startup.ok;
  for (int n : loads) {
    std::ofstream(loadsPath, std::ios::binary) << generatedLoads(n, seed);
    allOk = benchRow(bench, std::to_string(n), n, false) && allOk;
  }
  for (const Family* family : families) {
    std::ofstream(loadsPath, std::ios::binary) << family->text(seed);
    allOk = benchRow(bench, family->name, family->loads, family->refused) && allOk;
  }
  std::filesystem::remove_all(bench.folder);
  return allOk ? 0 : 1;
}
