#include "codec/CharSetLoss.h"

#include <gtest/gtest.h>

#include "codec/EucConverter.h"
#include "codec/TextCodec.h"
#include "res/Ids.h"

namespace {

std::string Sj(const char* utf8) { return codec::Utf8ToCp932(utf8); }

TEST(CharSetLoss, EucJpHoldsJisX0208Only) {
  struct Case {
    const char* name;
    std::string cp932;
    bool held;
  } cases[] = {
      {"あ", Sj("あ"), true},
      {"漢", Sj("漢"), true},
      {"～ (JIS 1-33)", "\x81\x60", true},
      {"≒ (JIS 2-82)", "\x81\xE0", true},
      {"ヴ", Sj("ヴ"), true},
      {"熙 (JIS 84-6)", "\xEA\xA4", true},
      {"① (NEC row 13)", "\x87\x40", false},
      {"№ (NEC row 13)", "\x87\x82", false},
      {"ⅰ (IBM extension)", "\xFA\x40", false},
      {"纊 (NEC-selected IBM)", "\xED\x40", false},
      {"user area", "\xF0\x40", false},
      {"JIS row 9, unassigned", "\x85\x40", false},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(c.cp932.size(), 2u) << c.name;
    EXPECT_EQ(codec::EucHoldsPair(static_cast<unsigned char>(c.cp932[0]),
                                  static_cast<unsigned char>(c.cp932[1])),
              c.held)
        << c.name;
  }
}

TEST(CharSetLoss, CountsWhatEachSetWritesAsAQuestionMark) {
  // é, 한, 𠀋, 😀 and a combining mark CP932 lacks; ① it has, EUC-JP not; ｱ and ～ both have.
  const std::string text = "ASCII かな漢字 é 한 𠀋 😀 e\xCC\x81 ① ｱ ～ ?\n\xFF";
  EXPECT_EQ(codec::CountUnheld(text, codec::CharSet::Sjis), 6u);  // and the stray byte
  EXPECT_EQ(codec::CountUnheld(text, codec::CharSet::Ascii), 6u);
  EXPECT_EQ(codec::CountUnheld(text, codec::CharSet::Euc), 7u);
  EXPECT_EQ(codec::CountUnheld(text, codec::CharSet::Utf8), 0u);
  EXPECT_EQ(codec::CountUnheld("plain\n", codec::CharSet::Euc), 0u);

  // What a save as EUC-JP writes: exactly that many question marks more than the text had.
  std::string cp932;
  codec::AppendUtf8AsCp932(text, cp932);
  const std::string euc = codec::SjisToEuc(codec::MaskForEuc(cp932));
  EXPECT_EQ(std::count(euc.begin(), euc.end(), '?'), 7 + 1);
  EXPECT_EQ(codec::EucToSjis(euc), codec::MaskForEuc(cp932));  // the rest comes back whole
  EXPECT_EQ(codec::MaskForEuc(Sj("あ①ｱ") + "\x80\xA0\xFD"
                                           "a"),
            Sj("あ?ｱ") + "???a");
}

TEST(CharSetLoss, CountsWhatCp932CannotHold) {
  EXPECT_EQ(codec::CountUnheld("abc \xE3\x81\x82\xE6\xBC\xA2", codec::CharSet::Sjis), 0u);  // あ漢
  // é, 한, 𠀋 (one character beyond the BMP), an emoji, a combining acute, a raw byte.
  EXPECT_EQ(codec::CountUnheld("\xC3\xA9\xED\x95\x9C\xF0\xA0\x80\x8B\xF0\x9F\x98\x80"
                               "e\xCC\x81\xFF",
                               codec::CharSet::Sjis),
            6u);
  // The count is exactly the question marks the conversion writes in their place.
  const std::string mixed = "a\xC3\xA9\xE3\x81\x82\xF0\x9F\x98\x80\xE3\x81";
  std::string out;
  codec::AppendUtf8AsCp932(mixed, out);
  EXPECT_EQ(out, "a?\x82\xA0???");
  EXPECT_EQ(codec::CountUnheld(mixed, codec::CharSet::Sjis), 4u);
}

}  // namespace
