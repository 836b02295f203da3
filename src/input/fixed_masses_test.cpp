#include "input/fixed_masses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace loadsplit {

namespace {

TEST(FixedMasses, ConvertsWrittenGramsExactlyAndCutsTheRest) {
  const struct {
    double kilograms;
    FixedMass expected;
  } cases[] = {
      {1.001, 10010},
      {1.005, 10050},
      {523.417, 5234170},
      {1.234, 12340},
      {900.0, 9000000},
      {0.001, 10},
      {1.0006, 10000},
      {-1.0006, -10000},
      {0.0004, 0},
      {0.0009999, 0},
      {-0.0005, 0},
      {1e-20, 0},
      {214748.364, 2147483640},
      {-214748.364, -2147483640},
      {214748.3649, 2147483640},
      {4.35, 43500},
      {0.3, 3000},
      {8.675, 86750},
  };
  for (const auto& c : cases) {
    LoadTable table;
    table.n = 1;
    table.m[1] = c.kilograms;
    std::vector<FixedMass> w;
    ASSERT_TRUE(toFixedMasses(table, w).ok()) << c.kilograms;
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0], 0);
    EXPECT_EQ(w[1], c.expected) << c.kilograms;
  }
}

TEST(FixedMasses, EveryThreeDecimalMassUpTo900KgIsExact) {
  LoadTable table;
  table.n = 1;
  std::vector<FixedMass> w;
  for (int grams = -900000; grams <= 900000; grams += 7) {
    table.m[1] = grams / 1000.0;
    ASSERT_TRUE(toFixedMasses(table, w).ok());
    ASSERT_EQ(w[1], grams * 10) << grams;
  }
}

TEST(FixedMasses, MassesBeyondAFixedMassNameTheLoad) {
  const double cases[] = {214748.365, -214748.365, 1e300, std::numeric_limits<double>::infinity()};
  for (double kilograms : cases) {
    LoadTable table;
    table.n = 3;
    table.m[1] = 1;
    table.m[2] = 2;
    table.m[3] = kilograms;
    std::vector<FixedMass> w;
    Status status = toFixedMasses(table, w);
    ASSERT_FALSE(status.ok()) << kilograms;
    ASSERT_EQ(status.parts().size(), 2u);
    EXPECT_EQ(status.parts()[1].bytes, "3");
  }
}

}  // namespace

}  // namespace loadsplit
