/*
 * Checks the conversions between EUC-JP and Shift_JIS bytes, the guess at a text's character set
 * and the URL encoding. The two pair functions are compared with iconv, an independent source.
 * ReferenceWalk then builds on those same functions to give the expected result for whole buffers,
 * so an error inside a pair function shows in the pair tests and not in the random comparison. The
 * remaining tests run tables of inputs with hand-written results, and no test leaves state for
 * another.
 */
#include "codec/CharCode.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::string;

// iconv of one two-byte character; empty when iconv does not map it to two bytes.
Bytes IconvPair(iconv_t cd, unsigned char b1, unsigned char b2) {
  char in[2] = {static_cast<char>(b1), static_cast<char>(b2)};
  char out[8];
  char* src = in;
  char* dst = out;
  size_t srcLeft = 2;
  size_t dstLeft = sizeof out;
  // Puts the descriptor back in its initial state, since one descriptor serves thousands of pairs
  // and a rejected one must not affect the next.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1)) return {};
  // Callers index bytes 0 and 1 of a non-empty result, so a shorter or longer conversion counts as
  // unmapped.
  if (dst - out != 2) return {};
  return Bytes(out, 2);
}

// Every JIS X 0208 character (rows 1 to 84) that iconv maps between the two encodings gives
// exactly iconv's correspondence, both ways.
void CheckAgainstIconv(const char* sjisName, const char* eucName, int minimum) {
  iconv_t toSjis = iconv_open(sjisName, eucName);
  iconv_t toEuc = iconv_open(eucName, sjisName);
  ASSERT_NE(toSjis, reinterpret_cast<iconv_t>(-1)) << sjisName;
  ASSERT_NE(toEuc, reinterpret_cast<iconv_t>(-1)) << eucName;
  int checked = 0;
  for (int row = 1; row <= 84; ++row) {
    for (int cell = 1; cell <= 94; ++cell) {
      // Rows and cells count from 1, so row 4, cell 2 is A4 A2; the highest lead byte reached is
      // 0xA0 + 84 = F4.
      const unsigned char e1 = static_cast<unsigned char>(0xA0 + row);
      const unsigned char e2 = static_cast<unsigned char>(0xA0 + cell);
      const Bytes sjis = IconvPair(toSjis, e1, e2);
      if (sjis.empty()) continue;
      // Only characters whose correspondence is the plain arithmetic one both ways.
      const Bytes back = IconvPair(toEuc, sjis[0], sjis[1]);
      // A character that iconv sends back to a different pair, such as one encoded twice in CP932,
      // has no two-way answer to compare with.
      if (back != Bytes{static_cast<char>(e1), static_cast<char>(e2)}) continue;
      unsigned char a = e1, b = e2;
      codec::EucToSjisPair(a, b);
      EXPECT_EQ(Bytes({static_cast<char>(a), static_cast<char>(b)}), sjis)
          << std::hex << "EUC " << int(e1) << " " << int(e2);
      a = static_cast<unsigned char>(sjis[0]);
      b = static_cast<unsigned char>(sjis[1]);
      codec::SjisToEucPair(a, b);
      EXPECT_EQ(a, e1) << std::hex << "SJIS " << int(uint8_t(sjis[0])) << " "
                       << int(uint8_t(sjis[1]));
      EXPECT_EQ(b, e2);
      ++checked;
    }
  }
  iconv_close(toSjis);
  iconv_close(toEuc);
  // Without this floor the test would pass even if iconv mapped nothing, because skipped pairs
  // raise no failure.
  EXPECT_GE(checked, minimum);
}

TEST(CharCode, PairsMatchIconvOverJisX0208) {
  CheckAgainstIconv("SHIFT_JIS", "EUC-JP", 6879);
  CheckAgainstIconv("CP932", "EUC-JP-MS", 6879 + 74);  // with most of NEC row 13
}

TEST(CharCode, PairExamples) {
  struct Case {
    unsigned char in1, in2, sjis1, sjis2;
  } cases[] = {{0xA4, 0xA2, 0x82, 0xA0}, {0xB4, 0xC1, 0x8A, 0xBF}};
  for (const Case& c : cases) {
    unsigned char a = c.in1, b = c.in2;
    codec::EucToSjisPair(a, b);
    EXPECT_EQ(a, c.sjis1);
    EXPECT_EQ(b, c.sjis2);
    codec::SjisToEucPair(a, b);
    EXPECT_EQ(a, c.in1);
    EXPECT_EQ(b, c.in2);
  }
}

// The byte walk, one byte at a time, as the reference for the fast converters.
unsigned char ReferenceWalk(Bytes& b, bool toSjis) {
  const size_t n = b.size();
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(b[i]);
    // These bytes stand alone: ASCII, 80 and FF are never a lead byte.
    if (c < 0x81 || c == 0xFF) continue;
    // A lead byte with nothing after it stays unconverted and is returned, so 0 means that the
    // text ended on a whole character.
    if (i + 1 == n) return c;
    unsigned char c1 = c, c2 = static_cast<unsigned char>(b[i + 1]);
    // The second byte is not checked, so even an ASCII letter after a lead byte is converted with
    // it.
    toSjis ? codec::EucToSjisPair(c1, c2) : codec::SjisToEucPair(c1, c2);
    b[i] = static_cast<char>(c1);
    b[i + 1] = static_cast<char>(c2);
    // Steps over the second byte, which would otherwise be taken for a lead byte and converted
    // again.
    ++i;
  }
  return 0;
}

TEST(CharCode, BuffersAgreeWithByteWalkOnRandomText) {
  // The fixed seed gives the same texts on each run, so a reported share and round can be
  // reproduced.
  std::mt19937 rng(12345);
  // Mixes from pure ASCII to mostly double-byte, with 0x80 and 0xFF sprinkled in.
  const int highShare[] = {0, 5, 30, 60, 95, 100};
  for (int share : highShare) {
    for (int round = 0; round < 200; ++round) {
      // 150 short texts of 0 to 299 bytes, then 50 of 1000 to 5999.
      const size_t length = round < 150 ? rng() % 300 : 1000 + rng() % 5000;
      Bytes text(length, '\0');
      for (char& c : text) {
        const unsigned r = rng();
        // The remainder picks high or ASCII, and bits from 8 up pick the value. At share 5 the
        // high remainders are 0 to 4, and only 0 passes the r % 50 test, so about a fifth of the
        // high bytes are forced to 80 or FF.
        if (static_cast<int>(r % 100) < share)
          c = static_cast<char>(r % 50 == 0 ? (r & 0x100 ? 0x80 : 0xFF) : 0x80 + (r >> 8) % 128);
        else
          c = static_cast<char>((r >> 8) % 128);
      }
      // The same bytes go both ways though they are valid text in neither encoding: the converters
      // must match the walk on malformed input too.
      for (bool toSjis : {true, false}) {
        Bytes expected = text;
        const unsigned char expectedLead = ReferenceWalk(expected, toSjis);
        Bytes got = text;
        const unsigned char lead =
            toSjis ? codec::EucToSjisBuffer(got.data(), static_cast<int>(got.size()))
                   : codec::SjisToEucBuffer(got.data(), static_cast<int>(got.size()));
        ASSERT_EQ(got, expected) << "share " << share << " round " << round << " len " << length;
        ASSERT_EQ(lead, expectedLead);
      }
    }
  }
}

TEST(CharCode, BufferEdgeCases) {
  struct Case {
    bool toSjis;
    Bytes in;
    int count;
    Bytes out;
    unsigned char lead;
  } cases[] = {
      {true, "\xA4\xA2\xA4", 3, "\x82\xA0\xA4", 0xA4},
      {false, "\x41\x82", 2, "\x41\x82", 0x82},
      {true, "\x80", 1, "\x80", 0},
      {true, "\xFF", 1, "\xFF", 0},
      {false, "\x80", 1, "\x80", 0},
      {false, "\xFF", 1, "\xFF", 0},
      {true, "\xA4\xA2", 0, "\xA4\xA2", 0},
      {true, "\xA4\xA2", -5, "\xA4\xA2", 0},
      // Half-width katakana is a lead byte like any other: B1 and the letter after it change.
      {false,
       "\xB1"
       "a",
       2, "\x81\xC2", 0},
  };
  for (const Case& c : cases) {
    Bytes b = c.in;
    // The count is passed apart from the string's size, so that 0 and -5 can be tried on a
    // two-byte text, which must then stay as it is.
    const unsigned char lead = c.toSjis ? codec::EucToSjisBuffer(b.data(), c.count)
                                        : codec::SjisToEucBuffer(b.data(), c.count);
    EXPECT_EQ(b, c.out) << c.in;
    EXPECT_EQ(lead, c.lead) << c.in;
  }
}

TEST(CharCode, EucToSjisString) {
  struct Case {
    Bytes in, out;
    unsigned char lead;
  } cases[] = {
      {"", "", 0},
      {"plain ascii", "plain ascii", 0},
      {"\xA4\xA2x\xB4\xC1", "\x82\xA0x\x8A\xBF", 0},
      {"ab\xA4", "ab\xA4", 0xA4},
  };
  for (const Case& c : cases) {
    Bytes b = c.in;
    // No length is passed: the terminating NUL ends the text. In "ab" followed by A4 that NUL must
    // not be taken as the second byte, so A4 stays and is returned.
    EXPECT_EQ(codec::EucToSjisString(b.data()), c.lead) << c.in;
    EXPECT_EQ(b, c.out);
  }
}

TEST(CharCode, DetectCharSet) {
  struct Case {
    Bytes text;
    int code;
  } cases[] = {
      {"abc", 4},
      {"", 4},
      {"\x82\xA0", 3},
      {"\xA4\xA2", 4},
      {"\xA4\xA2"
       "a",
       3},
      {"\xA5\xF3", 2},
      {"xy\xF0\xA1", 2},
      {"\xA4\x41", 3},
      {"\xE0\x9F", 3},
      {"\x80\xFF"
       "a",
       4},
      // The walk advances by one byte: A4 then A4 FD decides.
      {"\xA4\xA4\xFD", 2},
  };
  // Code 4 is the answer when nothing decides, as for ASCII, empty text or A4 A2 alone. Adding "a"
  // to A4 A2 gives 3, because the walk then also looks at A2 with "a".
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<int>(codec::DetectCharSet(c.text.c_str())), c.code) << c.text;
    EXPECT_EQ(static_cast<int>(codec::DetectCharSet(c.text.data(), c.text.size())), c.code)
        << c.text;
  }
  // The counted form stops at its length and at a NUL.
  EXPECT_EQ(static_cast<int>(codec::DetectCharSet("\xA4\xA2"
                                                  "a",
                                                  2)),
            4);
  // The bytes 82 A0 alone give 3 in the table above, so 4 here shows that the walk ended at the
  // NUL although the length covers them.
  const char withNul[] = {'a', '\0', '\x82', '\xA0'};
  EXPECT_EQ(static_cast<int>(codec::DetectCharSet(withNul, sizeof withNul)), 4);
}

TEST(CharCode, UrlEncode) {
  struct Case {
    Bytes in, out;
  } cases[] = {
      {"a=1\r\nb=2", "a=1%0D%0Ab=2"},   {"@[]^_`", "%40%5B%5D%5E%5F%60"},
      {"\x82\xA0", "%82%A0"},           {"", ""},
      {"09:;<=>?AZaz", "09:;<=>?AZaz"}, {"x y+-.~/{}\x7F\xFF", "x%20y%2B%2D%2E%7E%2F%7B%7D%7F%FF"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(codec::UrlEncode(std::string_view(c.in)), c.out) << c.in;
    // Each byte becomes at most three characters, plus the NUL: 82 A0 needs 2 * 3 + 1 = 7. The '#'
    // filling keeps a missing terminator from being hidden by zeroed memory.
    std::vector<char> dest(c.in.size() * 3 + 1, '#');
    codec::UrlEncode(c.in.c_str(), dest.data());
    EXPECT_EQ(Bytes(dest.data()), c.out);
  }
}

}  // namespace
