/*
 * Checks how much of a text may go into a widget whose capacity is counted in UTF-16 units, given
 * the text already outside it. Two tables feed the tests: Fit answers how many bytes of a known
 * text go in, and Admits whether an insertion known only by its length does. Outside wraps each
 * row's sizes and gives the rule a callback for the unit count, which sets a flag when called. So
 * every row checks both the answer and whether the units had to be counted.
 */
#include "editor/CapacityRule.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using editor::CCapacityRule;

constexpr int kNoUnits = -1;  // the outside text is given by its bytes alone

struct Text {
  size_t bytes;
  int units;
};

// The outside text, noting whether the rule asked for its units.
CCapacityRule::Outside Outside(Text t, bool& asked) {
  // With no callback `asked` cannot become true, so such a row must expect `counts` false.
  if (t.units == kNoUnits) return {t.bytes, {}};
  return {t.bytes, [t, &asked] {
            asked = true;
            return static_cast<size_t>(t.units);
          }};
}

struct FitCase {
  const char* what;
  int capacity;
  Text outside;
  std::string text;  // the widget's UTF-8
  // Room given back by what the insertion replaces. It holds even on an overfull text: capacity 2,
  // 5 units outside and 1 spare still let one byte of "ab" in.
  size_t spare;
  size_t fits;  // bytes
  bool counts;  // the outside's units are asked
};

// "あ" is 3 bytes, one unit; "😀" 4 bytes, two units.
const FitCase kFits[] = {
    {"fits by its bytes, nothing counted", 10, {5, 3}, "abcde", 0, 5, false},
    {"an empty text", 0, {0, 0}, "", 0, 0, false},
    {"over by bytes, within by units", 10, {9, 3}, "abc", 0, 3, true},
    {"cut at the capacity", 5, {2, 2}, "abcdef", 0, 3, true},
    {"a character counts once, whatever its bytes",
     3,
     {0, 0},
     "a\xE3\x81\x82\xE3\x81\x84",
     0,
     7,
     true},
    {"cut before a character, never inside", 2, {0, 0}, "a\xE3\x81\x82\xE3\x81\x84", 0, 4, true},
    {"a pair beyond the BMP stays whole", 3, {0, 0}, "ab\xF0\x9F\x98\x80", 0, 2, true},
    {"a pair beyond the BMP fits in two", 4, {0, 0}, "ab\xF0\x9F\x98\x80", 0, 6, true},
    {"bytes that are no UTF-8 take one each",
     2,
     {0, 0},
     "\xFF\xFE"
     "a",
     0,
     2,
     true},
    {"half a character is bytes of one each", 1, {0, 0}, "\xE3\x81", 0, 1, true},
    {"a full text refuses", 4, {4, 4}, "a", 0, 0, true},
    {"a text over the capacity refuses", 2, {5, 5}, "a", 0, 0, true},
    {"a negative capacity is none", -3, {0, 0}, "a", 0, 0, true},
    {"a composition given back makes room", 4, {4, 4}, "ab", 2, 2, false},
    {"only as much as it gives back", 4, {4, 4}, "abc", 1, 1, true},
    {"given back on a text over the capacity", 2, {5, 5}, "ab", 1, 1, true},
    {"what gives way is the whole text", 3, {0, kNoUnits}, "abcd", 0, 3, false},
};

TEST(CapacityRule, FitsWholeCharactersAndCountsOnlyWhenTheBytesLeaveDoubt) {
  for (const FitCase& c : kFits) {
    SCOPED_TRACE(c.what);
    bool asked = false;
    const CCapacityRule rule(c.capacity);
    // UTF-8 never has fewer bytes than UTF-16 units, so a byte total within the capacity settles
    // the matter. With capacity 10, 9 bytes outside and "abc" make 12, so the units are asked: 3 +
    // 3 fit.
    EXPECT_EQ(rule.Fit(c.text, Outside(c.outside, asked), c.spare), c.fits);
    EXPECT_EQ(asked, c.counts);
  }
}

struct AdmitCase {
  const char* what;
  int capacity;
  Text outside;
  // In units: with capacity 10 and 3 units outside, 7 is admitted and 8 is not.
  size_t length;
  bool admits;
  bool counts;
};

// An insertion the widget makes itself goes in whole or not at all.
const AdmitCase kAdmits[] = {
    {"room by bytes", 10, {6, 2}, 4, true, false},
    {"room by units only", 10, {9, 3}, 5, true, true},
    {"exactly full", 10, {9, 3}, 7, true, true},
    {"one unit short", 10, {9, 3}, 8, false, true},
    {"a text over the capacity", 2, {5, 5}, 1, false, true},
};

TEST(CapacityRule, AnInsertionOfUnknownTextGoesInWholeOrIsRefused) {
  for (const AdmitCase& c : kAdmits) {
    SCOPED_TRACE(c.what);
    bool asked = false;
    const CCapacityRule rule(c.capacity);
    EXPECT_EQ(rule.Admits(c.length, Outside(c.outside, asked)), c.admits);
    EXPECT_EQ(asked, c.counts);
  }
}

}  // namespace
