/*
 * Tests the parts of the console that need no terminal: the key hint's fit and erasure, the column
 * count, and the redrawn line's guard. The guard is state of the whole process and nothing reopens
 * it once closed, so a test that needs it free must run before the one that closes it.
 */
#include "platform/console.h"

#include <gtest/gtest.h>

#include <string>

namespace loadsplit {

namespace {

TEST(KeyHint, ShownWhereItFitsAndErasedWithoutATrace) {
  const std::string hint = "  (press)";
  // The hint takes 9 columns. From column 70 it ends at 79, the most that 80 columns allow; from
  // 71 it would reach 80 and is left out whole.
  const struct {
    const char* name;
    int column, width;
    std::string shown;
  } cases[] = {
      {"after a line's text", 40, 80, "  (press)"},
      {"at the start of a line, without its blanks", 0, 80, "(press)"},
      {"just before the last column", 70, 80, "  (press)"},
      {"into the last column: not at all", 71, 80, ""},
      {"an unknown width counts as 80", 71, 0, ""},
  };
  for (const auto& c : cases) {
    const std::string shown = keyHintShown(hint, c.column, c.width);
    EXPECT_EQ(shown, c.shown) << c.name;
    // Back over it, blanks over it, back again: the cursor and the screen
    // are as they were before it.
    const std::string erasure = keyHintErasure(shown);
    EXPECT_EQ(erasure, std::string(shown.size(), '\b') + std::string(shown.size(), ' ') +
                           std::string(shown.size(), '\b'))
        << c.name;
    // From column 40 the hint moves the cursor to 49, and its erasure to 40, 49 and 40 again.
    EXPECT_EQ(columnAfter(columnAfter(c.column, shown, false), erasure, false), c.column) << c.name;
  }
}

TEST(KeyHint, ColumnFollowsWhatWasWritten) {
  const struct {
    const char* name;
    int column;
    std::string bytes;
    bool utf8;
    int expected;
  } cases[] = {
      {"plain text", 3, "abc", false, 6},
      {"a line end starts again", 3, "ab\ncd", false, 2},
      {"a carriage return too", 5, "xy\rz", false, 1},
      {"a backspace, never before 0", 1, "\b\b", false, 0},
      {"UTF-8 letters take one column", 0, "\xD0\xB4\xD0\xB0", true, 2},
      {"CP866 letters one byte each", 0, "\xA4\xA0", false, 2},
      {"a tab to the next stop", 3, "\t", false, 8},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(columnAfter(c.column, c.bytes, c.utf8), c.expected) << c.name;
  }
}

TEST(RedrawnLine, ClosedForGoodByTheInterrupt) {
  ASSERT_TRUE(enterRedrawnLine());
  // Frees the line, so the close below succeeds at once instead of retrying for 100 ms.
  leaveRedrawnLine();
  closeRedrawnLine();
  EXPECT_FALSE(enterRedrawnLine());
  closeRedrawnLine();  // twice is harmless
  EXPECT_FALSE(enterRedrawnLine());
}

}  // namespace

}  // namespace loadsplit
