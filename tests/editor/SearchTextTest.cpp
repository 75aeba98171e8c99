#include "editor/SearchText.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "codec/TextCodec.h"

namespace {

using editor::FindNoCase;
using editor::ReplaceAllUtf8;

// Text as the widget holds it: through the program's code page into UTF-8.
std::string W(const char* utf8) { return codec::Cp932ToUtf8(codec::Utf8ToCp932(utf8)); }

// The UTF-8 offset of character `chars` of `text` (a count in UTF-16 units; every character
// here is in the BMP).
int Offset(const std::string& text, int chars) {
  int units = 0;
  size_t i = 0;
  for (; i < text.size() && units < chars; ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++units;
  while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  return static_cast<int>(i);
}

struct FindCase {
  const char* text;
  const char* pattern;
  int from;  // positions in characters, converted to the widget's bytes below
  int to;
  int expected;
};

TEST(SearchText, FindNoCaseTable) {
  const FindCase cases[] = {
      {"abc ABC abc", "abc", 0, -1, 0},
      {"abc ABC abc", "abc", 3, -1, 4},  // found without case
      {"abc ABC abc", "ABC", 5, -1, 8},
      {"abc ABC abc", "abc", 9, -1, -1},  // the last one starts before `from`
      {"abc ABC abc", "abc", 0, 2, -1},   // a match must lie wholly inside the range
      {"abc ABC abc", "abc", 4, 7, 4},
      {"abc ABC abc", "abc", 4, 6, -1},
      {"abc", "abc", 0, 99, 0},  // an end past the text is the end
      {"abc", "", 0, -1, -1},    // the empty text finds nothing
      {"abc", "abcd", 0, -1, -1},
      {"abc", "b", 2, 1, -1},
      {"print $Name; # name", "NAME", 8, -1, 15},
      {"ＡＢＣと ａｂｃ", "ａｂｃ", 0, -1, 0},  // full-width letters
      {"ΑΛΦΑ αλφα", "αλφα", 0, -1, 0},          // Greek
      {"Москва", "МОСКВА", 0, -1, 0},           // Cyrillic
      {"ЁЖ ёж", "ёж", 1, -1, 3},
      {"漢字かな漢字", "漢字", 1, -1, 4},
      {"ア", "ｱ", 0, -1, -1},  // kana width is not letter case
  };
  for (const FindCase& c : cases) {
    const std::string text = W(c.text);
    const int from = Offset(text, c.from);
    const int chars = static_cast<int>(codec::Cp932ToUtf16(codec::Utf8ToCp932(c.text)).size());
    const int to = c.to < 0 || c.to > chars ? c.to : Offset(text, c.to);
    const int expected = c.expected < 0 ? -1 : Offset(text, c.expected);
    EXPECT_EQ(FindNoCase(text, W(c.pattern), from, to), expected)
        << c.text << " / " << c.pattern << " [" << c.from << ", " << c.to << ")";
  }
}

std::string Utf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | c >> 6);
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | c >> 12);
    s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | c >> 18);
    s += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

char32_t Fold(char32_t c) { return c < 0x10000 ? editor::FoldCase(static_cast<char16_t>(c)) : c; }

// The candidate scan agrees with a plain loop over the characters at every offset and length,
// matches that straddle its sixteen-byte steps and the range's end included.
TEST(SearchText, FindNoCaseAgreesWithPlainScan) {
  std::mt19937 rng(7);
  const char32_t alphabet[] = {U'a',  U'A',  U'b',  U'B', U'\n', U'Ж',         U'ж',
                               U'漢', U'Ａ', U'ａ', U'À', U'à',  U'\U0001F600'};
  const size_t letters = sizeof alphabet / sizeof alphabet[0];
  for (int round = 0; round < 500; ++round) {
    std::vector<char32_t> chars(static_cast<size_t>(rng() % 70));
    for (auto& c : chars) c = alphabet[rng() % letters];
    std::vector<char32_t> pattern(static_cast<size_t>(1 + rng() % 3));
    for (auto& c : pattern) c = alphabet[rng() % letters];
    std::string text, pat;
    std::vector<int> offsets;  // of each character, and of the end
    for (char32_t c : chars) {
      offsets.push_back(static_cast<int>(text.size()));
      text += Utf8(c);
    }
    offsets.push_back(static_cast<int>(text.size()));
    for (char32_t c : pattern) pat += Utf8(c);
    const size_t fromChar = rng() % (chars.size() + 1);
    const size_t toChar = rng() % 4 == 0 ? chars.size() : rng() % (chars.size() + 1);
    int expected = -1;
    for (size_t i = fromChar; expected < 0 && i + pattern.size() <= toChar; ++i) {
      bool ok = true;
      for (size_t j = 0; ok && j < pattern.size(); ++j) ok = Fold(chars[i + j]) == Fold(pattern[j]);
      if (ok) expected = offsets[i];
    }
    ASSERT_EQ(FindNoCase(text, pat, offsets[fromChar], offsets[toChar]), expected)
        << "round " << round;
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
  const std::string a = W("あ");  // E3 81 82
  const ReplaceCase cases[] = {
      {"aaaa", "aa", "b", "bb", 2},               // no overlap
      {"aa", "a", "aa", "aaaa", 2},               // no re-scan of what was put in
      {"abc ABC abc", "abc", "x", "x ABC x", 2},  // letter case counts
      {"abc", "", "x", "abc", 0},                 // the empty text replaces nothing
      {"", "a", "x", "", 0},
      {"l1\nl2\n", "\n", "|", "l1|l2|", 2},
      {a + a, "\x81\x82", "x", a + a, 0},  // never inside a character
      {a + a, "\x82", "", a + a, 0},
      {a + "A" + a, "A", "", a + a, 1},
      {W("全て置換"), W("置換"), "R", W("全て") + "R", 1},
      {W("日本語の本"), W("本"), W("書"), W("日書語の書"), 2},
      {"xAx", "A", "AA", "xAAx", 1},
  };
  for (const ReplaceCase& c : cases) {
    int count = -1;
    EXPECT_EQ(ReplaceAllUtf8(c.text, c.search, c.replacement, &count), c.expected)
        << c.text << " / " << c.search;
    EXPECT_EQ(count, c.count) << c.text << " / " << c.search;
  }
}

// Against a plain walk over random UTF-8 text with search texts that are, or begin with, the
// inner bytes of its characters.
TEST(SearchText, ReplaceAllAgreesWithCharacterWalk) {
  const std::vector<std::string> chars = {"A",     "B",    "a",     "\n",       W("ア"),
                                          W("亜"), W("ｱ"), W("あ"), "\xC2\x81", "\xF0\x9F\x98\x80"};
  const std::vector<std::string> searches = {"A",
                                             "AB",
                                             "\x81",
                                             "\x81\x82",
                                             W("亜"),
                                             "a\n",
                                             "\x82"
                                             "A",
                                             W("あ") + "A"};
  std::mt19937 rng(11);
  for (int round = 0; round < 500; ++round) {
    std::string text;
    const int n = static_cast<int>(rng() % 40);
    std::vector<bool> starts;  // an occurrence may begin only at a character's start
    for (int i = 0; i < n; ++i) {
      const std::string& c = chars[rng() % chars.size()];
      starts.push_back(true);
      starts.resize(starts.size() + c.size() - 1, false);
      text += c;
    }
    starts.push_back(true);
    const std::string& search = searches[rng() % searches.size()];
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
    ASSERT_EQ(ReplaceAllUtf8(text, search, "<>", &count), expected) << "round " << round;
    ASSERT_EQ(count, expectedCount);
  }
}

}  // namespace
