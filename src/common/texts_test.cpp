/*
 * Compares three leading bytes of one text, a line end and two Cyrillic letters, which UTF-8 would
 * encode differently.
 */
#include "common/texts.h"

#include <gtest/gtest.h>

#include <string_view>

namespace loadsplit {

namespace {

TEST(Texts, AreHeldAsCp866Bytes) {
  const std::string_view saved = texts::kSavedIn.view().substr(0, 3);
  EXPECT_EQ(saved, "\x0A\x90\xA5");
}

}  // namespace

}  // namespace loadsplit
