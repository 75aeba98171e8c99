#include "platform/TextCodec.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <string>

namespace {

using namespace platform;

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
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      const std::string pair = {static_cast<char>(lead), static_cast<char>(trail)};
      const std::string expected = Iconv("UTF-16LE", "CP932", pair);
      if (expected.size() != 2) continue;
      const std::u16string got = Cp932ToUtf16(pair);
      ASSERT_EQ(got.size(), 1u) << std::hex << lead << " " << trail;
      EXPECT_EQ(static_cast<int>(got[0]),
                static_cast<unsigned char>(expected[0]) | static_cast<unsigned char>(expected[1]) << 8)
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

TEST(TextCodec, InvalidInputBecomesQuestionMarksAndNeverCrashes) {
  EXPECT_EQ(Cp932ToUtf16("a\x82"), u"a?");          // a lone lead byte at the end
  EXPECT_EQ(Cp932ToUtf16("\x82" "A"), u"?A");        // a lead byte with an invalid trail
  EXPECT_EQ(Cp932ToUtf16("\xA0\xFD"), u"??");        // bytes CP932 does not use
  EXPECT_EQ(Utf16ToCp932(u"\U0001F600x"), "?x");     // one character outside the BMP
  EXPECT_EQ(Utf16ToCp932(std::u16string(1, u'\xD800') + u"x"), "?x");  // a lone half
  EXPECT_EQ(Utf8ToCp932("\xE3\x81"), "??");           // cut UTF-8: one per byte
  EXPECT_EQ(Utf8ToCp932("\xE3\x81\x82"), "\x82\xA0");  // あ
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
      {"/tmp/café.cgi", "/tmp/caf??.cgi", false},        // no such character
      {"/tmp/〜.cgi", "/tmp/\x81\x60.cgi", false},      // comes back as ～ (U+FF5E)
      {"/tmp/¥.cgi", "/tmp/\\.cgi", false},              // comes back as a backslash
      {"/tmp/\xFF.cgi", "/tmp/?.cgi", false},             // not UTF-8 at all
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
