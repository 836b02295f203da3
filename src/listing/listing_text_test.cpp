/*
 * Pins the listing's exact bytes, for a whole block built through prepared lines and for single
 * lines of each kind.
 */
#include "listing/listing_text.h"

#include <gtest/gtest.h>

#include <string>

namespace loadsplit {

namespace {

TEST(ListingText, HasEveryLineInItsFormat) {
  // Ten-thousandths of a kilogram: 5 is 0.0005 and prints as 0.001. Slot 0 is filler, as loads
  // count from 1.
  const FixedMass w[] = {0, 10010, -20000, 5};
  LoadLines lines;
  prepareLoadLines(w, 3, lines);
  const unsigned char inFirst[] = {0, 1, 0, 1};
  std::string block;
  // The loads sum to -9985, but -9990 is passed: the second mass must be -9990 - 10015 = -20005,
  // printed as -2.001, not load 2's own -2.000.
  appendSolution(block, lines, 3, inFirst, 12, 10015, -9990);
  EXPECT_EQ(block, std::string(texts::kSolutionBefore) + "12" + std::string(texts::kSolutionAfter) +
                       std::string(texts::kFirstPart) + "p[ 1] =   1.001\np[ 3] =   0.001\n" +
                       std::string(texts::kFirstMass) + "  1.002\n" +
                       std::string(texts::kSecondPart) + "p [ 2] =  -2.000\n" +
                       std::string(texts::kSecondMass) + " -2.001\n\n");
}

// Load 100 and its mass outgrow their padding and must widen the line, not be cut.
TEST(ListingText, LoadLinesOfEveryKind) {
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
    SCOPED_TRACE(c.line);
    std::string out;
    appendLoadLine(out, c.kind, c.load, c.mass);
    EXPECT_EQ(out, c.line);
  }
}

}  // namespace

}  // namespace loadsplit
