#include "listing/block_sizes.h"

#include <algorithm>
#include <string>
#include <vector>

#include "listing/listing_text.h"
#include "platform/text_file.h"

namespace loadsplit {

namespace {

std::uint64_t digitsOf(WideCount a) { return decimalText(a).size(); }

}  // namespace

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

WideCount listingBytes(const BlockSizes& sizes, const WideCount subsets[2],
                       const WideCount loads[2]) {
  const WideCount blocks = subsets[0] + subsets[1];
  WideCount bytes;
  // A block's fixed bytes less one for each load of its first part, whose
  // line lacks the blank the second part's lines have.
  for (int t = 0; t < 2; ++t) bytes = bytes + (subsets[t] * sizes.fixed[t] - loads[t]);
  // The digits of the numbers 1..F: d digits for each number from 10^(d-1) to 10^d - 1.
  for (WideCount low = 1, high = 9; low <= blocks; low = high + 1, high = high * 10 + 9)
    bytes = bytes + (std::min(blocks, high) - low + 1) * digitsOf(low);
  return bytes;
}

WideCount listingBytes(const BlockSizes& sizes, const std::uint64_t subsets[2],
                       const std::uint64_t loads[2]) {
  const WideCount wideSubsets[2] = {subsets[0], subsets[1]};
  const WideCount wideLoads[2] = {loads[0], loads[1]};
  return listingBytes(sizes, wideSubsets, wideLoads);
}

}  // namespace loadsplit
