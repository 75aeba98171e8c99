// The character-code helpers over any bytes: the in-place buffer converters (64 bytes at a time
// where the CPU allows) against the pair converters applied one character at a time, the
// NUL-terminated forms against the counted ones, the detection within its bounds, JIS X 0208
// pairs there and back, and the form encoding decoded back to its bytes.
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "codec/CharCode.h"
#include "platform/FsText.h"

namespace {

bool IsLead(unsigned char b) { return b >= 0x81 && b != 0xFF; }

// Every byte 81..FE starts a pair; a lead left as the very last byte stays and is returned.
template <void (*Pair)(unsigned char&, unsigned char&)>
unsigned char PlainBuffer(std::string& s) {
  for (size_t i = 0; i < s.size(); ++i) {
    auto& c1 = reinterpret_cast<unsigned char&>(s[i]);
    if (!IsLead(c1)) continue;
    if (i + 1 == s.size()) return c1;
    Pair(c1, reinterpret_cast<unsigned char&>(s[++i]));
  }
  return 0;
}

// A heap copy of exactly the text's bytes, so that reads past them are seen.
std::unique_ptr<char[]> Copy(std::string_view s, bool terminated) {
  auto p = std::make_unique<char[]>(s.size() + terminated);
  std::memcpy(p.get(), s.data(), s.size());
  if (terminated) p[s.size()] = '\0';
  return p;
}

template <unsigned char (*Buffer)(char*, int), void (*Pair)(unsigned char&, unsigned char&)>
void CheckBuffer(const std::string& text) {
  std::string expected = text;
  const unsigned char left = PlainBuffer<Pair>(expected);
  auto p = Copy(text, false);
  FUZZ_CHECK(Buffer(p.get(), static_cast<int>(text.size())) == left);
  FUZZ_CHECK(std::string_view(p.get(), text.size()) == expected);
}

void CheckString(const std::string& text) {
  const std::string prefix = text.substr(0, text.find('\0'));
  std::string expected = prefix;
  const unsigned char left = PlainBuffer<codec::EucToSjisPair>(expected);
  auto p = Copy(prefix, true);
  FUZZ_CHECK(codec::EucToSjisString(p.get()) == left);
  FUZZ_CHECK(std::string_view(p.get(), prefix.size()) == expected);
}

void CheckDetect(const std::string& text) {
  auto counted = Copy(text, false);
  const codec::CharSet set = codec::DetectCharSet(counted.get(), text.size());
  FUZZ_CHECK(set == codec::CharSet::Euc || set == codec::CharSet::Sjis ||
             set == codec::CharSet::Ascii);
  auto terminated = Copy(text, true);
  FUZZ_CHECK(codec::DetectCharSet(terminated.get()) == set);
  // A decided set stays decided whatever follows.
  if (set != codec::CharSet::Ascii)
    FUZZ_CHECK(codec::DetectCharSet((text + "\x81\x40").c_str(), text.size() + 2) == set);
}

void CheckPairs(const std::string& text) {
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    const unsigned char b1 = static_cast<unsigned char>(text[i]);
    const unsigned char b2 = static_cast<unsigned char>(text[i + 1]);
    const unsigned char lead =
        static_cast<unsigned char>(b1 % 62 < 31 ? 0x81 + b1 % 31 : 0xE0 + b1 % 16);
    const unsigned char trail = static_cast<unsigned char>(0x40 + b2 % 188 + (b2 % 188 >= 0x3F));
    unsigned char s1 = lead, s2 = trail;
    codec::SjisToEucPair(s1, s2);
    FUZZ_CHECK(s1 >= 0xA1 && s1 <= 0xFE && s2 >= 0xA1 && s2 <= 0xFE);
    codec::EucToSjisPair(s1, s2);
    FUZZ_CHECK(s1 == lead && s2 == trail);
  }
}

void CheckUrlEncode(const std::string& text) {
  const std::string encoded = codec::UrlEncode(text);
  for (size_t i = 0; i < encoded.size(); ++i) {
    const char c = encoded[i];
    const bool kept = (c >= 0x30 && c <= 0x3F) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    FUZZ_CHECK(kept || c == '%');
    if (c == '%') {
      for (size_t k = 1; k <= 2; ++k) {
        FUZZ_CHECK(i + k < encoded.size());
        const char h = encoded[i + k];
        FUZZ_CHECK((h >= '0' && h <= '9') || (h >= 'A' && h <= 'F'));
      }
      i += 2;
    }
  }
  FUZZ_CHECK(platform::PercentDecode(encoded) == text);
  // The C form over the text up to its first NUL, into exactly the room it asks for.
  const std::string prefix = text.substr(0, text.find('\0'));
  auto source = Copy(prefix, true);
  auto destination = std::make_unique<char[]>(3 * prefix.size() + 1);
  codec::UrlEncode(source.get(), destination.get());
  FUZZ_CHECK(destination.get() == codec::UrlEncode(prefix));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CheckBuffer<codec::EucToSjisBuffer, codec::EucToSjisPair>(text);
  CheckBuffer<codec::SjisToEucBuffer, codec::SjisToEucPair>(text);
  CheckString(text);
  CheckDetect(text);
  CheckPairs(text);
  CheckUrlEncode(text);
  return 0;
}
