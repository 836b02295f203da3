#include "listing/block_assembler.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "listing/listing_text.h"
#include "platform/text_file.h"

namespace loadsplit {

namespace {

// The assembler copies blocks together from pieces; for any subset, split
// into ranges of any lengths, it gives appendSolution's bytes on disk.
TEST(BlockAssembler, AssembledBlocksAreTheFormattedOnesOnDisk) {
  std::mt19937 random(8);
  for (int n : {1, 5, 9, 17, 30}) {
    std::vector<FixedMass> w(static_cast<std::size_t>(n) + 1, 0);
    for (int i = 1; i <= n; ++i) w[i] = static_cast<FixedMass>(random() % 9000000) - 100000;
    LoadLines lines;
    prepareLoadLines(w.data(), n, lines);
    for (int cap : {1, 3, kMaxHalfLoads}) {
      const LoadRanges ranges = splitIntoRanges(n, cap);
      const std::int64_t firstMasses[2] = {123450, -60};
      BlockPieces pieces;
      prepareBlockPieces(w.data(), n, ranges, firstMasses, 99990, pieces);
      for (int repeat = 0; repeat < 20; ++repeat) {
        const std::uint64_t subset = random() & ((std::uint64_t{1} << n) - 1);
        std::vector<unsigned char> inFirst(static_cast<std::size_t>(n) + 1, 0);
        RangeMasks masks;
        for (int i = 1; i <= n; ++i) {
          const bool chosen = (subset >> (n - i)) & 1;
          inFirst[i] = chosen;
          std::uint64_t* mask = i < ranges.firstHalf.first    ? &masks.outer
                                : i < ranges.secondHalf.first ? &masks.firstHalf
                                                              : &masks.secondHalf;
          *mask = (*mask << 1) | (chosen ? 1 : 0);
        }
        const int target = repeat % 2;
        const std::uint64_t number = 1 + random() % 100000000000u;
        std::string expected;
        appendSolution(expected, lines, n, inFirst.data(), number, firstMasses[target], 99990);
        std::vector<char> out(pieces.longest + kBlockSlack);
        char* end = assembleBlock(out.data(), pieces, number, masks, target);
        ASSERT_LE(static_cast<std::size_t>(end - out.data()), pieces.longest);
        EXPECT_EQ(std::string(out.data(), end), onDisk(expected))
            << "n = " << n << ", cap " << cap << ", subset " << subset;
      }
    }
  }
}

}  // namespace

}  // namespace loadsplit
