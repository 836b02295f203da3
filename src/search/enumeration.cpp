#include "search/enumeration.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "listing/listing_text.h"

namespace loadsplit {

SearchCounts Enumeration::write(ListingSink& sink, Progress&) {
  const FixedMass* w = w_;
  const int n = n_;
  SearchCounts counts;
  std::int64_t total = 0;
  for (int i = 1; i <= n; ++i) total += w[i];
  const std::int64_t half = total / 2;
  std::int64_t best = 2 * half;

  LoadLines lines;
  prepareLoadLines(w, n, lines);
  std::vector<int> idx(static_cast<std::size_t>(n) + 1, 0);
  std::vector<unsigned char> chosen(static_cast<std::size_t>(n) + 1, 0);

  for (int k = 1; k <= n; ++k) {
    std::int64_t running = 0;
    for (int t = 1; t <= k; ++t) {
      idx[t] = t;
      running += w[t];
    }
    for (;;) {
      ++counts.viewed;
      std::int64_t deviation = std::llabs(running - half);
      if (deviation <= best) {
        if (deviation < best) {
          sink.restart();
          best = deviation;
          counts.solutions = 1;
        } else {
          ++counts.solutions;
        }
        for (int i = 1; i <= n; ++i) chosen[i] = 0;
        for (int t = 1; t <= k; ++t) chosen[idx[t]] = 1;
        std::string block;
        appendSolution(block, lines, n, chosen.data(), counts.solutions, running, 2 * half);
        sink.writeText(block);
      }
      int p = k;
      while (p >= 1 && idx[p] >= n - k + p) --p;
      if (p == 0) break;
      // The difference of two FixedMass values can leave 32 bits; the total is 64-bit.
      running += std::int64_t{w[idx[p] + 1]} - w[idx[p]];
      ++idx[p];
      for (int q = p + 1; q <= k; ++q) {
        running += std::int64_t{w[idx[q - 1] + 1]} - w[idx[q]];
        idx[q] = idx[q - 1] + 1;
      }
    }
  }
  return counts;
}

}  // namespace loadsplit
