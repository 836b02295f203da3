#include "listing/block_sizes.h"

#include <algorithm>
#include <string>
#include <vector>

#include "listing/listing_text.h"
#include "platform/text_file.h"

namespace loadsplit {

void measureBlocks(const FixedMass* w, int n, const std::int64_t firstMasses[2],
                   std::int64_t twoHalves, BlockSizes& sizes) {
  LoadLines lines;
  prepareLoadLines(w, n, lines);
  std::vector<unsigned char> inFirst(static_cast<std::size_t>(n) + 1, 0);
  for (int t = 0; t < 2; ++t) {
    std::string block;
    // Number 0 has one digit, which the numbers are counted apart from.
    appendSolution(block, lines, n, inFirst.data(), 0, firstMasses[t], twoHalves);
    sizes.fixed[t] = onDisk(block).size() - 1;
  }
}

namespace {

constexpr std::uint64_t kMost = ~std::uint64_t{0};

// a + b and a * b, or kMost where they leave 64 bits.
std::uint64_t plus(std::uint64_t a, std::uint64_t b) { return a > kMost - b ? kMost : a + b; }
std::uint64_t times(std::uint64_t a, std::uint64_t b) {
  return b != 0 && a > kMost / b ? kMost : a * b;
}

}  // namespace

std::uint64_t listingBytes(const BlockSizes& sizes, const std::uint64_t subsets[2],
                           const std::uint64_t loads[2]) {
  const std::uint64_t blocks = plus(subsets[0], subsets[1]);
  std::uint64_t bytes = 0;
  // A block's fixed bytes less one for each load of its first part, whose
  // line lacks the blank the second part's lines have.
  for (int t = 0; t < 2; ++t) {
    const std::uint64_t fixed = times(subsets[t], sizes.fixed[t]);
    if (fixed == kMost) return kMost;
    bytes = plus(bytes, fixed - std::min(fixed, loads[t]));
  }
  // The digits of the numbers 1..F: d digits for each number from 10^(d-1) to 10^d - 1.
  std::uint64_t low = 1;
  for (int digits = 1; digits <= 20 && low <= blocks; ++digits) {
    const std::uint64_t high = digits == 20 ? blocks : std::min(blocks, low * 10 - 1);
    bytes = plus(bytes, times(high - low + 1, static_cast<std::uint64_t>(digits)));
    if (digits == 20) break;
    low *= 10;
  }
  return bytes;
}

}  // namespace loadsplit
