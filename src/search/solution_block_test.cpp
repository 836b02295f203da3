/*
 * Checks the text of solution blocks from both sides. Literal expected strings pin down what
 * appendLoadLine and appendSolution write, and appendSolution then serves as the reference for
 * assembleBlock. The two take the same choice of loads in different shapes, a flag per load and a
 * mask per range, so the last test derives both from one random subset before comparing bytes.
 */
#include "search/solution_block.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/text_file.h"

namespace loadsplit {

namespace {

TEST(SolutionBlock, HasEveryLineInItsFormat) {
  // Masses count ten-thousandths, and slot 0 is a filler because loads are numbered from 1.
  const FixedMass w[] = {0, 10010, -20000, 5};
  LoadLines lines;
  prepareLoadLines(w, 3, lines);
  const unsigned char inFirst[] = {0, 1, 0, 1};
  std::string block;
  // The values end in half a thousandth to pin rounding away from zero: 10015 prints as 1.002, and
  // the second part, -9990 - 10015 = -20005, as -2.001.
  appendSolution(block, lines, 3, inFirst, 12, 10015, -9990);
  EXPECT_EQ(block, std::string(texts::kSolutionBefore) + "12" + std::string(texts::kSolutionAfter) +
                       std::string(texts::kFirstPart) + "p[ 1] =   1.001\np[ 3] =   0.001\n" +
                       std::string(texts::kFirstMass) + "  1.002\n" +
                       std::string(texts::kSecondPart) + "p [ 2] =  -2.000\n" +
                       std::string(texts::kSecondMass) + " -2.001\n\n");
}

TEST(SolutionBlock, LoadLinesOfEveryKind) {
  const struct {
    LoadLineKind kind;
    int load;
    FixedMass mass;
    const char* line;
  } cases[] = {
      {LoadLineKind::kFirstPart, 1, 10010, "p[ 1] =   1.001\n"},
      {LoadLineKind::kSecondPart, 9, -20000, "p [ 9] =  -2.000\n"},
      {LoadLineKind::kReport, 10, 5234170, "p[10]= 523.417\n"},
      {LoadLineKind::kReport, 100, 2147483640, "p[100]= 214748.364\n"},
  };
  for (const auto& c : cases) {
    std::string out;
    appendLoadLine(out, c.kind, c.load, c.mass);
    EXPECT_EQ(out, c.line);
  }
}

// The assembler copies blocks together from pieces; for any subset, split
// into ranges of any lengths, it gives appendSolution's bytes on disk.
TEST(SolutionBlock, AssembledBlocksAreTheFormattedOnesOnDisk) {
  // The fixed seed makes a failing subset come back on the next run.
  std::mt19937 random(8);
  for (int n : {1, 5, 9, 17, 30}) {
    std::vector<FixedMass> w(static_cast<std::size_t>(n) + 1, 0);
    for (int i = 1; i <= n; ++i) w[i] = static_cast<FixedMass>(random() % 9000000) - 100000;
    LoadLines lines;
    prepareLoadLines(w.data(), n, lines);
    for (int cap : {1, 3, kMaxHalfLoads}) {
      const LoadRanges ranges = splitIntoRanges(n, cap);
      // These need not match the chosen loads' sum, since both sides print the mass they are
      // given; the second part gets 99990 - 123450 = -23460 or 99990 + 60 = 100050.
      const std::int64_t firstMasses[2] = {123450, -60};
      BlockPieces pieces;
      prepareBlockPieces(w.data(), n, ranges, firstMasses, 99990, pieces);
      for (int repeat = 0; repeat < 20; ++repeat) {
        const std::uint64_t subset = random() & ((std::uint64_t{1} << n) - 1);
        std::vector<unsigned char> inFirst(static_cast<std::size_t>(n) + 1, 0);
        RangeMasks masks;
        for (int i = 1; i <= n; ++i) {
          // Load 1 is the top bit: with n = 5, subset 10010 in binary chooses loads 1 and 4.
          const bool chosen = (subset >> (n - i)) & 1;
          inFirst[i] = chosen;
          // Loads arrive in ascending order, so shifting left leaves each range's first load as
          // its mask's highest bit.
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
