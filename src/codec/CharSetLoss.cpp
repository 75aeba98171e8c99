#include "codec/CharSetLoss.h"

#include <iconv.h>

#include <bitset>
#include <cstdint>
#include <cstring>
#include <memory>

#include "codec/CharCode.h"
#include "codec/CharSet.h"
#include "codec/EucConverter.h"
#include "codec/LeadByte.h"
#include "codec/LoaderLock.h"
#include "codec/TextCodec.h"

namespace codec {
namespace {

// One bit for each lead and trail byte: the pair's EUC-JP form (the pair arithmetic) is a
// character the EUC-JP decoder knows. Made once, from iconv itself.
const std::bitset<65536>& HeldPairs() {
  static const std::unique_ptr<std::bitset<65536>> held = [] {
    auto bits = std::make_unique<std::bitset<65536>>();
    iconv_t cd = OpenIconv("UTF-16LE", "EUC-JP");
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
      if (!IsCp932Lead(static_cast<unsigned char>(lead))) continue;
      for (int trail = 0x40; trail <= 0xFC; ++trail) {
        unsigned char e1 = static_cast<unsigned char>(lead);
        unsigned char e2 = static_cast<unsigned char>(trail);
        SjisToEucPair(e1, e2);
        if (e1 < 0xA1 || e1 > 0xFE || e2 < 0xA1 || e2 > 0xFE) continue;
        char in[2] = {static_cast<char>(e1), static_cast<char>(e2)};
        char out[8];
        char* src = in;
        char* dst = out;
        size_t srcLeft = 2, dstLeft = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<size_t>(-1) && srcLeft == 0)
          bits->set(static_cast<size_t>(lead) << 8 | static_cast<size_t>(trail));
      }
    }
    CloseIconv(cd);
    return bits;
  }();
  return *held;
}

// EUC-JP holds this CP932 form of a character (see Cp932CodeOf).
bool EucHolds(uint16_t code) {
  if (code == 0) return false;  // CP932 has no form for it
  if (code < 0x80) return true;
  if (code < 0x100) return code >= 0xA1 && code <= 0xDF;  // half-width katakana
  return HeldPairs().test(code);
}

}  // namespace

bool EucHoldsPair(unsigned char lead, unsigned char trail) {
  return HeldPairs().test(static_cast<size_t>(lead) << 8 | trail);
}

std::string MaskForEuc(std::string_view cp932) {
  std::string out;
  out.reserve(cp932.size());
  for (size_t i = 0; i < cp932.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(cp932[i]);
    if (b < 0x80) {
      out += cp932[i];
    } else if (IsCp932Lead(b) && i + 1 < cp932.size()) {
      const unsigned char t = static_cast<unsigned char>(cp932[i + 1]);
      if (EucHoldsPair(b, t)) {
        out += cp932[i];
        out += cp932[i + 1];
      } else {
        out += '?';
      }
      ++i;
    } else {
      out += EucHolds(b) ? cp932[i] : '?';
    }
  }
  return out;
}

size_t CountUnheld(std::string_view utf8, CharSet charSet) {
  if (charSet == CharSet::Utf8) return 0;
  // One bit for each character of the BMP that the set holds, made once per set.
  static const std::unique_ptr<std::bitset<65536>> tables[2] = {
      [] {
        auto bits = std::make_unique<std::bitset<65536>>();
        for (char32_t u = 0; u < 65536; ++u)
          // A byte's mark is written back as its byte.
          bits->set(u, u < 0x80 || Cp932CodeOf(u) != 0 ||
                           (u >= kByteMarkBase + 0x80 && u <= kByteMarkBase + 0xFF) ||
                           u == kCrMark);
        return bits;
      }(),
      [] {
        auto bits = std::make_unique<std::bitset<65536>>();
        for (char32_t u = 0; u < 65536; ++u)
          bits->set(u, u < 0x80 || EucHolds(Cp932CodeOf(u)) || u == kCrMark);
        return bits;
      }()};
  const std::bitset<65536>& held = *tables[charSet == CharSet::Euc ? 1 : 0];
  // A save's text is long and mostly valid: runs of ASCII are skipped eight bytes at a time
  // and each character is decoded in place.
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const size_t n = utf8.size();
  auto cont = [p](size_t at) { return (p[at] & 0xC0) == 0x80; };
  size_t count = 0;
  size_t i = 0;
  while (i < n) {
    while (i + 8 <= n) {
      uint64_t w;
      std::memcpy(&w, p + i, 8);
      if (w & 0x8080808080808080ull) break;
      i += 8;
    }
    if (i >= n) break;
    const unsigned char b = p[i];
    if (b < 0x80) {
      ++i;
      continue;
    }
    if (b >= 0xC2 && b <= 0xDF && i + 1 < n && cont(i + 1)) {
      if (!held.test((b & 0x1Fu) << 6 | (p[i + 1] & 0x3Fu))) ++count;
      i += 2;
    } else if (b >= 0xE0 && b <= 0xEF && i + 2 < n && cont(i + 1) && cont(i + 2)) {
      const char32_t cp = (b & 0x0Fu) << 12 | (p[i + 1] & 0x3Fu) << 6 | (p[i + 2] & 0x3Fu);
      if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++count;  // no character: one byte, as the conversion takes it
        ++i;
        continue;
      }
      if (!held.test(cp)) ++count;
      i += 3;
    } else {
      // Beyond the BMP (no set here holds one) or no character at all.
      char32_t cp = 0;
      const size_t width = Utf8CharAt(utf8, i, cp);
      ++count;
      i += width == 0 ? 1 : width;
    }
  }
  return count;
}

size_t CountUnread(std::string_view bytes, CharSet charSet) {
  switch (charSet) {
    case CharSet::Utf8: {
      size_t count = 0;
      for (size_t i = 0; i < bytes.size();) {
        char32_t cp = 0;
        const size_t width = Utf8CharAt(bytes, i, cp);
        if (width == 0) ++count;
        i += width == 0 ? 1 : width;
      }
      return count;
    }
    case CharSet::Euc: {
      std::string sjis(bytes);
      EucLoss loss;
      EucToSjisInPlace(sjis.data(), sjis.size(), &loss);
      return loss.malformed;
    }
    case CharSet::Sjis:
    case CharSet::Ascii: break;
  }
  return CountCp932Unread(bytes);
}

}  // namespace codec
