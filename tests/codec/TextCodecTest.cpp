#include "codec/TextCodec.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <string>

namespace {

using namespace codec;

// iconv's own answer for one unit, or an empty text when it refuses it.
std::string Iconv(const char* to, const char* from, const std::string& in) {
  iconv_t cd = iconv_open(to, from);
  char out[16];
  char* src = const_cast<char*>(in.data());
  char* dst = out;
  size_t srcLeft = in.size(), dstLeft = sizeof out;
  const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1) || srcLeft) return {};
  return std::string(out, sizeof out - dstLeft);
}

TEST(TextCodec, EveryCp932CharacterDecodesAsIconvDoes) {
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (lead > 0x9F && lead < 0xE0) continue;
    for (int trail = 0; trail < 256; ++trail) {
      const std::string pair = {static_cast<char>(lead), static_cast<char>(trail)};
      const std::string expected = Iconv("UTF-16LE", "CP932", pair);
      const std::u16string got = Cp932ToUtf16(pair);
      if (expected.size() != 2) {  // refused: never one character
        EXPECT_EQ(got.size(), 2u) << std::hex << lead << " " << trail;
        continue;
      }
      ASSERT_EQ(got.size(), 1u) << std::hex << lead << " " << trail;
      EXPECT_EQ(static_cast<int>(got[0]), static_cast<unsigned char>(expected[0]) |
                                              static_cast<unsigned char>(expected[1]) << 8)
          << std::hex << lead << " " << trail;
    }
  }
}

TEST(TextCodec, EveryBmpCharacterEncodesAsIconvDoesOrBecomesAQuestionMark) {
  for (int u = 0x80; u < 0x10000; ++u) {
    if (u >= 0xD800 && u <= 0xDFFF) continue;
    const char16_t unit = static_cast<char16_t>(u);
    const std::string utf16(reinterpret_cast<const char*>(&unit), 2);
    const std::string expected = Iconv("CP932", "UTF-16LE", utf16);
    EXPECT_EQ(Utf16ToCp932(std::u16string(1, unit)), expected.empty() ? "?" : expected)
        << std::hex << u;
  }
}

std::string ToUtf8(const std::string& cp932, bool complete = true) {
  std::string out;
  AppendCp932AsUtf8(cp932, out, complete);
  return out;
}

std::string FromUtf8(const std::string& utf8) {
  std::string out;
  AppendUtf8AsCp932(utf8, out);
  return out;
}

// The table conversion to and from UTF-8 agrees with iconv on every character CP932 has.
TEST(TextCodec, EveryCp932CharacterGoesToUtf8AndBackAsIconvDoes) {
  for (int b = 0; b < 256; ++b) {
    if ((b > 0x80 && b <= 0x9F) || b >= 0xE0) continue;  // lead bytes
    const std::string single(1, static_cast<char>(b));
    const std::string expected = Iconv("UTF-8", "CP932", single);
    EXPECT_EQ(ToUtf8(single), expected.empty() ? "?" : expected) << std::hex << b;
  }
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (lead > 0x9F && lead < 0xE0) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      const std::string pair = {static_cast<char>(lead), static_cast<char>(trail)};
      const std::string expected = Iconv("UTF-8", "CP932", pair);
      if (expected.empty()) continue;
      EXPECT_EQ(ToUtf8(pair), expected) << std::hex << lead << " " << trail;
    }
  }
  for (int u = 0x80; u < 0x10000; ++u) {
    if (u >= 0xD800 && u <= 0xDFFF) continue;
    const char16_t unit = static_cast<char16_t>(u);
    const std::string utf8 =
        Iconv("UTF-8", "UTF-16LE", std::string(reinterpret_cast<const char*>(&unit), 2));
    const std::string expected = Iconv("CP932", "UTF-8", utf8);
    EXPECT_EQ(FromUtf8(utf8), expected.empty() ? "?" : expected) << std::hex << u;
  }
}

TEST(TextCodec, Utf8TablesOnBrokenInputAndPieces) {
  EXPECT_EQ(ToUtf8("a\x82"), "a?");  // a lone lead byte at the end
  EXPECT_EQ(ToUtf8("\x82"
                   "A"),
            "?A");  // a lead byte with an invalid trail
  EXPECT_EQ(ToUtf8(std::string("a\0b", 3)), std::string("a\0b", 3));
  EXPECT_EQ(ToUtf8("\xB1"), "\xEF\xBD\xB1");  // half-width katakana: three bytes
  // A piece that ends on a lead byte leaves it for the next one.
  std::string out;
  EXPECT_EQ(AppendCp932AsUtf8("ab\x82", out, false), 2u);
  EXPECT_EQ(out, "ab");
  EXPECT_EQ(AppendCp932AsUtf8("\x82", out, false), 0u);
  EXPECT_EQ(AppendCp932AsUtf8("ab\x82\xA0", out, false), 4u);  // not when it is complete
  EXPECT_EQ(out, "abab\xE3\x81\x82");

  EXPECT_EQ(FromUtf8("\xE3\x81"), "??");           // cut UTF-8: one per byte
  EXPECT_EQ(FromUtf8("\xF0\x9F\x98\x80x"), "?x");  // outside the BMP: one character
  EXPECT_EQ(FromUtf8("\xED\xA0\x80"), "???");      // an encoded surrogate half
  EXPECT_EQ(FromUtf8("\xC0\xAF"), "??");           // an overlong form
  EXPECT_EQ(FromUtf8(std::string("\0\xE3\x81\x82", 4)), std::string("\0\x82\xA0", 3));
}

TEST(TextCodec, InvalidInputBecomesQuestionMarksAndNeverCrashes) {
  EXPECT_EQ(Cp932ToUtf16("a\x82"), u"a?");  // a lone lead byte at the end
  EXPECT_EQ(Cp932ToUtf16("\x82"
                         "A"),
            u"?A");                               // a lead byte with an invalid trail
  EXPECT_EQ(Cp932ToUtf16("\xA0\xFD"), u"??");     // bytes CP932 does not use
  EXPECT_EQ(Utf16ToCp932(u"\U0001F600x"), "?x");  // one character outside the BMP
  EXPECT_EQ(Utf16ToCp932(std::u16string(1, u'\xD800') + u"x"), "?x");  // a lone half
  EXPECT_EQ(Utf8ToCp932("\xE3\x81"), "??");                            // cut UTF-8: one per byte
  EXPECT_EQ(Utf8ToCp932("\xE3\x81\x82"), "\x82\xA0");                  // あ
  EXPECT_EQ(Cp932ToUtf8("\x82\xA0"), "\xE3\x81\x82");
  EXPECT_EQ(Cp932ToUtf16(std::string("a\0b", 3)), std::u16string(u"a\0b", 3));
  EXPECT_EQ(Utf16ToCp932(std::u16string(u"\0\u3042", 2)), std::string("\0\x82\xA0", 3));
}

TEST(TextCodec, ExactConversionTellsWhetherCp932HoldsTheText) {
  struct Case {
    const char* utf8;
    const char* cp932;
    bool exact;
  } cases[] = {
      {"/tmp/a b.cgi", "/tmp/a b.cgi", true},
      {"/tmp/スクリプト.pl", "/tmp/\x83X\x83N\x83\x8A\x83v\x83g.pl", true},
      {"/tmp/ｱ.pl", "/tmp/\xB1.pl", true},
      {"/tmp/café.cgi", "/tmp/caf??.cgi", false},   // no such character
      {"/tmp/〜.cgi", "/tmp/\x81\x60.cgi", false},  // comes back as ～ (U+FF5E)
      {"/tmp/¥.cgi", "/tmp/\\.cgi", false},         // comes back as a backslash
      {"/tmp/\xFF.cgi", "/tmp/?.cgi", false},       // not UTF-8 at all
      {"/tmp/😀.cgi", "/tmp/????.cgi", false},
  };
  for (const Case& c : cases) {
    std::string cp932 = "stale";
    EXPECT_EQ(Utf8ToCp932Exact(c.utf8, cp932), c.exact) << c.utf8;
    EXPECT_EQ(cp932, c.cp932) << c.utf8;
    EXPECT_EQ(cp932, Utf8ToCp932(c.utf8));
  }
}

}  // namespace
