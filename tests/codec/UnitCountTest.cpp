#include "codec/UnitCount.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/MixedUtf8.h"

namespace {

using codec::CountUnits;
using test::RandomText;
using test::UnitsOf;

TEST(UnitCount, CountsUnitsAsTheCharactersShowThem) {
  struct Case {
    std::string text;
    size_t units;
  };
  // Long enough for the fast path too: each case is also counted after 64 bytes of ASCII,
  // and with ASCII after it.
  const Case cases[] = {
      {"", 0},
      {"abc\n", 4},
      {"\xE3\x81\x82\xE3\x81\x84", 2},
      {"\xF0\x9F\x98\x80", 2},  // beyond the BMP: a pair
      {"a\x80\xC3"
       "b",
       4},                              // stray bytes count one each
      {"\xE3\x81", 2},                  // a cut character is its bytes
      {"\xC0\xAF\xE0\x80\xAF", 5},      // overlong forms
      {"\xED\xA0\x80\xED\x9F\xBF", 4},  // a surrogate is three bytes; U+D7FF one character
      {"\xF4\x90\x80\x80\xF4\x8F\xBF\xBF", 6},
      {"\xF5\x80\xFF", 3},
      {"\xEF\xBF\xBF", 1},
  };
  const std::string ascii(64, 'x');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CountUnits(c.text), c.units);
    EXPECT_EQ(CountUnits(ascii + c.text + ascii), c.units + 128);
    EXPECT_EQ(CountUnits(ascii + c.text), c.units + 64);  // the text's end cuts nothing more
  }
  // Against the decoding character by character, at every length and alignment.
  std::mt19937 rng(7);
  for (int round = 0; round < 3000; ++round) {
    const std::string text = RandomText(rng, 1 + round % 97, round % 3 == 0);
    ASSERT_EQ(CountUnits(text), UnitsOf(text)) << round;
  }
}

}  // namespace
