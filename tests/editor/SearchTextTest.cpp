#include "editor/SearchText.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/TextCodec.h"

namespace {

using editor::FindNoCase;
using editor::ReplaceAllCp932;

std::u16string U(const char* utf8) { return platform::Cp932ToUtf16(platform::Utf8ToCp932(utf8)); }
std::string Sj(const char* utf8) { return platform::Utf8ToCp932(utf8); }

struct FindCase {
  const char* text;
  const char* pattern;
  int from;
  int to;
  int expected;
};

TEST(SearchText, FindNoCaseTable) {
  const FindCase cases[] = {
      {"abc ABC abc", "abc", 0, -1, 0},
      {"abc ABC abc", "abc", 3, -1, 4},   // found without case
      {"abc ABC abc", "ABC", 5, -1, 8},
      {"abc ABC abc", "abc", 9, -1, -1},  // the last one starts before `from`
      {"abc ABC abc", "abc", 0, 2, -1},   // a match must lie wholly inside the range
      {"abc ABC abc", "abc", 4, 7, 4},
      {"abc ABC abc", "abc", 4, 6, -1},
      {"abc", "abc", 0, 99, 0},           // an end past the text is the end
      {"abc", "", 0, -1, -1},             // the empty text finds nothing
      {"abc", "abcd", 0, -1, -1},
      {"abc", "b", 2, 1, -1},
      {"print $Name; # name", "NAME", 8, -1, 15},
      {"ＡＢＣと ａｂｃ", "ａｂｃ", 0, -1, 0},  // full-width letters
      {"ΑΛΦΑ αλφα", "αλφα", 0, -1, 0},       // Greek
      {"Москва", "МОСКВА", 0, -1, 0},          // Cyrillic
      {"ЁЖ ёж", "ёж", 1, -1, 3},
      {"漢字かな漢字", "漢字", 1, -1, 4},
      {"ア", "ｱ", 0, -1, -1},                  // kana width is not letter case
  };
  for (const FindCase& c : cases) {
    EXPECT_EQ(FindNoCase(U(c.text), U(c.pattern), c.from, c.to), c.expected)
        << c.text << " / " << c.pattern << " [" << c.from << ", " << c.to << ")";
  }
}

// The vector scan agrees with a plain loop at every offset and length, including matches that
// straddle its eight-unit steps and the text's end.
TEST(SearchText, FindNoCaseAgreesWithPlainScan) {
  std::mt19937 rng(7);
  const char16_t alphabet[] = {u'a', u'A', u'b', u'B', u'\u2029', u'Ж', u'ж', u'漢'};
  for (int round = 0; round < 300; ++round) {
    std::u16string text(static_cast<size_t>(rng() % 70), u' ');
    for (auto& c : text) c = alphabet[rng() % 8];
    std::u16string pattern(static_cast<size_t>(1 + rng() % 3), u' ');
    for (auto& c : pattern) c = alphabet[rng() % 8];
    const int from = static_cast<int>(rng() % (text.size() + 1));
    const int to = rng() % 4 == 0 ? -1 : static_cast<int>(rng() % (text.size() + 1));
    int expected = -1;
    const int end = to < 0 ? static_cast<int>(text.size()) : to;
    for (int i = from; expected < 0 && i + static_cast<int>(pattern.size()) <= end; ++i) {
      bool ok = true;
      for (size_t j = 0; ok && j < pattern.size(); ++j)
        ok = editor::FoldCase(text[i + j]) == editor::FoldCase(pattern[j]);
      if (ok) expected = i;
    }
    ASSERT_EQ(FindNoCase(text, pattern, from, to), expected) << "round " << round;
  }
}

struct ReplaceCase {
  std::string text;
  std::string search;
  std::string replacement;
  std::string expected;
  int count;
};

TEST(SearchText, ReplaceAllTable) {
  const std::string a = Sj("ア");   // 83 41: its trail byte is 'A'
  const std::string kanji = Sj("亜");  // 88 9F: both bytes could lead
  const ReplaceCase cases[] = {
      {"aaaa", "aa", "b", "bb", 2},           // no overlap
      {"aa", "a", "aa", "aaaa", 2},           // no re-scan of what was put in
      {"abc ABC abc", "abc", "x", "x ABC x", 2},  // letter case counts
      {"abc", "", "x", "abc", 0},             // the empty text replaces nothing
      {"", "a", "x", "", 0},
      {"l1\r\nl2\r\n", "\r\n", "|", "l1|l2|", 2},
      {a, "A", "x", a, 0},                     // never on a trail byte
      {a + "A", "A", "x", a + "x", 1},
      {kanji + "A", "A", "x", kanji + "x", 1}, // a lead-looking trail byte before it
      {kanji + a, "A", "x", kanji + a, 0},     // three lead-looking bytes: still a trail
      {"A" + a + "A" + a, "A", "", a + a, 2},
      {Sj("全て置換"), Sj("置換"), "R", Sj("全て") + "R", 1},
      {"xAx", "A", "AA", "xAAx", 1},
  };
  for (const ReplaceCase& c : cases) {
    int count = -1;
    EXPECT_EQ(ReplaceAllCp932(c.text, c.search, c.replacement, &count), c.expected)
        << c.text << " / " << c.search;
    EXPECT_EQ(count, c.count) << c.text << " / " << c.search;
  }
}

// Against a plain walk over random Shift-JIS text whose double-byte characters carry trail
// bytes that look like the search text (search texts ending in a lead byte included).
TEST(SearchText, ReplaceAllAgreesWithCharacterWalk) {
  const std::vector<std::string> chars = {"A", "B", "a", "\r\n", Sj("ア"), Sj("亜"), Sj("ｱ"),
                                          "\x88\x41", "\x9f\x9f", "\xe0\x42"};
  const std::vector<std::string> searches = {"A", "AB", "\x9f", "\x41\x88", Sj("亜"), "a\r\n"};
  std::mt19937 rng(11);
  for (int round = 0; round < 500; ++round) {
    std::string text;
    const int n = static_cast<int>(rng() % 40);
    for (int i = 0; i < n; ++i) text += chars[rng() % chars.size()];
    const std::string& search = searches[rng() % searches.size()];
    // The characters' starts in the original text; an occurrence may begin only there.
    std::vector<bool> starts(text.size() + 1, false);
    for (size_t i = 0; i < text.size();) {
      starts[i] = true;
      i += editor::IsCp932LeadByte(static_cast<unsigned char>(text[i])) ? 2 : 1;
    }
    std::string expected;
    int expectedCount = 0;
    for (size_t i = 0; i < text.size();) {
      if (starts[i] && text.compare(i, search.size(), search) == 0) {
        expected += "<>";
        ++expectedCount;
        i += search.size();
      } else {
        expected += text[i++];
      }
    }
    int count = -1;
    ASSERT_EQ(ReplaceAllCp932(text, search, "<>", &count), expected) << "round " << round;
    ASSERT_EQ(count, expectedCount);
  }
}

}  // namespace
