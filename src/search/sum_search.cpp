// Sums are counted in steps of the masses' greatest common divisor g, and a
// subset A is seen as the number x(A) = (sum of A - N) / g, where N is the
// sum of the negative masses: the steps of A's positive loads plus those of
// the negative loads A leaves out. So x ranges from 0 to the sum of all steps,
// X, and a subset and its complement lie mirrored about X / 2, the place of
// half the total. The least deviation is the distance from X / 2 to the
// nearest x any subset reaches, found on the sums up to X / 2 alone.
//
// The walk for a target starts at its x and meets the loads in order: each
// either takes its step or not, and the walk must end at 0. Its tables say,
// for the places a walk can be in before a block of loads, whether the loads
// from there on can still end it at 0; inside a block every choice is tried.

#include "search/sum_search.h"

#include <algorithm>
#include <bit>
#include <numeric>
#include <unordered_map>
#include <vector>

#include "common/load_ranges.h"
#include "listing/block_sizes.h"
#include "search/solution_list.h"

namespace loadsplit {

namespace {

// One set of sums while finding the least deviation (two are kept at once).
constexpr std::int64_t kMostSetBits = std::int64_t{1} << 29;
// All of the walk's tables together: 96 MB.
constexpr std::int64_t kMostTableBits = std::int64_t{3} << 28;
constexpr std::size_t kMostStretches = 1024;
// The places whose counts the counting remembers: 48 MB of them at most.
constexpr std::size_t kMostPlaces = std::size_t{1} << 20;
constexpr int kMostBlockLoads = 8;

// Where load i sends a walk at x when chosen and when left out.
std::int64_t whenChosen(const SumSearch::State& s, int i, std::int64_t x) {
  return s.negative[static_cast<std::size_t>(i)] ? x : x - s.step[static_cast<std::size_t>(i)];
}
std::int64_t whenLeftOut(const SumSearch::State& s, int i, std::int64_t x) {
  return s.negative[static_cast<std::size_t>(i)] ? x - s.step[static_cast<std::size_t>(i)] : x;
}

// The largest x no larger than `top` that some subset of `steps` (heaviest
// first) reaches, or -1 when the sets grow past their bound. A sum that
// cannot climb back to `floor` with the loads still to come is dropped: a
// greedy choice has already reached `floor`.
std::int64_t largestReachable(SumSearch::State& s, const std::vector<std::int64_t>& steps,
                              std::int64_t top, std::int64_t floor) {
  // The layouts first, which cost little, so that sets past their bound are
  // known before any of their bits are filled.
  std::vector<std::vector<SumStretch>> layouts(steps.size() + 1);
  layouts[0].push_back(SumStretch{0, 1, 0});
  std::int64_t rest = 0;
  for (std::int64_t b : steps) rest += b;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    rest -= steps[i];
    spreadLayout(layouts[i], steps[i], std::max<std::int64_t>(0, floor - rest), top, kMostStretches,
                 layouts[i + 1]);
    if (layoutBits(layouts[i + 1]) > kMostSetBits) return -1;
  }
  SumSet sums, next;
  sums.stretches = layouts[0];
  allocateBits(sums);
  insert(sums, 0);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    next.stretches = layouts[i + 1];
    allocateBits(next);
    orShifted(next, sums, 0);
    orShifted(next, sums, steps[i]);
    std::swap(sums, next);
    s.progress->update(ProgressStage::kLeastDifference,
                       static_cast<double>(i + 1) / static_cast<double>(steps.size()));
  }
  return largestAtMost(sums, top);
}

// An open-addressing table of counted places: (block, x) to the subsets that
// end a walk from there and their loads. The counts are kept in a word each,
// as nearly all fit one; the few that pass 64 bits (sets of many equal or
// light loads) stand in a table of their own.
struct Counted {
  WideCount subsets;
  WideCount loads;
};

class PlaceCounts {
 public:
  // False when `key` is not kept; else fills `counted`.
  bool find(std::uint64_t key, Counted& counted) const {
    if (keys_.empty()) return false;
    for (std::size_t at = slot(key);; at = (at + 1) & (keys_.size() - 1)) {
      if (keys_[at] == kEmpty) return false;
      if (keys_[at] != key) continue;
      const Narrow& narrow = values_[at];
      if (narrow.subsets == kWide) {
        counted = wide_.at(key);
      } else {
        counted = Counted{narrow.subsets, narrow.loads};
      }
      return true;
    }
  }

  // False, and nothing kept, once kMostPlaces are kept.
  bool insert(std::uint64_t key, const Counted& value) {
    if (used_ >= kMostPlaces) return false;
    if (value.subsets.high != 0 || value.loads.high != 0 || value.subsets.low == kWide) {
      wide_.emplace(key, value);
      place(key, Narrow{kWide, 0});
    } else {
      place(key, Narrow{value.subsets.low, value.loads.low});
    }
    ++used_;
    return true;
  }

  std::size_t used() const { return used_; }

 private:
  struct Narrow {
    std::uint64_t subsets = 0;
    std::uint64_t loads = 0;
  };
  static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};
  // A count that stands in wide_ instead.
  static constexpr std::uint64_t kWide = ~std::uint64_t{0};

  std::size_t slot(std::uint64_t key) const {
    const int bits = std::countr_zero(keys_.size());
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - bits));
  }

  void place(std::uint64_t key, const Narrow& value) {
    if (2 * (used_ + 1) > keys_.size()) grow();
    std::size_t at = slot(key);
    while (keys_[at] != kEmpty) at = (at + 1) & (keys_.size() - 1);
    keys_[at] = key;
    values_[at] = value;
  }

  void grow() {
    std::vector<std::uint64_t> keys(std::max<std::size_t>(1024, 2 * keys_.size()), kEmpty);
    std::vector<Narrow> values(keys.size());
    keys.swap(keys_);
    values.swap(values_);
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (keys[i] != kEmpty) place(keys[i], values[i]);
    }
  }

  std::vector<std::uint64_t> keys_;
  std::vector<Narrow> values_;
  std::unordered_map<std::uint64_t, Counted> wide_;
  std::size_t used_ = 0;
};

struct Counter {
  SumSearch::State& search;
  PlaceCounts places;
  bool full = false;
};

int lastBlock(const SumSearch::State& s) { return static_cast<int>(s.blockFirst.size()) - 1; }

Counted countFrom(Counter& counter, int block, std::int64_t x);

// Adds to `total` the walks through block `block` from load `load` on,
// `chosen` of its loads chosen so far.
void countBlock(Counter& counter, int block, int load, std::int64_t x, int chosen, Counted& total) {
  const SumSearch::State& s = counter.search;
  if (x < 0 || counter.full) return;
  if (load == s.blockFirst[static_cast<std::size_t>(block) + 1]) {
    if (!contains(s.reach[static_cast<std::size_t>(block) + 1], x)) return;
    const Counted below = countFrom(counter, block + 1, x);
    total.subsets = total.subsets + below.subsets;
    total.loads = total.loads + below.loads;
    if (chosen > 0) total.loads = total.loads + below.subsets * static_cast<std::uint64_t>(chosen);
    return;
  }
  countBlock(counter, block, load + 1, whenChosen(s, load, x), chosen + 1, total);
  countBlock(counter, block, load + 1, whenLeftOut(s, load, x), chosen, total);
}

// The walks from x before block `block`, which its table holds.
Counted countFrom(Counter& counter, int block, std::int64_t x) {
  if (block == lastBlock(counter.search)) return Counted{1, 0};
  const std::uint64_t key =
      (static_cast<std::uint64_t>(block) << 48) | static_cast<std::uint64_t>(x);
  if (Counted known; counter.places.find(key, known)) return known;
  Counted total;
  countBlock(counter, block, counter.search.blockFirst[static_cast<std::size_t>(block)], x, 0,
             total);
  if (!counter.places.insert(key, total)) counter.full = true;
  if ((counter.places.used() & 0xFFF) == 0) {
    counter.search.progress->update(
        ProgressStage::kCounting,
        static_cast<double>(counter.places.used()) / static_cast<double>(kMostPlaces));
  }
  return total;
}

// Calls visit(found) for each non-empty subset that reaches target t, chosen
// loads first, until visit returns false; returns false then.
template <typename Visit>
bool walkBlock(const SumSearch::State& s, int block, int load, std::int64_t x, FoundSubset found,
               int size, int t, Visit& visit) {
  if (x < 0) return true;
  if (load == s.blockFirst[static_cast<std::size_t>(block) + 1]) {
    if (!contains(s.reach[static_cast<std::size_t>(block) + 1], x)) return true;
    if (block + 1 == lastBlock(s)) {
      if (size == 0) return true;  // the empty subset is never examined
      setSizeAndTarget(found, size, t);
      return visit(found);
    }
    return walkBlock(s, block + 1, load, x, found, size, t, visit);
  }
  FoundSubset with = found;
  addLoad(with, load);
  if (!walkBlock(s, block, load + 1, whenChosen(s, load, x), with, size + 1, t, visit))
    return false;
  return walkBlock(s, block, load + 1, whenLeftOut(s, load, x), found, size, t, visit);
}

template <typename Visit>
void walkSolutions(const SumSearch::State& s, Visit visit) {
  for (int t = 0; t < s.targets.count; ++t) {
    if (!contains(s.reach[0], s.start[t])) continue;
    if (!walkBlock(s, 0, 1, s.start[t], FoundSubset{}, 0, t, visit)) return;
  }
}

// Chooses the blocks and fills the walk's tables; false when they would pass
// their bound.
bool buildTables(SumSearch::State& s) {
  const int n = s.n;
  std::vector<std::int64_t> after(static_cast<std::size_t>(n) + 2, 0);  // steps from load i on
  for (int i = n; i >= 1; --i)
    after[static_cast<std::size_t>(i)] =
        after[static_cast<std::size_t>(i) + 1] + s.step[static_cast<std::size_t>(i)];
  // The places a walk can be in before each load, as stretches.
  std::vector<std::vector<SumStretch>> layouts(static_cast<std::size_t>(n) + 2);
  std::vector<std::int64_t> starts(s.start, s.start + s.targets.count);
  std::sort(starts.begin(), starts.end());
  for (std::int64_t x : starts) {
    if (x < 0 || x > after[1]) continue;
    if (!layouts[1].empty() && layouts[1].back().low + layouts[1].back().count > x) continue;
    layouts[1].push_back(SumStretch{x, 1, 0});
  }
  std::int64_t widest = layoutBits(layouts[1]);
  for (int i = 1; i <= n; ++i) {
    const std::size_t at = static_cast<std::size_t>(i);
    spreadLayout(layouts[at], -s.step[at], 0, after[at + 1], kMostStretches, layouts[at + 1]);
    widest = std::max(widest, layoutBits(layouts[at + 1]));
    if (2 * widest > kMostTableBits) return false;
  }
  // The fewest loads per block whose tables stay within the bound.
  int blockLoads = s.bounds.blockLoads > 0 ? s.bounds.blockLoads : 1;
  for (; s.bounds.blockLoads == 0; blockLoads *= 2) {
    if (blockLoads > kMostBlockLoads) return false;
    std::int64_t bits = 2 * widest;
    for (int i = 1; i <= n + 1; i += blockLoads)
      bits += layoutBits(layouts[static_cast<std::size_t>(i)]);
    if (bits <= kMostTableBits) break;
  }
  s.blockFirst.clear();
  for (int i = 1; i <= n; i += blockLoads) s.blockFirst.push_back(i);
  s.blockFirst.push_back(n + 1);
  s.reach.assign(s.blockFirst.size(), SumSet{});
  // From the last load back: a place can end the walk when one of its two
  // moves reaches a place that can.
  SumSet rolling[2];
  SumSet* below = &s.reach.back();
  below->stretches = layouts[static_cast<std::size_t>(n) + 1];
  allocateBits(*below);
  if (!below->stretches.empty()) insert(*below, 0);
  bool belowKept = true;
  for (int i = n; i >= 1; --i) {
    const std::size_t at = static_cast<std::size_t>(i);
    const bool kept = (i - 1) % blockLoads == 0;
    SumSet* here =
        kept ? &s.reach[static_cast<std::size_t>((i - 1) / blockLoads)] : &rolling[at & 1];
    here->stretches = layouts[at];
    allocateBits(*here);
    orShifted(*here, *below, 0);
    orShifted(*here, *below, s.step[at]);
    if (!belowKept) clear(*below);
    below = here;
    belowKept = kept;
    s.progress->update(ProgressStage::kCounting, 0.5 * (n - i + 1) / n);
  }
  return true;
}

}  // namespace

SumSearch::SumSearch(const FixedMass* w, int n, SumSearchBounds bounds) {
  s_.w = w;
  s_.n = n;
  s_.bounds = bounds;
}

bool SumSearch::prepare(std::uint64_t, Progress& progress) {
  State& s = s_;
  const FixedMass* w = s.w;
  const int n = s.n;
  s.progress = &progress;
  s.size = ListingSize();
  s.size.known = true;
  s.size.complete = true;
  s.writes = false;
  s.reach.clear();
  s.blockFirst.clear();
  if (!halfOfTotal(w, n, s.half)) return true;
  std::int64_t total = 0, negatives = 0, divisor = 0;
  for (int i = 1; i <= n; ++i) {
    total += w[i];
    if (w[i] < 0) negatives += w[i];
    divisor = std::gcd(divisor, std::int64_t{w[i]});
  }
  // The mirror that halves the work needs an even total, which masses in
  // tenths of a gram, each a multiple of 10, always give.
  if (2 * s.half != total) return false;
  if (divisor == 0) divisor = 1;  // every mass is 0: every subset sums to 0
  s.step.assign(static_cast<std::size_t>(n) + 1, 0);
  s.negative.assign(static_cast<std::size_t>(n) + 1, false);
  std::int64_t steps = 0;
  for (int i = 1; i <= n; ++i) {
    const std::size_t at = static_cast<std::size_t>(i);
    s.negative[at] = w[i] < 0;
    s.step[at] = (w[i] < 0 ? -std::int64_t{w[i]} : std::int64_t{w[i]}) / divisor;
    steps += s.step[at];
  }
  progress.start();
  // A greedy choice, heaviest first, that stops short of the half: often the
  // half itself, which nothing can beat.
  const std::int64_t top = steps / 2;
  std::vector<std::int64_t> sorted(s.step.begin() + 1, s.step.end());
  std::sort(sorted.begin(), sorted.end(), std::greater<>());
  std::int64_t greedy = 0;
  for (std::int64_t b : sorted) {
    if (greedy + b <= top) greedy += b;
  }
  // Declining leaves no tables and no progress line behind.
  auto decline = [&s] {
    s.reach.clear();
    s.progress->finish();
    return false;
  };
  const std::int64_t nearest = greedy == top ? top : largestReachable(s, sorted, top, greedy);
  if (nearest < 0) return decline();
  s.progress->update(ProgressStage::kLeastDifference, 1.0);
  // x = nearest and its mirror steps - nearest are the nearest places to the
  // half; the full set mirrors the empty one, so some non-empty subset is
  // always among them.
  s.least = (total - 2 * negatives) / 2 - divisor * nearest;
  s.size.least = s.least;
  s.writes = s.least <= 2 * s.half;
  if (!s.writes) return true;
  s.targets = targetsAt(s.half, s.least);
  for (int t = 0; t < s.targets.count; ++t) s.start[t] = (s.targets.sum[t] - negatives) / divisor;
  if (!buildTables(s)) return decline();

  Counter counter{s, {}, false};
  WideCount subsets[2], loads[2];
  for (int t = 0; t < s.targets.count; ++t) {
    if (!contains(s.reach[0], s.start[t])) continue;
    const Counted c = countFrom(counter, 0, s.start[t]);
    subsets[t] = c.subsets;
    loads[t] = c.loads;
    // The empty subset, which sums to 0, is never examined.
    if (s.targets.sum[t] == 0) subsets[t] = subsets[t] - 1;
  }
  if (counter.full) return decline();
  BlockSizes sizes;
  measureBlocks(w, n, s.targets.sum, 2 * s.half, sizes);
  // Exact at any size: 128 bits hold the counts of 100 loads.
  s.size.solutions = subsets[0] + subsets[1];
  s.size.bytes = listingBytes(sizes, subsets, loads);
  walkSolutions(s, [&](const FoundSubset& found) {
    s.size.example = loadsOf(found, n);
    return false;
  });
  return true;
}

SearchCounts SumSearch::write(ListingSink& sink, Progress& progress) {
  State& s = s_;
  s.progress = &progress;
  SearchCounts counts;
  if (s.n <= 0) return counts;
  counts.viewed = viewedAfter(s.n);
  if (!s.writes || s.size.solutions == 0) {
    s.reach.clear();
    progress.finish();
    return counts;
  }
  const LoadRanges ranges = splitIntoRanges(s.n);
  // A listing that is written fits a disk, and 64 bits.
  const std::uint64_t solutions = cappedTo64(s.size.solutions);
  sink.begin(ListingShape{s.w,
                          s.n,
                          ranges,
                          {s.targets.sum[0], s.targets.sum[1]},
                          2 * s.half,
                          cappedTo64(s.size.bytes)});
  // A listing that fits one batch is gathered in one walk; a longer one in
  // one walk per batch, each taking the solutions after the last written.
  const std::size_t batchMost =
      s.bounds.batchSolutions > 0 ? s.bounds.batchSolutions : kMostBatchSolutions;
  const bool oneBatch = solutions <= batchMost;
  const std::size_t most =
      oneBatch ? static_cast<std::size_t>(solutions) : std::max<std::size_t>(1, batchMost / 2);
  SolutionBatch batches[2];
  std::uint64_t number = 0;
  for (int pass = 0;; ++pass) {
    SolutionBatch& batch = batches[pass & 1];
    startBatch(batch, most, pass == 0 ? nullptr : &batches[(pass + 1) & 1]);
    batch.found.reserve(oneBatch ? most : 2 * most);
    walkSolutions(s, [&](const FoundSubset& found) {
      addToBatch(batch, found);
      return true;
    });
    const bool last = finishBatch(batch);
    if (last) s.reach.clear();  // the walk is done; its tables' memory goes to the listing
    number = listBatch(sink, batch, ranges, number);
    if (last || sink.failed() || batch.found.empty()) break;
  }
  sink.end();
  progress.finish();
  counts.solutions = number;
  return counts;
}

}  // namespace loadsplit
