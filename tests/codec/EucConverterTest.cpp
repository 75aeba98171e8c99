/*
 * Checks the conversion between EUC-JP and Shift-JIS both ways, on whole strings, in place and as
 * a stream of blocks. iconv is the reference for well-formed text, tables of bytes fix the result
 * for broken input, and a simple byte walk judges random EUC-JP. The block tests feed one
 * CEucConverter through repeated Convert calls, which append to the same output and may hold back
 * an unfinished character, and then call Finish once. Their result must equal the whole-string
 * conversion whatever the block sizes.
 */
#include "codec/EucConverter.h"

#include "codec/CharCode.h"
#include "support/Iconv.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using test::Iconv;

using codec::CEucConverter;

// Script-like text with half-width katakana beside letters, full-width kana and kanji, and a
// run of double-byte characters long enough for the converters' wide path.
std::string SampleUtf8() {
  std::string s;
  // Adding zero, one or two letters in turn moves the lines that follow, so the same characters
  // fall on changing offsets.
  for (int i = 0; i < 40; ++i)
    s += "print \"ｱa ｶﾀｶﾅ\";# 漢字とカナ" + std::string(i % 3, 'x') + "ﾞﾟ｡\n";
  for (int i = 0; i < 100; ++i) s += "日本語";
  return s + "ﾝ";
}

// Converts `input` in blocks of the given sizes, taken in turn.
std::string InBlocks(CEucConverter::Direction direction, const std::string& input,
                     const std::vector<size_t>& sizes) {
  CEucConverter converter(direction);
  std::string out;
  // The sizes must not be empty or zero: a lone size of 0 would leave pos where it is and loop
  // forever.
  for (size_t pos = 0, i = 0; pos < input.size(); ++i) {
    const size_t n = std::min(sizes[i % sizes.size()], input.size() - pos);
    const size_t before = out.size();
    converter.Convert(input.data() + pos, n, out);
    // The bound holds for each call, so it must also cover what comes out for bytes held from the
    // block before.
    EXPECT_LE(out.size() - before, CEucConverter::MaxOutput(n));
    EXPECT_LE(converter.Held(), 2u);
    pos += n;
  }
  converter.Finish(out);
  return out;
}

TEST(EucConverter, WellFormedTextMatchesIconvBothWays) {
  const std::string utf8 = SampleUtf8();
  const std::string euc = Iconv(utf8, "EUC-JP", "UTF-8");
  const std::string sjis = Iconv(utf8, "SHIFT_JIS", "UTF-8");
  // Guards the sample itself: the comparisons below prove little unless a katakana stands right
  // before a letter, 8E B1 61 in EUC-JP and B1 61 in Shift-JIS.
  ASSERT_NE(euc.find("\x8E\xB1"
                     "a"),
            std::string::npos);
  ASSERT_NE(sjis.find("\xB1"
                      "a"),
            std::string::npos);
  EXPECT_EQ(codec::EucToSjis(euc), sjis);
  EXPECT_EQ(codec::SjisToEuc(sjis), euc);
  std::string inPlace = euc;
  inPlace.resize(codec::EucToSjisInPlace(inPlace.data(), inPlace.size()));
  EXPECT_EQ(inPlace, sjis);
}

TEST(EucConverter, BlockEndsNeverChangeTheResult) {
  const std::string utf8 = SampleUtf8();
  const std::string euc = Iconv(utf8, "EUC-JP", "UTF-8") +
                          "\x8F\xB0\xA1"
                          "z";
  const std::string sjis = Iconv(utf8, "SHIFT_JIS", "UTF-8");
  // The JIS X 0212 character added to the EUC-JP text comes out as '?', so the whole-string
  // conversion is the reference here, not iconv's text.
  const std::string eucAsSjis = codec::EucToSjis(euc);
  const std::vector<std::vector<size_t>> sizes = {{1},       {2}, {3},  {1, 2},
                                                  {2, 1, 1}, {7}, {64}, {65}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(::testing::PrintToString(s));
    EXPECT_EQ(InBlocks(CEucConverter::FromEuc, euc, s), eucAsSjis);
    EXPECT_EQ(InBlocks(CEucConverter::ToEuc, sjis, s), codec::SjisToEuc(sjis));
  }
  // Two blocks, split at every position (and so through every kind of character).
  for (size_t cut = 0; cut <= euc.size(); cut += 1)
    ASSERT_EQ(InBlocks(CEucConverter::FromEuc, euc, {cut == 0 ? euc.size() : cut}), eucAsSjis)
        << cut;
  // Starts at 1 because InBlocks never advances on a size of 0. The size repeats, so a cut of 1
  // feeds single bytes.
  for (size_t cut = 1; cut <= sjis.size(); cut += 1)
    ASSERT_EQ(InBlocks(CEucConverter::ToEuc, sjis, {cut}), codec::SjisToEuc(sjis)) << cut;
}

TEST(EucConverter, EachCharacterAloneAndNeverItsNeighbour) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  };
  // A byte that cannot start or continue a character costs one '?', and the byte after it is read
  // afresh: in 8E E0 A1 the 8E is replaced and E0 A1 still forms a pair. A character cut off by
  // the end of the text writes nothing.
  const Case fromEuc[] = {
      {"half-width katakana then a letter",
       "\x8E\xB1"
       "a",
       "\xB1"
       "a"},
      {"half-width katakana pair", "\x8E\xDE\x8E\xDF", "\xDE\xDF"},
      {"JIS X 0212 between letters", "x\x8F\xB0\xA1y", "x?y"},
      {"JIS X 0212 then a double-byte character", "\x8F\xB0\xA1\xA4\xA2", "?\x82\xA0"},
      {"double-byte character",
       "\xA4\xA2"
       "a",
       "\x82\xA0"
       "a"},
      {"8E before a letter",
       "\x8E"
       "a",
       "?a"},
      {"8E before a byte that is no katakana", "\x8E\xE0\xA1", "?\xE0\x9F"},  // 燹
      {"8E before 8E", "\x8E\x8E\xB1", "?\xB1"},
      {"8F before a letter",
       "\x8F"
       "a",
       "?a"},
      {"8F and one byte before a letter",
       "\x8F\xB0"
       "a",
       "?a"},
      {"lead byte before a letter",
       "\xA4"
       "a",
       "?a"},
      {"lead byte before a katakana", "\xA4\x8E\xB1", "?\xB1"},
      {"bytes that start nothing",
       "\x80\x8D\x90\xA0\xFF"
       "a",
       "?????a"},
      {"unfinished at the end", "a\xA4", "a"},
      {"unfinished katakana at the end", "a\x8E", "a"},
      {"unfinished three bytes at the end", "a\x8F\xB0", "a"},
  };
  for (const Case& c : fromEuc) EXPECT_EQ(codec::EucToSjis(c.in), c.out) << c.name;
  // Here a lead byte at the end is kept, while the other direction drops it. The second byte 41 of
  // 83 41 must not pass as a letter, and a line feed after a lone lead byte must survive.
  const Case toEuc[] = {
      {"half-width katakana then a letter",
       "\xB1"
       "a",
       "\x8E\xB1"
       "a"},
      {"half-width katakana at both ends of the range", "\xA1\xDF", "\x8E\xA1\x8E\xDF"},
      {"double-byte character", "\x82\xA0", "\xA4\xA2"},
      {"double-byte character with a letter as second byte", "\x83\x41", "\xA5\xA2"},
      {"katakana after a double-byte character", "\x82\xA0\xB1", "\xA4\xA2\x8E\xB1"},
      {"lead byte before a line feed", "\x82\n", "?\n"},
      {"bytes that start nothing",
       "\x80\xA0\xFD\xFE\xFF"
       "a",
       "?????a"},
      {"lead byte at the end stays", "n=\x82", "n=\x82"},
  };
  for (const Case& c : toEuc) EXPECT_EQ(codec::SjisToEuc(c.in), c.out) << c.name;
}

// The rules of the header, one character at a time.
std::string ByteWalkFromEuc(const std::string& in) {
  // Reading past the end gives 0, which is in no trail range, so the look-ahead below needs no
  // bounds checks of its own.
  auto at = [&](size_t i) { return i < in.size() ? static_cast<unsigned char>(in[i]) : 0; };
  auto euc = [](unsigned b) { return b >= 0xA1 && b <= 0xFE; };
  std::string out;
  for (size_t i = 0; i < in.size();) {
    const unsigned b = at(i);
    const bool last = i + 1 == in.size();
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
    } else if (euc(b)) {
      if (last) break;
      if (euc(at(i + 1))) {
        // EucToSjisPair overwrites both arguments with the result, hence the copies.
        unsigned char c1 = static_cast<unsigned char>(b), c2 = at(i + 1);
        codec::EucToSjisPair(c1, c2);
        out += static_cast<char>(c1);
        out += static_cast<char>(c2);
        i += 2;
      } else {
        out += '?';
        ++i;
      }
    } else if (b == 0x8E) {
      if (last) break;
      const bool kana = at(i + 1) >= 0xA1 && at(i + 1) <= 0xDF;
      out += kana ? static_cast<char>(at(i + 1)) : '?';
      i += kana ? 2 : 1;
    } else if (b == 0x8F) {
      // Only 8F alone, or 8F with one valid byte, counts as unfinished at the end; 8F and a letter
      // there still gives '?' and the letter.
      if (last || (euc(at(i + 1)) && i + 2 == in.size())) break;
      out += '?';
      // Skips just the bytes that belong to the character: one for 8F 61, two for 8F B0 61, three
      // for 8F B0 A1.
      i += !euc(at(i + 1)) ? 1 : euc(at(i + 2)) ? 3 : 2;
    } else {
      out += '?';
      ++i;
    }
  }
  return out;
}

TEST(EucConverter, AgreesWithAByteWalkOnRandomText) {
  // Mostly ASCII and double-byte characters with long stretches, and a little of everything
  // else, so that the wide path meets every kind of byte at every offset.
  std::mt19937 random(11);
  for (int round = 0; round < 200; ++round) {
    std::string text;
    const int length = static_cast<int>(random() % 600);
    // Sets how rare arbitrary bytes are in this round, from 1 in 2 to 1 in 41 of the picks that
    // reach that test.
    const int odd = static_cast<int>(random() % 40) + 2;
    while (static_cast<int>(text.size()) < length) {
      const unsigned pick = random() % 100;
      if (pick < 40) {
        text += static_cast<char>('a' + random() % 26);
      } else if (pick < 90) {
        text += static_cast<char>(0xA1 + random() % 94);
        text += static_cast<char>(0xA1 + random() % 94);
      } else if (random() % odd == 0) {
        // Such a byte may be a lead byte that pairs with the next one and puts the following
        // double-byte characters out of step.
        text += static_cast<char>(random() % 256);
      } else {
        text += pick % 2 ? "\x8E\xB1" : "\x8F\xB0\xA1";
      }
    }
    const std::string expected = ByteWalkFromEuc(text);
    ASSERT_EQ(codec::EucToSjis(text), expected) << round;
    ASSERT_EQ(InBlocks(CEucConverter::FromEuc, text, {static_cast<size_t>(1 + random() % 70)}),
              expected)
        << round;
  }
}

TEST(EucConverter, HeldBytesWaitForTheNextBlock) {
  CEucConverter converter(CEucConverter::FromEuc);
  std::string out;
  converter.Convert("a\x8F", 2, out);
  EXPECT_EQ(converter.Held(), 1u);
  converter.Convert("\xB0", 1, out);
  EXPECT_EQ(converter.Held(), 2u);
  // A1 completes 8F B0 A1, which becomes one '?', and the 8E behind it is held in turn until B1
  // arrives.
  converter.Convert("\xA1\x8E", 2, out);
  EXPECT_EQ(converter.Held(), 1u);
  converter.Convert(
      "\xB1"
      "b",
      2, out);
  EXPECT_EQ(converter.Held(), 0u);
  converter.Finish(out);
  EXPECT_EQ(out,
            "a?\xB1"
            "b");
}

}  // namespace
