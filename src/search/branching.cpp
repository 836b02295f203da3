// The walk decides the heavy loads one by one, the heaviest first, as in or
// out of the subset; the lightest kTableLoads loads are one table of their
// subsets sorted by sum, which a decided branch looks its remaining sum up
// in. Before each decision the sum still wanted must lie between what the
// loads left can add at the least (their negative masses) and at the most
// (their positive ones); a branch that leaves it outside ends there.

#include "search/branching.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <numeric>
#include <vector>

namespace loadsplit {

namespace {

// The lightest loads listed as one table: 2^16 subsets, a megabyte.
constexpr int kTableLoads = 16;

struct TableEntry {
  std::int64_t sum = 0;
  std::uint32_t mask = 0;  // bit k: the k-th of the table's loads
};

class Walk {
 public:
  Walk(const FixedMass* w, int n, const TargetSums& targets, std::uint64_t mostSolutions,
       std::uint64_t mostSteps, const std::function<void(const FoundSubset&)>& take,
       BranchedSolutions& found)
      : w_(w),
        targets_(targets),
        mostSolutions_(mostSolutions),
        stepsLeft_(mostSteps),
        take_(take),
        found_(found) {
    std::vector<int> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 1);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return std::llabs(w[a]) > std::llabs(w[b]); });
    const int tableLoads = std::min(n, kTableLoads);
    heavy_.assign(order.begin(), order.end() - tableLoads);
    light_.assign(order.end() - tableLoads, order.end());
    // least_[k], most_[k]: what the loads from heavy_[k] on, the table's
    // included, can add up to at the least and at the most.
    least_.assign(heavy_.size() + 1, 0);
    most_.assign(heavy_.size() + 1, 0);
    for (int load : light_) (w[load] < 0 ? least_ : most_).back() += w[load];
    for (std::size_t k = heavy_.size(); k-- > 0;) {
      least_[k] = least_[k + 1] + std::min<std::int64_t>(w[heavy_[k]], 0);
      most_[k] = most_[k + 1] + std::max<std::int64_t>(w[heavy_[k]], 0);
    }
    // Sorted as it grows: the subsets without each load merged with those
    // that take it.
    table_.reserve(std::size_t{1} << tableLoads);
    table_.push_back(TableEntry{0, 0});
    std::vector<TableEntry> taking;
    for (int k = 0; k < tableLoads; ++k) {
      const FixedMass mass = w[light_[static_cast<std::size_t>(k)]];
      taking = table_;
      for (TableEntry& entry : taking) entry = TableEntry{entry.sum + mass, entry.mask | (1u << k)};
      const std::size_t before = table_.size();
      table_.insert(table_.end(), taking.begin(), taking.end());
      std::inplace_merge(table_.begin(), table_.begin() + static_cast<std::ptrdiff_t>(before),
                         table_.end(),
                         [](const TableEntry& a, const TableEntry& b) { return a.sum < b.sum; });
    }
  }

  bool run() {
    for (int t = 0; t < targets_.count; ++t) {
      target_ = t;
      chosen_ = FoundSubset();
      if (!branch(0, targets_.sum[t], 0)) return false;
    }
    return true;
  }

 private:
  // Decides heavy_[k] on, `wanted` still to be had, `size` loads chosen.
  bool branch(std::size_t k, std::int64_t wanted, int size) {
    if (wanted < least_[k] || wanted > most_[k]) return true;
    if (stepsLeft_-- == 0) return false;
    if (k == heavy_.size()) return takeFromTable(wanted, size);
    const int load = heavy_[k];
    const FoundSubset before = chosen_;
    addLoad(chosen_, load);
    const bool in = branch(k + 1, wanted - w_[load], size + 1);
    chosen_ = before;
    return in && branch(k + 1, wanted, size);
  }

  bool takeFromTable(std::int64_t wanted, int size) {
    const auto below = [](const TableEntry& e, std::int64_t sum) { return e.sum < sum; };
    for (auto at = std::lower_bound(table_.begin(), table_.end(), wanted, below);
         at != table_.end() && at->sum == wanted; ++at) {
      const int loads = size + std::popcount(at->mask);
      if (loads == 0) continue;  // the empty subset is never examined
      if (found_.subsets[0] + found_.subsets[1] == mostSolutions_) return false;
      FoundSubset solution = chosen_;
      for (std::uint32_t bits = at->mask; bits != 0; bits &= bits - 1)
        addLoad(solution, light_[static_cast<std::size_t>(std::countr_zero(bits))]);
      setSizeAndTarget(solution, loads, target_);
      take_(solution);
      ++found_.subsets[target_];
      found_.loads[target_] += static_cast<std::uint64_t>(loads);
    }
    return true;
  }

  const FixedMass* w_;
  const TargetSums& targets_;
  std::uint64_t mostSolutions_;
  std::uint64_t stepsLeft_;
  const std::function<void(const FoundSubset&)>& take_;
  BranchedSolutions& found_;
  std::vector<int> heavy_, light_;
  std::vector<std::int64_t> least_, most_;
  std::vector<TableEntry> table_;
  int target_ = 0;
  FoundSubset chosen_;
};

}  // namespace

bool branchForSolutions(const FixedMass* w, int n, const TargetSums& targets,
                        std::uint64_t mostSolutions, std::uint64_t mostSteps,
                        const std::function<void(const FoundSubset&)>& take,
                        BranchedSolutions& found) {
  found = BranchedSolutions();
  Walk walk(w, n, targets, mostSolutions, mostSteps, take, found);
  return walk.run();
}

}  // namespace loadsplit
