/*
 * Cuts loads 1..n into three consecutive runs, sizing them from the last to the first.
 */
#include "search/load_runs.h"

#include <algorithm>

LoadRuns splitIntoRuns(int n, int maxHalfLoads) {
  maxHalfLoads = std::clamp(maxHalfLoads, 1, kMaxHalfLoads);
  while (n - 2 * maxHalfLoads > 62) ++maxHalfLoads;
  LoadRuns runs;
  // Rounding up gives the odd load to this half: n = 7 makes 4 here, 3 before it.
  runs.secondHalf.count = std::max(0, std::min((n + 1) / 2, maxHalfLoads));
  runs.firstHalf.count = std::max(0, std::min(n - runs.secondHalf.count, maxHalfLoads));
  runs.outer.count = std::max(0, n - runs.firstHalf.count - runs.secondHalf.count);
  runs.outer.first = 1;
  runs.firstHalf.first = runs.outer.count + 1;
  runs.secondHalf.first = runs.outer.count + runs.firstHalf.count + 1;
  return runs;
}
