#include "common/load_ranges.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>

namespace loadsplit {

LoadRanges splitIntoRanges(int n, int maxHalfLoads) {
  maxHalfLoads = std::clamp(maxHalfLoads, 1, kMaxHalfLoads);
  while (n - 2 * maxHalfLoads > 62) ++maxHalfLoads;
  LoadRanges ranges;
  ranges.secondHalf.count = std::max(0, std::min((n + 1) / 2, maxHalfLoads));
  ranges.firstHalf.count = std::max(0, std::min(n - ranges.secondHalf.count, maxHalfLoads));
  ranges.outer.count = std::max(0, n - ranges.firstHalf.count - ranges.secondHalf.count);
  ranges.outer.first = 1;
  ranges.firstHalf.first = ranges.outer.count + 1;
  ranges.secondHalf.first = ranges.outer.count + ranges.firstHalf.count + 1;
  return ranges;
}

namespace {

// The `count` loads that come first by `before` (ties by number), then the
// others in their own order.
template <typename Before>
std::vector<int> chosenFirst(int n, int count, Before before) {
  std::vector<int> byMass(static_cast<std::size_t>(std::max(n, 0)));
  std::iota(byMass.begin(), byMass.end(), 1);
  std::stable_sort(byMass.begin(), byMass.end(), before);
  std::vector<bool> chosen(byMass.size() + 1, false);
  for (int k = 0; k < std::min(count, n); ++k)
    chosen[static_cast<std::size_t>(byMass[static_cast<std::size_t>(k)])] = true;
  std::vector<int> order = {0};
  for (const bool chosenOnes : {true, false}) {
    for (int i = 1; i <= n; ++i) {
      if (chosen[static_cast<std::size_t>(i)] == chosenOnes) order.push_back(i);
    }
  }
  return order;
}

}  // namespace

std::vector<int> lightestFirst(const FixedMass* w, int n, int count) {
  return chosenFirst(n, count, [&](int a, int b) { return std::llabs(w[a]) < std::llabs(w[b]); });
}

std::vector<int> heaviestFirst(const FixedMass* w, int n, int count) {
  return chosenFirst(n, count, [&](int a, int b) { return std::llabs(w[a]) > std::llabs(w[b]); });
}

std::vector<FixedMass> loadsInOrder(const FixedMass* w, const std::vector<int>& order) {
  std::vector<FixedMass> ordered(order.size(), 0);
  for (std::size_t i = 1; i < order.size(); ++i) ordered[i] = w[order[i]];
  return ordered;
}

}  // namespace loadsplit
