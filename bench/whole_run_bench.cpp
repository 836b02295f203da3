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
// in 1 MiB pieces, as the scratch file and the result file need.
//
//   whole_run_bench [--loads 20,25,30,35,40,42,44] [--reference-up-to 30]
//                   [--repeats 3] [--seed 1] [--folder /tmp]

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "common/common.h"
#include "input/loads_file.h"
#include "run_program.h"

namespace {

struct Timing {
  double seconds = 0;
  long peakKilobytes = 0;
  bool ok = false;
};

// A whole run of the largest size takes minutes; one that takes this long hangs.
constexpr int kRunBoundMs = 60 * 60 * 1000;

// One whole run of `program` in `folder` reading the base name "bench".
Timing runOnce(const std::string& program, const std::string& folder) {
  RunOptions options;
  options.program = program;
  options.timeBoundMs = kRunBoundMs;
  const RunOutcome outcome = runProgram(folder, "bench\n", options);
  Timing timing;
  timing.seconds = outcome.seconds;
  timing.peakKilobytes = outcome.peakKilobytes;
  timing.ok = outcome.status == 0 && !outcome.timedOut;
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
Timing timeRuns(const std::string& program, const std::string& folder, int repeats) {
  std::vector<double> seconds;
  Timing all;
  all.ok = true;
  for (int i = 0; i < repeats; ++i) {
    Timing one = runOnce(program, folder);
    all.ok = all.ok && one.ok;
    all.peakKilobytes = std::max(all.peakKilobytes, one.peakKilobytes);
    seconds.push_back(one.seconds);
  }
  std::sort(seconds.begin(), seconds.end());
  all.seconds = seconds[seconds.size() / 2];
  return all;
}

// Writes `bytes` bytes into each of two files, in 1 MiB pieces, and removes
// them again: what the scratch file and the result cost at the least.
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

void writeLoads(const std::string& path, int count, std::uint32_t seed) {
  RandomState random{seed};
  std::string text;
  appendDecimal(text, count);
  text += '\n';
  for (int i = 0; i < count; ++i) {
    appendFixed(text, nextRandom(random) * 899.0 / 32767.0 + 1.0, 1, 3);
    text += '\n';
  }
  std::ofstream(path, std::ios::binary) << text;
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

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> loads = {20, 25, 30, 35, 40, 42, 44};
  int referenceUpTo = 30, repeats = 3;
  std::uint32_t seed = 1;
  std::string base = std::filesystem::temp_directory_path().string();
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string option = argv[i];
    if (option == "--loads") {
      loads = parseList(argv[i + 1]);
    } else if (option == "--reference-up-to") {
      referenceUpTo = std::atoi(argv[i + 1]);
    } else if (option == "--repeats") {
      repeats = std::max(1, std::atoi(argv[i + 1]));
    } else if (option == "--seed") {
      seed = static_cast<std::uint32_t>(std::strtoul(argv[i + 1], nullptr, 10));
    } else if (option == "--folder") {
      base = argv[i + 1];
    } else {
      std::fprintf(stderr, "unknown option %s\n", argv[i]);
      return 2;
    }
  }
  std::string pattern = base + "/loadsplit-bench-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string folder = pattern;

  // Process start and a tiny run: what no search can save.
  writeLoads(folder + "/bench.txt", 1, seed);
  const Timing startup = timeRuns(FAST_BINARY, folder, 5);
  std::printf("seed %u; %u cores; start-up (1 load): %.4f s\n\n", seed,
              std::thread::hardware_concurrency(), startup.seconds);
  std::printf("%5s %12s %10s %10s %11s %10s %11s %9s %s\n", "loads", "reference s", "fast s",
              "ref/fast", "result MB", "peak MB", "write 2x s", "fast/2x", "");
  bool allOk = startup.ok;
  for (int n : loads) {
    writeLoads(folder + "/bench.txt", n, seed);
    const std::string result = folder + "/benchallold.txt";
    // The runs and the floor in turn, so that both meet the same disk.
    Timing fast;
    fast.ok = true;
    std::vector<double> runSeconds, floorSeconds;
    std::uintmax_t bytes = 0;
    for (int r = 0; r < repeats; ++r) {
      const Timing one = runOnce(FAST_BINARY, folder);
      fast.ok = fast.ok && one.ok;
      fast.peakKilobytes = std::max(fast.peakKilobytes, one.peakKilobytes);
      runSeconds.push_back(one.seconds);
      bytes = std::filesystem::file_size(result);
      if (r + 1 < repeats || n > referenceUpTo) std::remove(result.c_str());
      floorSeconds.push_back(writeFloorSeconds(folder, bytes));
    }
    fast.seconds = median(runSeconds);
    const double floor = median(floorSeconds);
    std::string note = fast.ok ? "" : "fast run failed";
    Timing reference;
    if (n <= referenceUpTo) {
      const std::string fastResult = withoutTime(result);
      reference = timeRuns(REFERENCE_BINARY, folder, n >= 30 ? 1 : repeats);
      if (!reference.ok) note += " reference run failed";
      if (withoutTime(result) != fastResult)
        note += " RESULTS DIFFER";
      else
        note += " results identical";
    }
    std::remove(result.c_str());
    allOk =
        allOk && note.find("fail") == std::string::npos && note.find("DIFFER") == std::string::npos;
    char referenceText[32] = "-", ratioText[32] = "-";
    if (n <= referenceUpTo) {
      std::snprintf(referenceText, sizeof referenceText, "%.3f", reference.seconds);
      std::snprintf(ratioText, sizeof ratioText, "%.0f", reference.seconds / fast.seconds);
    }
    std::printf("%5d %12s %10.3f %10s %11.1f %10.1f %11.3f %9.2f %s\n", n, referenceText,
                fast.seconds, ratioText, static_cast<double>(bytes) / 1e6,
                fast.peakKilobytes / 1024.0, floor, fast.seconds / floor, note.c_str());
    std::fflush(stdout);
  }
  std::filesystem::remove_all(folder);
  return allOk ? 0 : 1;
}
