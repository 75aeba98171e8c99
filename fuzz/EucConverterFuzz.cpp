// The streaming converter between EUC-JP and CP932: the same bytes fed in blocks split at
// random (empty ones too) give what one block gives, which is what a plain walk by the
// documented rules gives, one character at a time. Text made only of characters both sets
// hold converts there and back to itself.
//
// The first byte picks the direction (bit 0) and seeds the splits; the rest is the text.
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "codec/CharCode.h"
#include "codec/EucConverter.h"

namespace {

using codec::CEucConverter;

bool IsEuc(unsigned char b) { return b >= 0xA1 && b <= 0xFE; }
bool IsKana(unsigned char b) { return b >= 0xA1 && b <= 0xDF; }
bool IsSjisLead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool IsSjisTrail(unsigned char b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

// EUC-JP to CP932 by the rules of EucConverter.h, byte by byte; a cut character at the end is
// dropped.
std::string PlainFromEuc(std::string_view s) {
  std::string out;
  const auto at = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  for (size_t i = 0; i < s.size();) {
    const unsigned char b = at(i);
    const size_t left = s.size() - i;
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
    } else if (IsEuc(b)) {
      if (left < 2) break;
      if (!IsEuc(at(i + 1))) {
        out += '?';
        ++i;
        continue;
      }
      unsigned char c1 = b, c2 = at(i + 1);
      codec::EucToSjisPair(c1, c2);
      out += static_cast<char>(c1);
      out += static_cast<char>(c2);
      i += 2;
    } else if (b == 0x8E) {
      if (left < 2) break;
      if (IsKana(at(i + 1))) {
        out += static_cast<char>(at(i + 1));
        i += 2;
      } else {
        out += '?';
        ++i;
      }
    } else if (b == 0x8F) {
      if (left < 2) break;
      if (!IsEuc(at(i + 1))) {
        out += '?';
        ++i;
      } else if (left < 3) {
        break;
      } else {
        out += '?';
        i += IsEuc(at(i + 2)) ? 3 : 2;
      }
    } else {
      out += '?';
      ++i;
    }
  }
  return out;
}

// CP932 to EUC-JP the same way; a lead byte cut at the end is kept as it is.
std::string PlainToEuc(std::string_view s) {
  std::string out;
  const auto at = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  for (size_t i = 0; i < s.size();) {
    const unsigned char b = at(i);
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
    } else if (IsKana(b)) {
      out += '\x8E';
      out += static_cast<char>(b);
      ++i;
    } else if (IsSjisLead(b)) {
      if (i + 1 == s.size()) {
        out += static_cast<char>(b);
        break;
      }
      if (!IsSjisTrail(at(i + 1))) {
        out += '?';
        ++i;
        continue;
      }
      unsigned char s1 = b, s2 = at(i + 1);
      codec::SjisToEucPair(s1, s2);
      out += static_cast<char>(s1);
      out += static_cast<char>(s2);
      i += 2;
    } else {
      out += '?';
      ++i;
    }
  }
  return out;
}

std::string Whole(CEucConverter::Direction direction, std::string_view text) {
  CEucConverter c(direction);
  std::string out;
  c.Convert(text.data(), text.size(), out);
  c.Finish(out);
  return out;
}

std::string InBlocks(CEucConverter::Direction direction, std::string_view text, uint32_t seed) {
  CEucConverter c(direction);
  fuzz::Splits splits(seed);
  std::string out;
  for (size_t at = 0; at < text.size();) {
    const size_t n = splits.Next(text.size() - at);
    // Each block in a buffer of its own size, so that no read past it goes unseen.
    const std::string block(text.substr(at, n));
    const size_t before = out.size();
    c.Convert(block.data(), block.size(), out);
    FUZZ_CHECK(out.size() - before <= CEucConverter::MaxOutput(n));
    FUZZ_CHECK(c.Held() <= (direction == CEucConverter::FromEuc ? 2u : 1u));
    at += n;
  }
  c.Finish(out);
  FUZZ_CHECK(c.Held() == 0);
  return out;
}

// The text with every byte made part of a character both sets hold: ASCII, half-width
// katakana, JIS X 0208 pairs (rows 1 to 94).
std::string Regular(std::string_view s, bool euc) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      out += static_cast<char>(b);
    } else if (b < 0xC0) {  // half-width katakana
      const unsigned char kana = static_cast<unsigned char>(0xA1 + b % 63);
      if (euc) out += '\x8E';
      out += static_cast<char>(kana);
    } else {  // a pair from this byte and the next
      const unsigned row = b % 94;
      const unsigned cell = (i + 1 < s.size() ? static_cast<unsigned char>(s[++i]) : 0) % 94;
      unsigned char c1 = static_cast<unsigned char>(0xA1 + row);
      unsigned char c2 = static_cast<unsigned char>(0xA1 + cell);
      if (!euc) codec::EucToSjisPair(c1, c2);
      out += static_cast<char>(c1);
      out += static_cast<char>(c2);
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const auto direction = data[0] & 1 ? CEucConverter::ToEuc : CEucConverter::FromEuc;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string whole = Whole(direction, text);
  FUZZ_CHECK(InBlocks(direction, text, data[0]) == whole);
  if (direction == CEucConverter::FromEuc) {
    FUZZ_CHECK(whole == PlainFromEuc(text));
    FUZZ_CHECK(codec::EucToSjis(text) == whole);
    FUZZ_CHECK(whole.size() <= text.size());
  } else {
    FUZZ_CHECK(whole == PlainToEuc(text));
    FUZZ_CHECK(codec::SjisToEuc(text) == whole);
  }
  const std::string sjis = Regular(text, false);
  const std::string euc = Regular(text, true);
  FUZZ_CHECK(Whole(CEucConverter::ToEuc, sjis) == euc);
  FUZZ_CHECK(Whole(CEucConverter::FromEuc, euc) == sjis);
  FUZZ_CHECK(InBlocks(CEucConverter::FromEuc, euc, data[0] >> 1) == sjis);
  return 0;
}
