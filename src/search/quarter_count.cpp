#include "search/quarter_count.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <limits>
#include <numeric>
#include <vector>

#include "common/parallel.h"
#include "search/subset_table.h"

namespace loadsplit {

namespace {

constexpr std::uint64_t kMost = ~std::uint64_t{0};

std::uint64_t plus(std::uint64_t a, std::uint64_t b) { return a > kMost - b ? kMost : a + b; }

// One quarter's subsets, sorted by sum, in steps of the loads' common divisor.
struct Quarter {
  std::vector<std::int64_t> sum;
  std::vector<std::uint8_t> size;
};

Quarter listQuarter(const FixedMass* w, const LoadRange& range, std::int64_t divisor,
                    bool negated) {
  SubsetTable table;
  listSubsets(w, range, table);
  const std::size_t count = subsetCount(table);
  Quarter quarter;
  quarter.sum.resize(count);
  quarter.size.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    // Negated, the order turns round: the last quarters are swept downward.
    const std::size_t from = negated ? count - 1 - i : i;
    const std::int64_t sum = sumAt(table, from) / divisor;
    quarter.sum[i] = negated ? -sum : sum;
    quarter.size[i] = static_cast<std::uint8_t>(sizeAt(table, from));
  }
  return quarter;
}

// The sums x + y of the pairs of two quarters, swept upward one window of
// values after another: at[i] is the first partner of x[i] whose pair
// reaches the window's start, so that a window costs its pairs and one look
// at each x that can reach it.
class PairSweep {
 public:
  PairSweep(const Quarter& x, const Quarter& y) : x_(x), y_(y), at_(x.sum.size(), 0) {}

  // Starts at the value `lo`.
  void start(std::int64_t lo) {
    lo_ = lo;
    const std::vector<std::int64_t>& y = y_.sum;
    std::size_t j = static_cast<std::size_t>(
        std::lower_bound(y.begin(), y.end(), lo - x_.sum.front()) - y.begin());
    for (std::size_t i = 0; i < at_.size(); ++i) {
      const std::int64_t want = lo - x_.sum[i];
      while (j > 0 && y[j - 1] >= want) --j;
      at_[i] = static_cast<std::uint32_t>(j);
    }
  }

  // Calls visit(sum - lo, size) for every pair of sum in [lo, hi), where lo
  // is where the last window ended, and moves on to hi.
  template <typename Visit>
  void window(std::int64_t hi, Visit&& visit) {
    const std::vector<std::int64_t>& x = x_.sum;
    const std::vector<std::int64_t>& y = y_.sum;
    const std::size_t yCount = y.size();
    const auto begin = static_cast<std::size_t>(
        std::lower_bound(x.begin(), x.end(), lo_ - y.back()) - x.begin());
    const auto end = static_cast<std::size_t>(
        std::lower_bound(x.begin(), x.end(), hi - y.front()) - x.begin());
    for (std::size_t i = begin; i < end; ++i) {
      std::size_t j = at_[i];
      const std::int64_t limit = hi - x[i];
      const std::int64_t shift = x[i] - lo_;
      const int size = x_.size[i];
      while (j < yCount && y[j] < limit) {
        visit(static_cast<std::size_t>(shift + y[j]), size + y_.size[j]);
        ++j;
      }
      at_[i] = static_cast<std::uint32_t>(j);
    }
    lo_ = hi;
  }

 private:
  const Quarter& x_;
  const Quarter& y_;
  std::vector<std::uint32_t> at_;
  std::int64_t lo_ = 0;
};

// The four quarters of the inner loads and the targets they are counted
// for, both in steps of the divisor; the last two quarters negated.
struct Tables {
  Quarter a, b, c, d;
  int targets = 0;
  std::int64_t target[2] = {0, 0};
  bool emptyCounts[2] = {false, false};  // the target is 0 with no outer load chosen
};

struct Counts {
  std::uint64_t subsets[2] = {0, 0};
  std::uint64_t loads[2] = {0, 0};

  void add(const Counts& other) {
    for (int t = 0; t < 2; ++t) {
      subsets[t] = plus(subsets[t], other.subsets[t]);
      loads[t] = plus(loads[t], other.loads[t]);
    }
  }
};

// What one thread needs for the windows it counts: the tally of the first
// pairs' sums and sizes, and a sweep per side.
struct Worker {
  std::vector<std::uint32_t> tally;
  std::vector<std::uint64_t> sizes;
  // The places of the tally a window touched, which alone are cleared for
  // the next: most windows of sparse sums touch few of them.
  std::vector<std::uint32_t> touched;
};

// Counts the windows [first, stop) of width `width` from `origin`.
void countWindows(const Tables& tables, std::int64_t origin, std::int64_t width,
                  std::int64_t first, std::int64_t stop, Worker& worker, Counts& counts) {
  const std::size_t entries = static_cast<std::size_t>(width);
  if (worker.tally.size() < entries) {
    worker.tally.assign(entries, 0);
    worker.sizes.assign(entries, 0);
    worker.touched.resize(entries);
  }
  std::uint32_t* tally = worker.tally.data();
  std::uint64_t* sizes = worker.sizes.data();
  std::uint32_t* touched = worker.touched.data();
  PairSweep low(tables.a, tables.b);
  PairSweep high[2] = {PairSweep(tables.c, tables.d), PairSweep(tables.c, tables.d)};
  const std::int64_t start = origin + first * width;
  low.start(start);
  for (int t = 0; t < tables.targets; ++t) high[t].start(start - tables.target[t]);
  for (std::int64_t k = first; k < stop; ++k) {
    const std::int64_t hi = origin + (k + 1) * width;
    std::size_t touches = 0;
    low.window(hi, [&](std::size_t at, int size) {
      if (tally[at]++ == 0) touched[touches++] = static_cast<std::uint32_t>(at);
      sizes[at] += static_cast<std::uint64_t>(size);
    });
    for (int t = 0; t < tables.targets; ++t) {
      // A last pair r (negated) meets the target with the first pairs of
      // sum target + r, which this window holds at target + r - lo.
      std::uint64_t subsets = 0, loads = 0;
      high[t].window(hi - tables.target[t], [&](std::size_t at, int size) {
        const std::uint64_t matched = tally[at];
        subsets += matched;
        loads += sizes[at] + matched * static_cast<std::uint64_t>(size);
      });
      counts.subsets[t] = plus(counts.subsets[t], subsets);
      counts.loads[t] = plus(counts.loads[t], loads);
    }
    for (std::size_t i = 0; i < touches; ++i) {
      tally[touched[i]] = 0;
      sizes[touched[i]] = 0;
    }
  }
}

// A batch of windows, in the order the count takes them: from the densest
// out to either side.
struct Span {
  std::int64_t first = 0, stop = 0;
};

// The most windows of one job: a job sweeps its windows in turn, so longer
// jobs start their sweeps fewer times.
constexpr std::int64_t kJobWindows = 16;

// The counts of the outer subset whose chosen loads weigh `outer`.
class OuterCount {
 public:
  OuterCount(const Tables& tables, Progress& progress, double progressBase, double progressSpan)
      : tables_(tables),
        progress_(progress),
        progressBase_(progressBase),
        progressSpan_(progressSpan) {}

  // Whether the first pairs of sum `value` have been counted so far.
  bool counted(std::int64_t value) const {
    if (value < least_ || width_ == 0) return false;
    const std::int64_t window = (value - least_) / width_;
    return window >= left_ && window < right_;
  }

  // Counts batch after batch, calling stop(counts so far) after each; true
  // when every window was counted, false when stop() said enough.
  template <typename Stop>
  bool run(Counts& total, Stop&& stop) {
    const Tables& t = tables_;
    const std::int64_t lowMin = t.a.sum.front() + t.b.sum.front();
    const std::int64_t lowMax = t.a.sum.back() + t.b.sum.back();
    // The last pairs' sums, negated back: r in [highMin, highMax].
    const std::int64_t highMin = -(t.c.sum.back() + t.d.sum.back());
    const std::int64_t highMax = -(t.c.sum.front() + t.d.sum.front());
    std::int64_t least = std::numeric_limits<std::int64_t>::max();
    std::int64_t most = std::numeric_limits<std::int64_t>::min();
    for (int k = 0; k < t.targets; ++k) {
      least = std::min(least, t.target[k] - highMax);
      most = std::max(most, t.target[k] - highMin);
    }
    least = std::max(least, lowMin);
    most = std::min(most, lowMax);
    if (least > most) return true;
    // Windows of about a few million first pairs, in a tally that stays in
    // a core's cache.
    const double pairs = static_cast<double>(t.a.sum.size()) * static_cast<double>(t.b.sum.size());
    const double density = pairs / static_cast<double>(lowMax - lowMin + 1);
    const double wanted = std::clamp(double{1 << 21} / std::max(density, 1e-9), double{1 << 10},
                                     double{1 << 17});
    const std::int64_t width = static_cast<std::int64_t>(std::bit_ceil(
        static_cast<std::uint64_t>(std::min<double>(wanted, static_cast<double>(most - least + 1)))));
    const std::int64_t windows = (most - least) / width + 1;
    // The densest sum: where the two sides' middles meet.
    auto middle = [](const Quarter& q) { return (q.sum.front() + q.sum.back()) / 2; };
    const std::int64_t lowMiddle = middle(t.a) + middle(t.b);
    const std::int64_t highMiddle = -(middle(t.c) + middle(t.d));
    const std::int64_t centre =
        std::clamp((lowMiddle + t.target[0] - highMiddle) / 2, least, most);
    const std::int64_t centreWindow = (centre - least) / width;
    // Batches grow twice as large each time, half on either side.
    least_ = least;
    width_ = width;
    std::int64_t& right = right_;  // [left, right) is counted
    std::int64_t& left = left_;
    right = left = centreWindow;
    std::int64_t grow = 1;
    std::vector<Worker> workers(static_cast<std::size_t>(workerCount()));
    while (left > 0 || right < windows) {
      std::vector<Span> jobs;
      const std::int64_t rightStop = std::min(windows, right + grow);
      const std::int64_t leftStart = std::max<std::int64_t>(0, left - grow);
      for (std::int64_t k = right; k < rightStop; k += kJobWindows)
        jobs.push_back(Span{k, std::min(rightStop, k + kJobWindows)});
      for (std::int64_t k = leftStart; k < left; k += kJobWindows)
        jobs.push_back(Span{k, std::min(left, k + kJobWindows)});
      right = rightStop;
      left = leftStart;
      grow *= 2;
      std::vector<Counts> done(jobs.size());
      std::atomic<std::size_t> next{0};
      const int parts = static_cast<int>(std::min(workers.size(), jobs.size()));
      runInParallel(parts, [&](int part) {
        for (std::size_t j = next++; j < jobs.size(); j = next++) {
          countWindows(t, least, width, jobs[j].first, jobs[j].stop,
                       workers[static_cast<std::size_t>(part)], done[j]);
        }
      });
      for (const Counts& c : done) total.add(c);
      progress_.update(ProgressStage::kCounting,
                       progressBase_ + progressSpan_ * static_cast<double>(right - left) /
                                           static_cast<double>(windows));
      if (stop(total) && (left > 0 || right < windows)) return false;
    }
    return true;
  }

 private:
  const Tables& tables_;
  Progress& progress_;
  double progressBase_, progressSpan_;
  std::int64_t least_ = 0, width_ = 0, left_ = 0, right_ = 0;
};

std::uint64_t bytesOf(const BlockSizes& sizes, const Counts& counts) {
  // Blocks of a kilobyte and more: past this many, no counter holds their bytes.
  constexpr std::uint64_t kCountedUpTo = std::uint64_t{1} << 50;
  if (plus(counts.subsets[0], counts.subsets[1]) >= kCountedUpTo) return kMost;
  return listingBytes(sizes, counts.subsets, counts.loads);
}

// The outer subset to count first: one whose chosen loads bring the rest
// nearest to the inner loads' middle, where most of the subsets lie.
std::uint64_t startingOuter(const FixedMass* w, int outer, int n, std::int64_t target) {
  std::int64_t inner = 0;
  for (int i = outer + 1; i <= n; ++i) inner += w[i];
  const std::int64_t wanted = target - inner / 2;
  std::vector<int> order(static_cast<std::size_t>(outer));
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return w[1 + a] > w[1 + b]; });
  std::uint64_t mask = 0;
  std::int64_t sum = 0;
  for (int i : order) {
    if (std::llabs(wanted - sum - w[1 + i]) < std::llabs(wanted - sum)) {
      sum += w[1 + i];
      mask |= std::uint64_t{1} << i;
    }
  }
  return mask;
}

}  // namespace

void countByQuarters(const FixedMass* w, int n, const TargetSums& targets,
                     const BlockSizes& sizes, std::uint64_t byteBound, Progress& progress,
                     QuarterCount& count) {
  count = QuarterCount();
  const int outer = std::max(0, n - kMostQuarterLoads);
  const int inner = n - outer;
  std::int64_t divisor = 0;
  for (int i = outer + 1; i <= n; ++i) divisor = std::gcd(divisor, std::int64_t{w[i]});
  if (divisor == 0) divisor = 1;  // every inner mass is 0
  Tables tables;
  LoadRange ranges[4];
  for (int q = 0, first = outer + 1; q < 4; ++q) {
    const int loads = inner / 4 + (q < inner % 4 ? 1 : 0);
    ranges[q] = LoadRange{first, loads};
    first += loads;
  }
  runInParallel(std::min(4, workerCount()), [&](int part) {
    for (int q = part; q < 4; q += std::min(4, workerCount())) {
      Quarter* into[4] = {&tables.a, &tables.b, &tables.c, &tables.d};
      *into[q] = listQuarter(w, ranges[q], divisor, q >= 2);
    }
  });
  Counts total;
  const std::uint64_t outerSubsets = std::uint64_t{1} << outer;
  const std::uint64_t first = startingOuter(w, outer, n, targets.sum[0]);
  bool complete = true;
  for (std::uint64_t step = 0; step < outerSubsets && complete; ++step) {
    const std::uint64_t mask = step ^ first;
    std::int64_t outerSum = 0;
    for (int i = 0; i < outer; ++i) {
      if ((mask >> i) & 1) outerSum += w[1 + i];
    }
    tables.targets = 0;
    for (int t = 0; t < targets.count; ++t) {
      const std::int64_t rest = targets.sum[t] - outerSum;
      // Every inner sum is a multiple of the divisor.
      if (rest % divisor != 0) continue;
      tables.target[tables.targets] = rest / divisor;
      tables.emptyCounts[tables.targets] = rest == 0 && mask == 0;
      ++tables.targets;
    }
    // The targets that remain keep their places in the counts.
    int slot[2] = {0, 1};
    for (int t = 0, k = 0; t < targets.count; ++t) {
      const std::int64_t rest = targets.sum[t] - outerSum;
      if (rest % divisor == 0) slot[k++] = t;
    }
    Counts here;
    OuterCount counter(tables, progress, static_cast<double>(step) / outerSubsets,
                       1.0 / static_cast<double>(outerSubsets));
    auto enough = [&](const Counts& so) {
      Counts whole = total;
      Counts placed;
      for (int k = 0; k < tables.targets; ++k) {
        placed.subsets[slot[k]] = so.subsets[k];
        placed.loads[slot[k]] = so.loads[k];
        if (tables.emptyCounts[k] && counter.counted(0) && placed.subsets[slot[k]] > 0)
          --placed.subsets[slot[k]];
      }
      whole.add(placed);
      return bytesOf(sizes, whole) > byteBound;
    };
    complete = counter.run(here, enough);
    for (int k = 0; k < tables.targets; ++k) {
      // The empty subset, which sums to 0, is never examined.
      if (tables.emptyCounts[k] && counter.counted(0) && here.subsets[k] > 0 &&
          here.subsets[k] < kMost)
        --here.subsets[k];
      total.subsets[slot[k]] = plus(total.subsets[slot[k]], here.subsets[k]);
      total.loads[slot[k]] = plus(total.loads[slot[k]], here.loads[k]);
    }
    if (complete && step + 1 < outerSubsets && bytesOf(sizes, total) > byteBound) complete = false;
  }
  for (int t = 0; t < 2; ++t) {
    count.subsets[t] = total.subsets[t];
    count.loads[t] = total.loads[t];
  }
  count.bytes = bytesOf(sizes, total);
  count.complete = complete && count.bytes != kMost;
}

}  // namespace loadsplit
