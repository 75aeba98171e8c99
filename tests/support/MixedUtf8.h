// Texts of valid and broken UTF-8 side by side, and how the widget counts them, for the tests of
// the unit count and of the position index.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "codec/TextCodec.h"

namespace test {

// The characters of a text as the widget shows them: a valid character, or a byte of its own.
struct Char {
  size_t start;
  size_t width;
  size_t units;
};

inline std::vector<Char> Decode(const std::string& text) {
  std::vector<Char> chars;
  for (size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    const size_t width = codec::Utf8CharAt(text, i, cp);
    chars.push_back({i, width == 0 ? 1 : width, width == 4 ? 2u : 1u});
    i += chars.back().width;
  }
  return chars;
}

// The units of the characters that end by `end`.
inline size_t UnitsOf(std::string_view text, size_t end = SIZE_MAX) {
  size_t units = 0;
  for (size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    const size_t width = std::max<size_t>(codec::Utf8CharAt(text, i, cp), 1);
    if (i + width > end) break;
    units += width == 4 ? 2 : 1;
    i += width;
  }
  return units;
}

// Pieces that make valid and broken UTF-8 next to each other: ASCII, two-, three- and four-byte
// characters, cut characters, stray continuation bytes, bytes UTF-8 never uses, overlong forms,
// a surrogate, a code point past U+10FFFF, line breaks.
inline const char* const kPieces[] = {
    "a",
    "print $x;\n",
    "\n",
    "\xC3\xA9",
    "\xE3\x81\x82",
    "\xE6\xBC\xA2\xE5\xAD\x97",
    "\xF0\x9F\x98\x80",
    "\xF0\xA0\x80\x8B",
    "\xF4\x8F\xBF\xBF",
    "\xEF\xBF\xBF",
    "\xE3\x81",
    "\xF0\x9F\x98",
    "\xC3",
    "\x80",
    "\xBF\xBF",
    "\xC0\xAF",
    "\xC1\xBF",
    "\xF5\x80\x80\x80",
    "\xFF",
    "\xE0\x80\xAF",
    "\xE0\xA0\x80",
    "\xED\xA0\x80",
    "\xED\x9F\xBF",
    "\xF0\x8F\xBF\xBF",
    "\xF4\x90\x80\x80",
    "0123456789abcdef0123456789abcdef",
};

inline std::string RandomText(std::mt19937& rng, size_t pieces, bool valid) {
  std::string s;
  std::uniform_int_distribution<size_t> pick(0, std::size(kPieces) - 1);
  for (size_t i = 0; i < pieces; ++i) {
    const char* piece = kPieces[valid ? pick(rng) % 10 : pick(rng)];
    if (valid && (piece[0] == '\xE3' && piece[2] == '\0')) continue;  // the cut one
    s += piece;
  }
  return s;
}

}  // namespace test
