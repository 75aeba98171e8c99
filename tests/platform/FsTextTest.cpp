#include "platform/FsText.h"

#include <gtest/gtest.h>

#include <string>

#include "codec/TextCodec.h"

namespace {

using namespace platform;
using namespace codec;

std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

TEST(FsText, EveryByteAndEveryPairOfBytesComesBackExactly) {
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    const std::u16string text = FsToUtf16(one);
    ASSERT_EQ(text.size(), 1u) << b;
    // ASCII is itself; every other byte alone is no UTF-8 and becomes its escape.
    EXPECT_EQ(static_cast<int>(text[0]), b < 0x80 ? b : 0xDC00 + b) << b;
    EXPECT_EQ(Utf16ToFs(text), one) << b;
  }
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; ++b) {
      const std::string two = Bytes({a, b});
      ASSERT_EQ(Utf16ToFs(FsToUtf16(two)), two) << a << " " << b;
    }
}

TEST(FsText, Utf8NamesDecodeToTheirCharactersAndRawBytesToEscapes) {
  struct Case {
    std::string bytes;
    std::u16string text;
  } cases[] = {
      {"caf\xC3\xA9.cgi", u"café.cgi"},
      {"\xED\x95\x9C\xEA\xB8\x80.cgi", u"한글.cgi"},
      {"\xF0\xA0\x80\x8B", u"\U0002000B"},  // beyond the BMP: a pair
      {"x\xFF.cgi", std::u16string(u"x") + char16_t(0xDCFF) + u".cgi"},
      {"\xE3\x81", {char16_t(0xDCE3), char16_t(0xDC81)}},  // a cut character
      {"\xC0\xAF", {char16_t(0xDCC0), char16_t(0xDCAF)}},  // an overlong form
      // An encoded surrogate half is no UTF-8 either, so an escape never meets its bytes.
      {"\xED\xB3\xBF", {char16_t(0xDCED), char16_t(0xDCB3), char16_t(0xDCBF)}},
      {"\x82\xA0", {char16_t(0xDC82), char16_t(0xDCA0)}},  // Shift-JIS bytes
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FsToUtf16(c.bytes), c.text) << c.bytes;
    EXPECT_EQ(Utf16ToFs(c.text), c.bytes) << c.bytes;
  }
  // Text that no bytes made: a lone half outside the escapes has no byte to become.
  EXPECT_EQ(Utf16ToFs(std::u16string(1, char16_t(0xD800)) + u"x"), "\xEF\xBF\xBDx");
  EXPECT_EQ(Utf16ToFs(std::u16string(1, char16_t(0xDC41))), "\xEF\xBF\xBD");
}

TEST(FsText, PercentDecodingGivesTheRawBytes) {
  EXPECT_EQ(PercentDecode("/tmp/x%FF.cgi"), "/tmp/x\xFF.cgi");
  EXPECT_EQ(PercentDecode("/caf%C3%a9%20b"), "/caf\xC3\xA9 b");
  EXPECT_EQ(PercentDecode("100%"), "100%");
  EXPECT_EQ(PercentDecode("%G1%4"), "%G1%4");
}

TEST(Utf8, CharactersCutTailsAndScriptText) {
  char32_t cp = 0;
  EXPECT_EQ(Utf8CharAt("\xF0\xA0\x80\x8B", 0, cp), 4u);
  EXPECT_EQ(cp, U'\U0002000B');
  EXPECT_EQ(Utf8CharAt("a\xC3\xA9", 1, cp), 2u);
  EXPECT_EQ(cp, U'é');
  for (const char* invalid : {"\x80", "\xC1\x81", "\xE0\x9F\xBF", "\xED\xA0\x80",
                              "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xFF", "\xE3\x81"})
    EXPECT_EQ(Utf8CharAt(invalid, 0, cp), 0u) << invalid;

  struct Tail {
    const char* text;
    size_t cut;
  } tails[] = {{"ab", 0},           {"a\xC3", 1},        {"a\xE3\x81", 2}, {"\xF0\x9F\x98", 3},
               {"\xE3\x81\x82", 0}, {"\xE0\x80", 0},     {"\xED\xA0", 0},  {"\xF4\x90", 0},
               {"x\x81", 0},        {"\xC3\xA9\xF0", 1}, {"\xF8", 0}};
  for (const Tail& t : tails) EXPECT_EQ(Utf8CutTail(t.text), t.cut) << t.text;

  EXPECT_TRUE(IsUtf8Text("print \"\xC3\xA9\";\n"));
  EXPECT_FALSE(IsUtf8Text("print 1;\n"));    // ASCII decides nothing
  EXPECT_FALSE(IsUtf8Text("\xC3\xA9\xFF"));  // one invalid byte: not UTF-8
  EXPECT_FALSE(IsUtf8Text("\x82\xA0"));      // Shift-JIS
  EXPECT_TRUE(IsValidUtf8(""));
  EXPECT_TRUE(IsValidUtf8("abc"));
}

}  // namespace
