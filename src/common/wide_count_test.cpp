// Wide counts against figures worked out by hand: carries between the
// words, products that pass 64 bits, the stop at the most 128 bits hold,
// and the digits shown for each.

#include "common/wide_count.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace loadsplit {
namespace {

constexpr std::uint64_t kAll = ~std::uint64_t{0};

TEST(WideCount, AddsMultipliesAndShowsItsDigits) {
  const struct {
    const char* name;
    WideCount value;
    const char* digits;
  } cases[] = {
      {"zero", WideCount{}, "0"},
      {"a 64-bit count", WideCount{1234567890123456789u}, "1234567890123456789"},
      {"the most 64 bits hold", WideCount{kAll}, "18446744073709551615"},
      {"a carry into the high word", WideCount{kAll} + WideCount{1}, "18446744073709551616"},
      {"two high words", WideCount{1, 0} + WideCount{1, kAll}, "55340232221128654847"},
      {"a product past 64 bits", WideCount{kAll} * kAll,
       "340282366920938463426481119284349108225"},
      // Of the size of C(100, 50), the most first parts 100 loads can have.
      {"thirty digits", WideCount{100891344545564193u} * 1000000000000u,
       "100891344545564193000000000000"},
      {"the most 128 bits hold", kMostWide, "340282366920938463463374607431768211455"},
      {"a sum past it stops there", kMostWide + WideCount{1}, "340282366920938463463374607431768211455"},
      {"a product past it stops there", WideCount{1, 0} * (std::uint64_t{1} << 63) * 2,
       "340282366920938463463374607431768211455"},
      {"a difference that borrows", WideCount{1, 0} - WideCount{1}, "18446744073709551615"},
      {"a difference below zero is zero", WideCount{5} - WideCount{1, 0}, "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decimalText(c.value), c.digits);
  }
}

TEST(WideCount, OrdersAndCapsAsItsNumbers) {
  EXPECT_LT(WideCount{kAll}, WideCount(1, 0));
  EXPECT_GT(WideCount(1, 0), WideCount{kAll});
  EXPECT_EQ(WideCount{7}, std::uint64_t{7});
  EXPECT_EQ(cappedTo64(WideCount{7}), 7u);
  EXPECT_EQ(cappedTo64(WideCount(1, 0)), kAll);
  EXPECT_DOUBLE_EQ(toDouble(WideCount(1, 0)), 18446744073709551616.0);
}

}  // namespace
}  // namespace loadsplit
