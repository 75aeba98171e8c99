// The conversions at the program's edges over any bytes: the table-driven bulk conversions
// agree with iconv's and with each other whether a text comes whole or in pieces; an exact
// conversion converts back to the same bytes; the UTF-8 decoder, its validity test and its cut
// tail agree.
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "codec/TextCodec.h"
#include "platform/FsText.h"

namespace {

// The bytes at the end that begin a character the end cuts: the nearest byte among the last
// three that continues nothing starts a longer character, and the smallest continuation it
// allows makes it whole.
size_t CutTail(std::string_view s) {
  for (size_t k = 1; k <= 3 && k <= s.size(); ++k) {
    const unsigned char lead = static_cast<unsigned char>(s[s.size() - k]);
    if ((lead & 0xC0) == 0x80) continue;
    const size_t width = lead >= 0xC2 && lead <= 0xDF   ? 2
                         : lead >= 0xE0 && lead <= 0xEF ? 3
                         : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                        : 0;
    if (width <= k) return 0;
    std::string completed(s.substr(s.size() - k));
    while (completed.size() < width)
      completed += completed.size() > 1 ? '\x80'
                   : lead == 0xE0       ? '\xA0'
                   : lead == 0xF0       ? '\x90'
                                        : '\x80';
    char32_t cp = 0;
    return codec::Utf8CharAt(completed, 0, cp) == width ? k : 0;
  }
  return 0;
}

void CheckCp932(std::string_view cp932, uint32_t seed) {
  std::string whole;
  FUZZ_CHECK(codec::AppendCp932AsUtf8(cp932, whole) == cp932.size());
  FUZZ_CHECK(codec::IsValidUtf8(whole));
  FUZZ_CHECK(codec::Cp932ToUtf8(cp932) == whole);
  FUZZ_CHECK(platform::Utf16ToFs(codec::Cp932ToUtf16(cp932)) == whole);
  // In pieces, a lead byte that ends one carried to the next.
  fuzz::Splits splits(seed);
  std::string pieces;
  std::string carried;
  for (size_t at = 0; at < cp932.size();) {
    const size_t n = splits.Next(cp932.size() - at);
    carried += cp932.substr(at, n);
    at += n;
    const size_t done = codec::AppendCp932AsUtf8(carried, pieces, at == cp932.size());
    FUZZ_CHECK(done <= carried.size() && carried.size() - done <= 1);
    carried.erase(0, done);
  }
  FUZZ_CHECK(carried.empty() && pieces == whole);
}

void CheckUtf8(std::string_view utf8) {
  std::string exact;
  if (codec::Utf8ToCp932Exact(utf8, exact)) FUZZ_CHECK(codec::Cp932ToUtf8(exact) == utf8);

  // What each character gives, the CP932 code's bytes or '?': the bulk conversion writes one
  // '?' for a character CP932 lacks.
  std::string perCharacter;
  bool valid = true;
  bool ascii = true;
  for (size_t i = 0; i < utf8.size();) {
    char32_t cp = 0;
    const size_t width = codec::Utf8CharAt(utf8, i, cp);
    FUZZ_CHECK(width <= 4);
    if (width == 0) {
      valid = false;
      ascii = ascii && static_cast<unsigned char>(utf8[i]) < 0x80;
      perCharacter += '?';
      ++i;
      continue;
    }
    ascii = ascii && cp < 0x80;
    // One character's CP932 code, as the bulk conversion writes it.
    const uint16_t code = codec::Cp932CodeOf(cp);
    std::string one;
    codec::AppendUtf8AsCp932(utf8.substr(i, width), one);
    std::string expected =
        code == 0 && cp != 0 ? "?" : std::string(1, static_cast<char>(code & 0xFF));
    if (code >= 0x100) expected.insert(expected.begin(), static_cast<char>(code >> 8));
    FUZZ_CHECK(one == expected);
    perCharacter += expected;
    i += width;
  }
  std::string bulk;
  codec::AppendUtf8AsCp932(utf8, bulk);
  FUZZ_CHECK(bulk == perCharacter);
  FUZZ_CHECK(codec::Utf16ToCp932(platform::FsToUtf16(utf8)) == perCharacter);
  // iconv's own '?'s for what CP932 lacks or what is no UTF-8 follow rules of its own (a
  // surrogate's bytes, a cut sequence); where every character has a code, it is exact.
  if (valid && perCharacter.find('?') == std::string::npos) {
    FUZZ_CHECK(codec::Utf8ToCp932(utf8) == perCharacter);
  }
  FUZZ_CHECK(codec::IsValidUtf8(utf8) == valid);
  FUZZ_CHECK(codec::IsUtf8Text(utf8) == (valid && !ascii));
  FUZZ_CHECK(codec::Utf8CutTail(utf8) == CutTail(utf8));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CheckCp932(text, size == 0 ? 0 : data[0]);
  CheckUtf8(text);
  return 0;
}
