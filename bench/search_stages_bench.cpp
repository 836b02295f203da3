// Times the meet-in-the-middle search's stages before the writing (listing
// the halves, the least deviation, counting and gathering the listing) for
// distinct heavy masses, without the disk: each run is a process of its own,
// so that its tables take fresh memory, as in a whole run. Built from the same
// source against an earlier library, it times that one side by side. The
// listing of the halves and the walks that count and gather the listing are
// also timed alone, after the search.
//
//   search_stages_bench [--loads 46] [--repeats 15] [--seed 1]

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/load_ranges.h"
#include "common/parallel.h"
#include "search/meet_in_the_middle.h"
#include "search/partner_walks.h"
#include "search/subset_table.h"

namespace loadsplit {
namespace {

// `n` distinct masses of 10 to 200 t in whole grams, in tenths of a gram.
std::vector<FixedMass> distinctHeavy(std::uint32_t seed, int n) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<std::int64_t> grams(10000000, 200000000);
  std::set<std::int64_t> seen;
  std::vector<FixedMass> w(1, 0);
  while (static_cast<int>(w.size()) <= n) {
    const std::int64_t value = grams(random);
    if (seen.insert(value).second) w.push_back(static_cast<FixedMass>(value * 10));
  }
  return w;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One search's stages before the writing, in seconds; `listing` is the part
// spent listing the halves, taken apart in a second search of the same loads.
double timeOnce(int n, std::uint32_t seed, std::uint64_t& solutions, double& listing,
                double& walks) {
  const std::vector<FixedMass> w = distinctHeavy(seed, n);
  const LoadRanges ranges = splitIntoRanges(n);
  const auto start = std::chrono::steady_clock::now();
  TargetSums targets;
  {
    MeetInTheMiddle search(w.data(), n, ranges);
    search.prepare(~std::uint64_t{0}, noProgress());
    solutions = cappedTo64(search.listingSize().solutions);
    targets = search.targets();
  }
  const double whole = secondsSince(start);
  // The halves listed as the search lists them, into fresh memory again
  // where the system gives the freed tables back.
  const auto again = std::chrono::steady_clock::now();
  SubsetTable first, second;
  runInParallel(2, [&](int part) {
    listSubsets(w.data(), part == 0 ? ranges.firstHalf : ranges.secondHalf,
                part == 0 ? first : second);
  });
  listing = secondsSince(again);
  // The walks that count and gather the listing, a group of outer subsets at
  // a time, as the search takes them.
  const auto walking = std::chrono::steady_clock::now();
  GatheredPartners gathered[kMostGroupedOuters];
  OuterSubset outers[kMostGroupedOuters];
  const LoadRange& outer = ranges.outer;
  const std::uint64_t outerSubsets = std::uint64_t{1} << outer.count;
  for (std::uint64_t mask = 0; mask < outerSubsets;) {
    int count = 0;
    for (; count < kMostGroupedOuters && mask < outerSubsets; ++count, ++mask) {
      std::int64_t sum = 0;
      for (int i = 0; i < outer.count; ++i) {
        if ((mask >> (outer.count - 1 - i)) & 1)
          sum += w[static_cast<std::size_t>(outer.first + i)];
      }
      outers[count] = OuterSubset{mask, sum, std::popcount(mask)};
    }
    gatherGroupPartners(first, second, outers, count, targets, std::uint64_t{1} << 22, gathered);
  }
  walks = secondsSince(walking);
  return whole;
}

}  // namespace
}  // namespace loadsplit

int main(int argc, char** argv) {
  int n = 46, repeats = 15;
  std::uint32_t seed = 1;
  bool once = false;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : "0";
    if (option == "--loads") {
      n = std::atoi(value);
      ++i;
    } else if (option == "--repeats") {
      repeats = std::atoi(value);
      ++i;
    } else if (option == "--seed") {
      seed = static_cast<std::uint32_t>(std::atoi(value));
      ++i;
    } else if (option == "--once") {
      once = true;
    } else {
      std::fprintf(stderr, "usage: %s [--loads N] [--repeats R] [--seed S]\n", argv[0]);
      return 2;
    }
  }
  if (once) {
    std::uint64_t solutions = 0;
    double listing = 0, walks = 0;
    const double seconds = loadsplit::timeOnce(n, seed, solutions, listing, walks);
    std::printf("%.6f %llu %.6f %.6f\n", seconds, static_cast<unsigned long long>(solutions),
                listing, walks);
    return 0;
  }
  // Each run in a process of its own; its one line is read back from a file.
  const std::string out = "search_stages_bench." + std::to_string(seed) + ".out";
  std::vector<double> seconds, listings, walkings;
  unsigned long long solutions = 0;
  for (int r = 0; r < repeats; ++r) {
    const std::string command = std::string(argv[0]) + " --once --loads " + std::to_string(n) +
                                " --seed " + std::to_string(seed) + " > " + out;
    if (std::system(command.c_str()) != 0) return 1;
    std::FILE* file = std::fopen(out.c_str(), "r");
    double s = 0, listing = 0, walks = 0;
    if (file == nullptr ||
        std::fscanf(file, "%lf %llu %lf %lf", &s, &solutions, &listing, &walks) != 4)
      return 1;
    std::fclose(file);
    seconds.push_back(s);
    listings.push_back(listing);
    walkings.push_back(walks);
  }
  std::remove(out.c_str());
  std::sort(seconds.begin(), seconds.end());
  std::sort(listings.begin(), listings.end());
  std::sort(walkings.begin(), walkings.end());
  std::printf(
      "%d loads, seed %u: %llu solutions; before writing: median %.4f s, least %.4f s; "
      "listing the halves alone: median %.4f s, the counting walks alone: median %.4f s\n",
      n, seed, solutions, seconds[seconds.size() / 2], seconds.front(),
      listings[listings.size() / 2], walkings[walkings.size() / 2]);
  return 0;
}
