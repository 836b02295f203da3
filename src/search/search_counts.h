// What a search over the loads reports back: its counts (V and F), and the
// size of its listing where it knows it before writing, exact past 64 bits.
// A search hands its blocks to a listing sink (listing_sink.h); write
// failures stay in the sink's writers for their owner to report.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/format.h"
#include "common/wide_count.h"
#include "listing/listing_files.h"

namespace loadsplit {

struct SearchCounts {
  std::uint64_t viewed = 1;     // V: 1 plus every subset examined (2^n at the end)
  std::uint64_t solutions = 0;  // F: the blocks that stand in the scratch file
};

// How large a listing is, known before its first byte.
struct ListingSize {
  bool known = false;        // the search counted before writing
  bool complete = false;     // counted to the end; otherwise at least this much
  WideCount solutions;       // F, the blocks
  WideCount bytes;           // the blocks on disk
  std::int64_t least = 0;    // the least deviation D
  std::vector<int> example;  // one optimal first part, as load numbers
};

// The half of the total of w[1..n] that every search aims at, in `half`.
// False when there is nothing to write: no loads, or a negative total (no
// deviation is negative, and the best starts at twice the half).
inline bool halfOfTotal(const FixedMass* w, int n, std::int64_t& half) {
  half = 0;
  if (n <= 0) return false;
  std::int64_t total = 0;
  for (int i = 1; i <= n; ++i) total += w[i];
  half = total / 2;
  return 2 * half >= 0;
}

// V once every subset of n loads has been examined: 2^n, or the most a
// counter holds where 2^n does not fit (a run that long never ends anyway).
inline std::uint64_t viewedAfter(int n) {
  return n < 64 ? std::uint64_t{1} << n : ~std::uint64_t{0};
}

// V in decimal, exact for any n: every search examines every subset, so from
// 64 loads on, where no counter holds it, V is 2^n.
inline std::string viewedText(std::uint64_t viewed, int n) {
  if (n >= 64) return powerOfTwoText(n);
  std::string text;
  appendDecimal(text, viewed);
  return text;
}

}  // namespace loadsplit
