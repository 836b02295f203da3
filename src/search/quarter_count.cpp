#include "search/quarter_count.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <limits>
#include <numeric>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "common/load_ranges.h"
#include "common/parallel.h"
#include "platform/cores.h"
#include "search/subset_table.h"

namespace loadsplit {

namespace {

constexpr std::uint64_t kMost = ~std::uint64_t{0};

std::uint64_t plus(std::uint64_t a, std::uint64_t b) { return a > kMost - b ? kMost : a + b; }

// The most inner counts kept for outer subsets of the same sum (a few
// megabytes): where outer sums seldom repeat, the rest go uncounted again.
constexpr std::size_t kMostCountedRests = std::size_t{1} << 16;

// One quarter's subsets, sorted by sum, in steps of the loads' common
// divisor, those of one sum (and, where loads are counted, one size) taken
// together: `many[i]` subsets have sum[i] and size[i]. Light loads give
// each sum many subsets, so a sweep visits far fewer pairs than there are.
struct Quarter {
  std::vector<std::int64_t> sum;
  std::vector<std::uint8_t> size;
  std::vector<std::uint64_t> many;
  std::uint64_t subsets = 0;       // all of them, many[] added up
  std::uint64_t mostOfOneSum = 0;  // the most subsets one sum has
};

Quarter listQuarter(const FixedMass* w, const LoadRange& range, std::int64_t divisor, bool negated,
                    bool bySize) {
  SubsetTable table;
  listSubsets(w, range, table);
  const std::size_t count = subsetCount(table);
  Quarter quarter;
  quarter.subsets = count;
  std::uint64_t run = 0;
  for (std::size_t i = 0; i < count; ++i) {
    // Negated, the order turns round: the last quarters are swept downward.
    const std::size_t from = negated ? count - 1 - i : i;
    const std::int64_t scaled = sumAt(table, from) / divisor;
    const std::int64_t sum = negated ? -scaled : scaled;
    const auto size = static_cast<std::uint8_t>(bySize ? sizeAt(table, from) : 0);
    const bool sameSum = !quarter.sum.empty() && quarter.sum.back() == sum;
    run = sameSum ? run + 1 : 1;
    quarter.mostOfOneSum = std::max(quarter.mostOfOneSum, run);
    // Within one sum the sizes need not come in order: only the last entry is joined.
    if (sameSum && quarter.size.back() == size) {
      ++quarter.many.back();
      continue;
    }
    quarter.sum.push_back(sum);
    quarter.size.push_back(size);
    quarter.many.push_back(1);
  }
  return quarter;
}

// One entry a subset again, for sweeps that take each entry as one subset.
void ungroup(Quarter& quarter) {
  if (quarter.sum.size() == quarter.subsets) return;
  Quarter one;
  one.subsets = quarter.subsets;
  one.mostOfOneSum = quarter.mostOfOneSum;
  one.sum.reserve(quarter.subsets);
  one.size.reserve(quarter.subsets);
  for (std::size_t i = 0; i < quarter.sum.size(); ++i) {
    one.sum.insert(one.sum.end(), quarter.many[i], quarter.sum[i]);
    one.size.insert(one.size.end(), quarter.many[i], quarter.size[i]);
  }
  one.many.assign(one.sum.size(), 1);
  quarter = std::move(one);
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

  // Calls visit(sum - lo, size, pairs) for every pair of entries of sum in
  // [lo, hi), the pairs of subsets they stand for, where lo is where the
  // last window ended, and moves on to hi.
  // kGrouped: the entries stand for many[] subsets each; else for one.
  template <bool kGrouped, typename Visit>
  void window(std::int64_t hi, Visit&& visit) {
    const std::vector<std::int64_t>& x = x_.sum;
    const std::vector<std::int64_t>& y = y_.sum;
    const std::size_t yCount = y.size();
    const auto begin =
        static_cast<std::size_t>(std::lower_bound(x.begin(), x.end(), lo_ - y.back()) - x.begin());
    const auto end =
        static_cast<std::size_t>(std::lower_bound(x.begin(), x.end(), hi - y.front()) - x.begin());
    for (std::size_t i = begin; i < end; ++i) {
      std::size_t j = at_[i];
      const std::int64_t limit = hi - x[i];
      const std::int64_t shift = x[i] - lo_;
      const int size = x_.size[i];
      const std::uint64_t many = kGrouped ? x_.many[i] : 1;
      while (j < yCount && y[j] < limit) {
        visit(static_cast<std::size_t>(shift + y[j]), size + y_.size[j],
              kGrouped ? many * y_.many[j] : std::uint64_t{1});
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

// The four quarters of the inner loads and the target they are counted
// for, both in steps of the divisor; the last two quarters negated.
struct Tables {
  Quarter a, b, c, d;
  std::int64_t target = 0;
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

// A tally of the first pairs by sum, in one width: how many, and where the
// loads are wanted, their loads together.
template <typename Number>
struct Tally {
  std::vector<Number> pairs, loads;
};

// What one thread needs for the windows it counts: a tally in each width
// it has needed, and the places a window touched, which alone are cleared
// for the next where a tally is too wide to clear whole.
struct Worker {
  std::tuple<Tally<std::uint8_t>, Tally<std::uint32_t>, Tally<std::uint64_t>> tallies;
  std::vector<std::uint32_t> touched;
};

// Counts the windows [first, stop) of width `width` from `origin`, for the
// one target of `tables`; the loads of the subsets too when kLoads. A tally
// of bytes, which sparse sums fill without passing 255 a place, stays in a
// core's nearest cache: false, with the counts left as they were, when a
// place passed it after all.
template <typename Number, bool kLoads, bool kGroupedLow, bool kGroupedHigh>
bool countWindows(const Tables& tables, std::int64_t origin, std::int64_t width, std::int64_t first,
                  std::int64_t stop, Worker& worker, Counts& counts) {
  const std::size_t entries = static_cast<std::size_t>(width);
  // A tally of bytes is small enough to clear whole after each window; a
  // wider one lists the places a window touched, which alone are cleared.
  constexpr bool kBytes = sizeof(Number) == 1 && !kLoads;
  Tally<Number>& tally = std::get<Tally<Number>>(worker.tallies);
  std::vector<Number>& pairsAt = tally.pairs;
  std::vector<Number>& loadsAt = tally.loads;
  if (pairsAt.size() < entries) pairsAt.assign(entries, 0);
  if (kLoads && loadsAt.size() < entries) loadsAt.assign(entries, 0);
  // One more than the places: a place is written before it is known to be new.
  if (!kBytes && worker.touched.size() <= entries) worker.touched.resize(entries + 1);
  Number* pairs = pairsAt.data();
  Number* loads = loadsAt.data();
  std::uint32_t* touched = worker.touched.data();
  PairSweep low(tables.a, tables.b);
  PairSweep high(tables.c, tables.d);
  const std::int64_t target = tables.target;
  const std::int64_t start = origin + first * width;
  low.start(start);
  high.start(start - target);
  bool overflow = false;
  Counts found;
  for (std::int64_t k = first; k < stop; ++k) {
    const std::int64_t hi = origin + (k + 1) * width;
    std::size_t touches = 0;
    bool wrapped = false;
    low.window<kGroupedLow>(hi, [&](std::size_t at, int size, std::uint64_t many) {
      const Number before = pairs[at];
      if constexpr (!kBytes) {
        touched[touches] = static_cast<std::uint32_t>(at);
        touches += static_cast<std::size_t>(before == 0);
      }
      pairs[at] = static_cast<Number>(before + many);
      if constexpr (sizeof(Number) == 1) {
        wrapped |= kGroupedLow ? many > 255 - std::uint64_t{before} : before == 255;
      }
      if constexpr (kLoads)
        loads[at] += static_cast<Number>(many * static_cast<std::uint64_t>(size));
    });
    if (wrapped) {
      std::fill(pairs, pairs + entries, Number{0});
      return false;
    }
    // A last pair r (negated) meets the target with the first pairs of sum
    // target + r, which this window holds at target + r - lo.
    std::uint64_t subsets = 0, subsetLoads = 0;
    high.window<kGroupedHigh>(hi - target, [&](std::size_t at, int size, std::uint64_t many) {
      const std::uint64_t matched = pairs[at];
      if constexpr (kBytes && !kGroupedHigh) {
        // At most 255 a pair, which no window's pairs can add past 64 bits.
        subsets += matched;
        return;
      }
      std::uint64_t met = matched;
      if constexpr (kGroupedHigh) overflow |= __builtin_mul_overflow(matched, many, &met);
      overflow |= __builtin_add_overflow(subsets, met, &subsets);
      if constexpr (kLoads) {
        // Each of the `many` last pairs takes the first pairs' loads and its own.
        std::uint64_t own = 0, firstLoads = 0;
        overflow |= __builtin_mul_overflow(met, static_cast<std::uint64_t>(size), &own);
        overflow |= __builtin_mul_overflow(std::uint64_t{loads[at]}, many, &firstLoads);
        overflow |= __builtin_add_overflow(subsetLoads, own, &subsetLoads);
        overflow |= __builtin_add_overflow(subsetLoads, firstLoads, &subsetLoads);
      }
    });
    found.subsets[0] = plus(found.subsets[0], overflow ? kMost : subsets);
    found.loads[0] = plus(found.loads[0], overflow ? kMost : subsetLoads);
    if constexpr (kBytes) {
      std::fill(pairs, pairs + entries, Number{0});
    } else {
      for (std::size_t i = 0; i < touches; ++i) {
        pairs[touched[i]] = 0;
        if constexpr (kLoads) loads[touched[i]] = 0;
      }
    }
  }
  counts.add(found);
  return true;
}

// A run of consecutive windows, which one job sweeps in turn.
struct Span {
  std::int64_t first = 0, stop = 0;
};

// The most windows of one job: longer jobs start their sweeps fewer times.
constexpr std::int64_t kJobWindows = 16;

// What the threads of the count share: the quarters, the tally's width and
// one worker each.
struct Shared {
  const Tables& tables;
  bool narrow;  // no sum can be had by enough first pairs to pass 32 bits
  bool loads;   // the subsets' loads are counted too
  // The first and the last two quarters' entries stand for many subsets each.
  bool groupedLow, groupedHigh;
  std::vector<Worker>& workers;
};

// Counts the first pairs of the quarters against the last for the one
// target of `tables`, batch after batch from the densest sums out to either
// side, the batches growing twice as large each time. After each it calls
// stop(counts so far): true ends the count there. Returns true when every
// window was counted. `counted(value)` then tells whether the first pairs
// of that sum were.
class TargetCount {
 public:
  TargetCount(const Shared& shared, Progress& progress, double progressBase, double progressSpan)
      : shared_(shared),
        progress_(progress),
        progressBase_(progressBase),
        progressSpan_(progressSpan) {}

  bool counted(std::int64_t value) const {
    if (width_ == 0 || value < least_) return false;
    const std::int64_t window = (value - least_) / width_;
    return window >= left_ && window < right_;
  }

  template <typename Stop>
  bool run(Counts& total, Stop&& stop) {
    const Tables& t = shared_.tables;
    const std::int64_t lowMin = t.a.sum.front() + t.b.sum.front();
    const std::int64_t lowMax = t.a.sum.back() + t.b.sum.back();
    // The last pairs' sums, negated back, lie in [highMin, highMax].
    const std::int64_t highMin = -(t.c.sum.back() + t.d.sum.back());
    const std::int64_t highMax = -(t.c.sum.front() + t.d.sum.front());
    const std::int64_t least = std::max(lowMin, t.target - highMax);
    const std::int64_t most = std::min(lowMax, t.target - highMin);
    if (least > most) return true;
    // Windows of a couple of million first pairs, in a tally that stays in
    // a core's cache.
    const double pairs = static_cast<double>(t.a.sum.size()) * static_cast<double>(t.b.sum.size());
    const double density = pairs / static_cast<double>(lowMax - lowMin + 1);
    const double wanted =
        std::clamp(double{1 << 21} / std::max(density, 1e-9), double{1 << 4}, double{1 << 18});
    const std::int64_t width = static_cast<std::int64_t>(std::bit_ceil(static_cast<std::uint64_t>(
        std::min<double>(wanted, static_cast<double>(most - least + 1)))));
    const std::int64_t windows = (most - least) / width + 1;
    // The densest sums: where the two sides' middles meet.
    auto middle = [](const Quarter& q) { return (q.sum.front() + q.sum.back()) / 2; };
    const std::int64_t lowMiddle = middle(t.a) + middle(t.b);
    const std::int64_t highMiddle = -(middle(t.c) + middle(t.d));
    const std::int64_t centre = std::clamp((lowMiddle + t.target - highMiddle) / 2, least, most);
    least_ = least;
    width_ = width;
    right_ = left_ = (centre - least) / width;  // [left_, right_) is counted
    std::vector<Worker>& workers = shared_.workers;
    for (std::int64_t grow = 1; left_ > 0 || right_ < windows; grow *= 2) {
      std::vector<Span> jobs;
      const std::int64_t rightStop = std::min(windows, right_ + grow);
      const std::int64_t leftStart = std::max<std::int64_t>(0, left_ - grow);
      for (std::int64_t k = right_; k < rightStop; k += kJobWindows)
        jobs.push_back(Span{k, std::min(rightStop, k + kJobWindows)});
      for (std::int64_t k = leftStart; k < left_; k += kJobWindows)
        jobs.push_back(Span{k, std::min(left_, k + kJobWindows)});
      right_ = rightStop;
      left_ = leftStart;
      std::vector<Counts> done(jobs.size());
      std::atomic<std::size_t> next{0};
      const int parts = static_cast<int>(std::min(workers.size(), jobs.size()));
      runInParallel(parts, [&](int part) {
        Worker& worker = workers[static_cast<std::size_t>(part)];
        for (std::size_t j = next++; j < jobs.size(); j = next++) {
          const Span& span = jobs[j];
          if (shared_.groupedLow && shared_.groupedHigh) {
            count<true, true>(t, least, width, span, worker, done[j]);
          } else if (shared_.groupedLow) {
            count<true, false>(t, least, width, span, worker, done[j]);
          } else if (shared_.groupedHigh) {
            count<false, true>(t, least, width, span, worker, done[j]);
          } else {
            count<false, false>(t, least, width, span, worker, done[j]);
          }
        }
      });
      for (const Counts& c : done) total.add(c);
      progress_.update(ProgressStage::kCounting,
                       progressBase_ + progressSpan_ * static_cast<double>(right_ - left_) /
                                           static_cast<double>(windows));
      if (stop(total) && (left_ > 0 || right_ < windows)) return false;
    }
    return true;
  }

 private:
  // The windows of `span`, in the narrowest tally the counts allow.
  template <bool kLow, bool kHigh>
  void count(const Tables& t, std::int64_t least, std::int64_t width, const Span& span,
             Worker& worker, Counts& done) const {
    if (shared_.narrow && !shared_.loads) {
      if (!countWindows<std::uint8_t, false, kLow, kHigh>(t, least, width, span.first, span.stop,
                                                          worker, done)) {
        countWindows<std::uint32_t, false, kLow, kHigh>(t, least, width, span.first, span.stop,
                                                        worker, done);
      }
    } else if (shared_.narrow) {
      countWindows<std::uint32_t, true, kLow, kHigh>(t, least, width, span.first, span.stop, worker,
                                                     done);
    } else if (!shared_.loads) {
      countWindows<std::uint64_t, false, kLow, kHigh>(t, least, width, span.first, span.stop,
                                                      worker, done);
    } else {
      countWindows<std::uint64_t, true, kLow, kHigh>(t, least, width, span.first, span.stop, worker,
                                                     done);
    }
  }

  const Shared& shared_;
  Progress& progress_;
  double progressBase_, progressSpan_;
  std::int64_t least_ = 0, width_ = 0, left_ = 0, right_ = 0;
};

WideCount bytesOf(const BlockSizes& sizes, const Counts& counts) {
  return listingBytes(sizes, counts.subsets, counts.loads);
}

// w[0..n] as the count takes them: where the outer loads together pass half
// the inner ones, most outer subsets leave the target out of the inner
// loads' reach and cost a sweep of every window for no solution, so the
// `outer` lightest loads (by absolute mass) come first instead, the others
// after them in their order. The count is the same in any order.
std::vector<FixedMass> orderedForCount(const FixedMass* w, int n, int outer) {
  std::int64_t outerMass = 0, innerMass = 0;
  for (int i = 1; i <= n; ++i) (i <= outer ? outerMass : innerMass) += std::llabs(w[i]);
  if (outer == 0 || 2 * outerMass <= innerMass) {
    return std::vector<FixedMass>(w, w + static_cast<std::size_t>(std::max(n, 0)) + 1);
  }
  return loadsInOrder(w, lightestFirst(w, n, outer));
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

// The threads of the count: every core, as long as their tallies and sweeps
// stay within a few tens of megabytes together.
int countThreads(const Tables& tables) {
  constexpr double kWorkersBytes = 64.0 * (1 << 20);
  // A place of the tally takes a byte, or a word where a job is counted
  // again, and one more word in the list of places touched; the sweeps keep
  // a word for each subset of the first and the third quarter.
  const double perWorker = double{1 << 18} * (1 + 4 + 4) +
                           4.0 * static_cast<double>(tables.a.sum.size() + tables.c.sum.size());
  const int byMemory = std::max(1, static_cast<int>(kWorkersBytes / perWorker));
  return std::clamp(usableCores(), 1, byMemory);
}

}  // namespace

void countByQuarters(const FixedMass* given, int n, const TargetSums& targets,
                     const BlockSizes& sizes, std::uint64_t byteBound, Progress& progress,
                     QuarterCount& count, std::uint64_t wholeUpTo) {
  count = QuarterCount();
  const int outer = std::max(0, n - kMostQuarterLoads);
  const std::vector<FixedMass> ordered = orderedForCount(given, n, outer);
  const FixedMass* w = ordered.data();
  const int inner = n - outer;
  std::int64_t divisor = 0, total = 0;
  for (int i = outer + 1; i <= n; ++i) divisor = std::gcd(divisor, std::int64_t{w[i]});
  for (int i = 1; i <= n; ++i) total += w[i];
  if (divisor == 0) divisor = 1;  // every inner mass is 0
  Tables tables;
  LoadRange ranges[4];
  for (int q = 0, first = outer + 1; q < 4; ++q) {
    const int loads = inner / 4 + (q < inner % 4 ? 1 : 0);
    ranges[q] = LoadRange{first, loads};
    first += loads;
  }
  Quarter* quarters[4] = {&tables.a, &tables.b, &tables.c, &tables.d};
  // With an even total the loads follow from the counts (see below), and
  // the subsets of one sum are taken together whatever their sizes.
  const bool even = total % 2 == 0;
  runInParallel(4,
                [&](int q) { *quarters[q] = listQuarter(w, ranges[q], divisor, q >= 2, !even); });
  // Taken together, the subsets of one sum save a sweep most of its visits
  // where light loads repeat sums; where they seldom do, a visit that need
  // not multiply is the quicker. Each sweep, of two quarters, is judged by
  // the pairs it would visit against the pairs there are.
  auto worthGrouping = [](const Quarter& x, const Quarter& y) {
    return static_cast<double>(x.sum.size()) * static_cast<double>(y.sum.size()) * 2 <=
           static_cast<double>(x.subsets) * static_cast<double>(y.subsets);
  };
  const bool groupedLow = worthGrouping(tables.a, tables.b);
  const bool groupedHigh = worthGrouping(tables.c, tables.d);
  runInParallel(4, [&](int q) {
    if (!(q < 2 ? groupedLow : groupedHigh)) ungroup(*quarters[q]);
  });
  // Whether no sum of first pairs can be had by so many pairs that their
  // number or their loads pass 32 bits.
  const double mostPairs =
      std::min(static_cast<double>(tables.a.subsets) * static_cast<double>(tables.b.mostOfOneSum),
               static_cast<double>(tables.b.subsets) * static_cast<double>(tables.a.mostOfOneSum));
  std::vector<Worker> workers(static_cast<std::size_t>(countThreads(tables)));
  // With an even total the targets lie either side of the half, and the
  // second part of a first part that meets one meets the other (or the same
  // one, where they are one): one target's count tells the other's, and
  // the loads follow from the counts, so the tally holds counts alone.
  const Shared shared{tables, mostPairs * 64 < 4294967296.0, !even, groupedLow, groupedHigh,
                      workers};
  const int counted = even ? 1 : targets.count;
  auto withMirror = [&](const Counts& c) {
    if (!even) return c;
    Counts whole;
    const std::uint64_t loads = static_cast<std::uint64_t>(n);
    auto timesLoads = [&](std::uint64_t x) { return x > kMost / 128 ? kMost : x * loads; };
    whole.subsets[0] = c.subsets[0];
    if (targets.count == 2) {
      // The full set mirrors the empty one, which is never examined.
      whole.subsets[1] = plus(c.subsets[0], targets.sum[0] == 0 ? 1 : 0);
      // A subset and its mirror hold every load between them once.
      whole.loads[1] = timesLoads(whole.subsets[1]);
    } else {
      // Each subset's mirror meets the target too (the full set's mirror,
      // the empty one, excepted where the target is 0): half the loads of
      // every pair, rounded down for a count not yet whole.
      const std::uint64_t paired = plus(c.subsets[0], targets.sum[0] == 0 ? 1 : 0);
      const std::uint64_t all = timesLoads(paired);
      whole.loads[0] = all == kMost ? kMost : (all + 1) / 2;
    }
    return whole;
  };
  // Up to 60 loads the whole count takes about a second: it is had exact,
  // whatever the bound.
  const bool wholeCount =
      outer == 0 && static_cast<double>(tables.a.subsets) * static_cast<double>(tables.b.subsets) <=
                        static_cast<double>(wholeUpTo);
  if (wholeCount) byteBound = kMost;
  Counts sum;
  const std::uint64_t outerSubsets = std::uint64_t{1} << outer;
  const std::uint64_t first = startingOuter(w, outer, n, targets.sum[0]);
  // Light outer loads (whole grams, say) give many outer subsets one sum,
  // whose inner counts are the same: each is counted once and taken again.
  std::unordered_map<std::int64_t, Counts> countedRests[2];
  bool complete = true;
  for (std::uint64_t step = 0; step < outerSubsets && complete; ++step) {
    const std::uint64_t mask = step ^ first;
    std::int64_t outerSum = 0;
    for (int i = 0; i < outer; ++i) {
      if ((mask >> i) & 1) outerSum += w[1 + i];
    }
    for (int t = 0; t < counted && complete; ++t) {
      const std::int64_t rest = targets.sum[t] - outerSum;
      // Every inner sum is a multiple of the divisor.
      if (rest % divisor != 0) continue;
      tables.target = rest / divisor;
      // The empty subset, which sums to 0, is never examined.
      const bool empty = rest == 0 && mask == 0;
      const auto again = empty ? countedRests[t].end() : countedRests[t].find(rest);
      if (again != countedRests[t].end()) {
        sum.subsets[t] = plus(sum.subsets[t], again->second.subsets[0]);
        sum.loads[t] = plus(sum.loads[t], again->second.loads[0]);
        progress.update(ProgressStage::kCounting,
                        static_cast<double>(step + 1) / static_cast<double>(outerSubsets));
        continue;
      }
      const double part = 1.0 / static_cast<double>(outerSubsets) / counted;
      TargetCount counter(shared, progress, part * static_cast<double>(step * counted + t), part);
      Counts here;
      auto place = [&](const Counts& found) {
        Counts placed = sum;
        std::uint64_t subsets = found.subsets[0];
        if (empty && counter.counted(0) && subsets > 0 && subsets < kMost) --subsets;
        placed.subsets[t] = plus(placed.subsets[t], subsets);
        placed.loads[t] = plus(placed.loads[t], found.loads[0]);
        return placed;
      };
      complete = counter.run(here, [&](const Counts& found) {
        return bytesOf(sizes, withMirror(place(found))) > byteBound;
      });
      sum = place(here);
      if (complete && !empty && countedRests[t].size() < kMostCountedRests)
        countedRests[t].emplace(rest, here);
    }
    if (complete && step + 1 < outerSubsets && bytesOf(sizes, withMirror(sum)) > byteBound)
      complete = false;
  }
  const Counts whole = withMirror(sum);
  for (int t = 0; t < 2; ++t) count.subsets[t] = whole.subsets[t];
  count.bytes = bytesOf(sizes, whole);
  // A counter that stopped at the most it holds leaves the figures a part.
  bool saturated = false;
  for (int t = 0; t < 2; ++t) saturated |= whole.subsets[t] == kMost || whole.loads[t] == kMost;
  count.complete = complete && !saturated;
}

}  // namespace loadsplit
