/*
 * Checks how much of the caret's line CInputMethod::Around tells, and where caret and anchor fall
 * in that piece. The line and both positions go in as bytes; the piece's length and the positions
 * in it come back in UTF-16 units, which the table compares.
 */
#include "editor/InputMethod.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using editor::CInputMethod;

std::string Repeat(const char* s, size_t times) {
  std::string out;
  while (times--) out += s;
  return out;
}

struct AroundCase {
  const char* what;
  std::string line;
  // Byte offsets from the line's start. The anchor may lie outside: -10 comes back as 0, and 99 on
  // "abc" as 3.
  long caret;
  long anchor;
  size_t textUnits;  // of the text told
  int cursorUnits;
  int anchorUnits;
};

// "あ" is 3 bytes and one unit, "😀" 4 bytes and two units.
TEST(InputMethod, TellsWholeCharactersNearTheCaretInUtf16Units) {
  const long k = CInputMethod::kSurrounding;
  // In the cut case 405 to 8595 is 8190 bytes, 2730 characters, with the caret at (4500 - 405) / 3
  // = 1365.
  const AroundCase cases[] = {
      {"a short line whole", "ab あ cd", 6, 0, 7, 4, 0},
      {"a pair counts two", "\xF0\x9F\x98\x80x", 4, 5, 3, 2, 3},
      {"an anchor on a line before is held at the start", "abc", 2, -10, 3, 2, 0},
      {"an anchor on a line after is held at the end", "abc", 1, 99, 3, 1, 3},
      {"a long line: at most kSurrounding bytes either side", std::string(3 * k, 'a'), k + 10, 0,
       2 * k, k, 0},
      // From byte 404 (inside a character) to byte 8596 (inside one): 405 to 8595.
      {"cut to whole characters at both ends", Repeat("あ", 3000), 4500, 4500, 2730, 1365, 1365},
      {"at the line's start only the right side", Repeat("あ", 3000), 0, 0, 1365, 0, 0},
  };
  for (const AroundCase& c : cases) {
    SCOPED_TRACE(c.what);
    const CInputMethod::Surrounding s = CInputMethod::Around(c.line, c.caret, c.anchor);
    EXPECT_EQ(static_cast<size_t>(s.text.size()), c.textUnits);
    EXPECT_EQ(s.cursor, c.cursorUnits);
    EXPECT_EQ(s.anchor, c.anchorUnits);
  }
  // The same cut again, now comparing the characters themselves.
  const CInputMethod::Surrounding s = CInputMethod::Around(Repeat("あ", 3000), 4500, 0);
  EXPECT_EQ(s.text, QString::fromUtf8(Repeat("あ", 2730).c_str()));
}

}  // namespace
