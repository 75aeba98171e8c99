#include "editor/InsertCheck.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using editor::CCapacityRule;
using editor::CInsertCheck;

struct CheckCase {
  const char* what;
  std::string expected;  // told before the insertion; "" for none
  size_t length;         // what the widget is about to insert, in bytes
  int capacity;
  size_t outside;  // units (and bytes) outside the insertion
  std::optional<std::string> instead;
};

TEST(InsertCheck, CutsTheExpectedTextAndRefusesAWidgetsOwnTextThatDoesNotFit) {
  const CheckCase cases[] = {
      {"a typed text that fits goes in", "abc", 3, 10, 5, std::nullopt},
      {"a typed text is cut at the capacity", "abcdef", 6, 4, 1, "abc"},
      {"a pair of units is not cut in half", "a\xF0\x9F\x98\x80", 5, 2, 0, "a"},
      {"no room: nothing of it", "abc", 3, 4, 4, ""},
      {"the widget's own text that fits goes in", "", 4, 10, 0, std::nullopt},
      {"the widget's own text that does not fit whole goes not in", "", 4, 3, 0, ""},
      {"a text of another length than told is the widget's own", "ab", 5, 4, 0, ""},
      {"an insertion the rule leaves alone", "abcdef", 0, 1, 1, std::nullopt},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.what);
    CInsertCheck check;
    check.Expect(c.expected);
    const CCapacityRule rule(c.capacity);
    EXPECT_EQ(check.Check(c.length, rule, {c.outside, [&] { return c.outside; }}), c.instead);
  }
}

// What a key press told is for its own insertion only.
TEST(InsertCheck, TheExpectedTextIsForgottenAtTheCheck) {
  CInsertCheck check;
  const CCapacityRule rule(4);
  check.Expect("abcdef");
  EXPECT_EQ(check.Check(0, rule, {}), std::nullopt);
  EXPECT_EQ(check.Check(6, rule, {}), "");  // now a text of the widget's own
  check.Expect("abcdef");
  check.Forget();
  EXPECT_EQ(check.Check(6, rule, {}), "");
}

}  // namespace
