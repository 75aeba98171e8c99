#include "codec/WidgetText.h"

#include <gtest/gtest.h>

#include <string>

#include "codec/CharSetLoss.h"
#include "codec/TextCodec.h"

namespace {

using codec::CharSet;

// Every byte and every pair of bytes (line breaks aside) between two letters comes back from
// the widget's text as it went in, also when the pair is cut between two pieces, and the
// widget only ever gets valid UTF-8.
TEST(WidgetText, EveryCp932ByteAndPairComesBackUnchanged) {
  int faults = 0;
  for (int a = 0; a < 256; ++a) {
    for (int b = -1; b < 256; ++b) {
      if (a == '\r' || a == '\n' || b == '\r' || b == '\n') continue;
      std::string bytes = "x";
      bytes += static_cast<char>(a);
      if (b >= 0) bytes += static_cast<char>(b);
      const std::string whole = bytes + "y";
      const std::string utf8 = codec::ToWidget(whole);
      std::string cut;
      codec::WidgetCarry carry;
      codec::ToWidget(bytes.substr(0, 2), cut, carry, false);
      codec::ToWidget(bytes.substr(2) + "y", cut, carry, true);
      std::string back;
      codec::FromWidget(utf8, back);
      if (back != whole || cut != utf8 || !codec::IsValidUtf8(utf8)) {
        if (++faults <= 5) ADD_FAILURE() << std::hex << a << " " << b;
      }
    }
  }
  EXPECT_EQ(faults, 0);
}

TEST(WidgetText, UnreadBytesBecomeMarksThatASaveKeeps) {
  // 漢 stays a character; A0 and the lead byte without its trail are marks.
  const std::string shown = codec::ToWidget("\x8A\xBF\xA0\x82");
  EXPECT_EQ(shown, "\xE6\xBC\xA2\xEF\x9E\xA0\xEF\x9E\x82");
  EXPECT_EQ(codec::CountUnheld(shown, CharSet::Sjis), 0u);
  EXPECT_EQ(codec::CountUnheld(shown, CharSet::Ascii), 0u);
  EXPECT_EQ(codec::CountUnheld(shown, CharSet::Euc), 2u);
  // A CR of a file with LF line ends is a mark too, held by every set.
  codec::WidgetCarry keepCr;
  keepCr.keepCr = true;
  std::string crShown;
  codec::ToWidget("a\rb\r\nc", crShown, keepCr, true);
  EXPECT_EQ(crShown,
            "a\xEF\x9C\x8D"
            "b\xEF\x9C\x8D\nc");
  for (const codec::TextCode code : {codec::TextCode::Cp932, codec::TextCode::Utf8}) {
    std::string back;
    codec::FromWidget(crShown, back, code);
    EXPECT_EQ(back, "a\rb\r\r\nc");  // the pane's line break is CR LF
  }
  EXPECT_EQ(codec::CountUnheld(crShown, CharSet::Euc), 0u);
  // Other conversions keep their '?'.
  EXPECT_EQ(codec::Cp932ToUtf8("\xA0"), "?");
  std::string plain;
  codec::AppendUtf8AsCp932("\xEF\x9E\xA0", plain);
  EXPECT_EQ(plain, "?");
}

TEST(WidgetText, UnreadBytesOfAFileAreCountedPerSet) {
  const struct {
    const char* bytes;
    CharSet set;
    size_t unread;
  } kCases[] = {
      {"a\xA0\x80\x82!\x8A\xBF", CharSet::Sjis, 3},
      {"a\xA0\x80\x82!\x8A\xBF", CharSet::Ascii, 3},
      {"\xFA\x4A", CharSet::Sjis, 1},                // IBM's Roman one, which CP932 writes as NEC's
      {"a\x80 \x8F\xB0\xA1 \xA5", CharSet::Euc, 2},  // JIS X 0212 is EUC-JP's; a cut one
      {"\xA5\xF3\x8E", CharSet::Euc, 1},
      {"a\xFF\xC3 \xE3\x81\x82", CharSet::Utf8, 2},
      {"plain", CharSet::Euc, 0},
  };
  for (const auto& c : kCases) EXPECT_EQ(codec::CountUnread(c.bytes, c.set), c.unread) << c.bytes;
}

}  // namespace
