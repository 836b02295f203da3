/*
 * Guards the part layout of because(): lead-in, reason, full stop. The reason must stay at index 1
 * as a part of its own.
 */
#include "common/status.h"

#include <gtest/gtest.h>

#include <string>

#include "common/texts.h"

namespace loadsplit {

namespace {

TEST(Status, ReasonOfAFileErrorIsAPartOfItsOwn) {
  const Status told = failure().because(FileError::kHeldOpen);
  ASSERT_EQ(told.parts.size(), 3u);
  EXPECT_EQ(told.parts[1].bytes, std::string(texts::kReasonHeldOpen));
  EXPECT_TRUE(failure().because(FileError::kNone).parts.empty()) << "no error, no reason";
}

}  // namespace

}  // namespace loadsplit
