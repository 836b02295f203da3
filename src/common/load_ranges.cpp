#include "common/load_ranges.h"

#include <algorithm>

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

}  // namespace loadsplit
