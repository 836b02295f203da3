#include "common/status.h"

#include <gtest/gtest.h>

#include <string>

#include "common/texts.h"

namespace loadsplit {

namespace {

TEST(Status, ReasonOfAFileErrorIsAPartOfItsOwn) {
  const Status told = failure().because(FileError::kHeldOpen);
  ASSERT_EQ(told.parts().size(), 3u);
  EXPECT_EQ(told.parts()[1].bytes, std::string(texts::kReasonHeldOpen));
  EXPECT_TRUE(failure().because(FileError::kNone).parts().empty()) << "no error, no reason";
}

// The kind and the file travel with the text, whatever context is added;
// the first reason told is the status's error.
TEST(Status, CarriesItsErrorAndPathBesideItsText) {
  const Status ok = success();
  EXPECT_TRUE(ok.ok());
  EXPECT_EQ(ok.error(), FileError::kNone);
  EXPECT_EQ(ok.path(), "");
  const Status told = failureAboutFile("a/b.txt", "x")
                          .because(FileError::kNoSpace)
                          .because(FileError::kOther)
                          .text("y");
  EXPECT_FALSE(told.ok());
  EXPECT_EQ(told.error(), FileError::kNoSpace);
  EXPECT_EQ(told.path(), "a/b.txt");
  ASSERT_GE(told.parts().size(), 2u);
  EXPECT_EQ(told.parts()[1].bytes, "a/b.txt");
  EXPECT_TRUE(told.parts()[1].raw);
  EXPECT_EQ(failure("z").error(), FileError::kNone);
}

}  // namespace

}  // namespace loadsplit
