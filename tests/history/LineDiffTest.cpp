// The line diff against cases whose shortest edit is known.
#include "history/LineDiff.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using history::ChangedLines;
using history::DiffLines;
using history::MarkChanged;
using history::SplitLines;

// The changed lines of each side as a string of marks: "-.-" marks lines 1 and 3.
std::string Marks(const std::vector<bool>& changed) {
  std::string s;
  for (bool c : changed) s += c ? '-' : '.';
  return s;
}

TEST(LineDiff, MarksExactlyTheLinesAShortestEditChanges) {
  const struct {
    const char *before, *after, *marksBefore, *marksAfter;
  } cases[] = {
      {"", "", "", ""},
      {"a\nb\nc\n", "a\nb\nc\n", "...", "..."},
      {"a\nb\nc\n", "a\nB\nc\n", ".-.", ".-."},
      {"a\nb\nc\n", "a\nc\n", ".-.", ".."},
      {"a\nc\n", "a\nb\nc\n", "..", ".-."},
      {"", "x\ny\n", "", "--"},
      {"x\ny\n", "", "--", ""},
      {"a\nb", "a\nb\n", "..", ".."},  // the last line's end is no line of its own
      {"same\nlast", "same\nLast", ".-", ".-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.before) + " | " + c.after);
    // SplitLines gives views into the text, so the text has to outlive a and b. The case strings
    // are literals and do.
    const auto a = SplitLines(c.before);
    const auto b = SplitLines(c.after);
    // The sizes are passed along because the marks cover every line of a side, changed or not. For
    // "a b c" against "a c" the old side has three marks, ".-.", and the new one two, "..".
    const ChangedLines changed = MarkChanged(DiffLines(a, b), a.size(), b.size());
    EXPECT_EQ(Marks(changed.before), c.marksBefore);
    EXPECT_EQ(Marks(changed.after), c.marksAfter);
  }
}

TEST(LineDiff, FindsAShortestEdit) {
  // Myers' own example: five edits at the least.
  const auto a = SplitLines("a\nb\nc\na\nb\nb\na\n");
  const auto b = SplitLines("c\nb\na\nb\na\nc\n");
  const ChangedLines c = MarkChanged(DiffLines(a, b), a.size(), b.size());
  const auto count = [](const std::vector<bool>& v) {
    return std::count(v.begin(), v.end(), true);
  };
  EXPECT_EQ(count(c.before) + count(c.after), 5);
}

TEST(LineDiff, RunsReplayTheOldSideIntoTheNewOne) {
  const auto a = SplitLines("1\n2\n3\n4\n5\n6\n");
  const auto b = SplitLines("0\n1\n3\n4\nX\n6\n7\n");
  std::vector<std::string_view> rebuilt;
  size_t kept = 0;
  // Keep and Add runs alone must give the new side; Remove runs contribute nothing. nOld counts
  // lines in a and nNew lines in b, and a Keep run needs both, as the sides shift: line "3" is
  // a[2] but b[2] only because one line was added and one removed before it.
  for (const history::DiffRun& r : DiffLines(a, b)) {
    for (size_t i = 0; i < r.nCount; ++i) {
      if (r.op == history::DiffRun::Op::Keep) {
        EXPECT_EQ(a[r.nOld + i], b[r.nNew + i]);
        rebuilt.push_back(a[r.nOld + i]);
        ++kept;
      } else if (r.op == history::DiffRun::Op::Add) {
        rebuilt.push_back(b[r.nNew + i]);
      }
    }
  }
  EXPECT_EQ(rebuilt, b);
  // Without this count a diff that removes everything and adds everything would pass as well.
  EXPECT_EQ(kept, 4u);  // 1, 3, 4, 6
}

TEST(LineDiff, AVeryDifferentPairStillEndsWithEveryLineAccountedFor) {
  std::string x, y;
  // No x line equals a y line, so 6000 lines go and 6000 come. That is a heavy load for a
  // shortest-edit search, whose work grows with the number of edits.
  for (int i = 0; i < 6000; ++i) {
    x += "x" + std::to_string(i) + "\n";
    y += "y" + std::to_string(i) + "\n";
  }
  // The shared first and last lines are added before the split, as the views point into these
  // strings.
  x = "head\n" + x + "tail\n";
  y = "head\n" + y + "tail\n";
  const auto a = SplitLines(x);
  const auto b = SplitLines(y);
  const ChangedLines c = MarkChanged(DiffLines(a, b), a.size(), b.size());
  EXPECT_FALSE(c.before.front());
  EXPECT_FALSE(c.after.back());
  // ASSERT stops at the first unmarked line; EXPECT could report thousands. The bound i + 1 < size
  // leaves out "tail".
  for (size_t i = 1; i + 1 < a.size(); ++i) ASSERT_TRUE(c.before[i]) << i;
}

}  // namespace
