#include "codec/TextCodec.h"

#include <iconv.h>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "codec/LeadByte.h"
#include "codec/LoaderLock.h"

namespace codec {
namespace {

// iconv descriptors are not thread-safe; each conversion opens its own. The cost is small
// next to the work done per call, and it keeps worker threads independent.
class Converter {
 public:
  Converter(const char* to, const char* from) : m_cd(OpenIconv(to, from)) {}
  ~Converter() { CloseIconv(m_cd); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts `in`; an unconvertible or invalid input unit (of `inUnit` bytes) is replaced by
  // `replacement` (already in the target encoding).
  std::string Run(const char* in, size_t inLen, size_t inUnit, std::string_view replacement) {
    std::string out;
    if (m_cd == reinterpret_cast<iconv_t>(-1)) return out;
    out.resize(inLen * 4 + 16);
    char* src = const_cast<char*>(in);
    size_t srcLeft = inLen;
    size_t used = 0;
    while (srcLeft > 0) {
      char* dst = out.data() + used;
      size_t dstLeft = out.size() - used;
      size_t r = iconv(m_cd, &src, &srcLeft, &dst, &dstLeft);
      used = out.size() - dstLeft;
      if (r != static_cast<size_t>(-1)) break;
      if (errno == E2BIG) {
        out.resize(out.size() * 2);
        continue;
      }
      // EILSEQ or EINVAL: replace one input unit and go on.
      if (out.size() - used < replacement.size() + 8) out.resize(out.size() * 2);
      std::memcpy(out.data() + used, replacement.data(), replacement.size());
      used += replacement.size();
      size_t skip = srcLeft < inUnit ? srcLeft : inUnit;
      src += skip;
      srcLeft -= skip;
      iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
    }
    out.resize(used);
    return out;
  }

 private:
  iconv_t m_cd;
};

bool IsAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

}  // namespace

std::string Cp932ToUtf8(std::string_view cp932) {
  if (IsAscii(cp932)) return std::string(cp932);
  Converter c("UTF-8", "CP932");
  return c.Run(cp932.data(), cp932.size(), 1, "?");
}

std::string Utf8ToCp932(std::string_view utf8) {
  if (IsAscii(utf8)) return std::string(utf8);
  Converter c("CP932", "UTF-8");
  return c.Run(utf8.data(), utf8.size(), 1, "?");
}

bool Utf8ToCp932Exact(std::string_view utf8, std::string& cp932) {
  cp932 = Utf8ToCp932(utf8);
  return IsAscii(utf8) || Cp932ToUtf8(cp932) == utf8;
}

namespace {

// CP932 <-> UTF-16 is the hot path of every pane transfer (50 MB scripts): tables built once
// from iconv itself, so the results are iconv's, at the speed of a lookup.
class CCp932Tables {
 public:
  static const CCp932Tables& Get() {
    static const CCp932Tables tables;
    return tables;
  }
  // UTF-16 unit of a single byte or of a lead/trail pair; 0xFFFF when CP932 has none.
  char16_t Single(unsigned char b) const { return m_single[b]; }
  char16_t Double(unsigned char lead, unsigned char trail) const {
    return m_double[(lead - 0x80) * 256 + trail];
  }
  // The same characters in UTF-8: the bytes in the low three bytes, their count in the top
  // byte; 0 when CP932 has none.
  uint32_t Utf8Single(unsigned char b) const { return m_utf8Single[b]; }
  uint32_t Utf8Double(unsigned char lead, unsigned char trail) const {
    return m_utf8Double[(lead - 0x80) * 256 + trail];
  }

 private:
  CCp932Tables() : m_single(256, 0xFFFF), m_double(128 * 256, 0xFFFF) {
    iconv_t toU = OpenIconv("UTF-16LE", "CP932");
    auto decode = [&](const char* in, size_t len) -> int {
      char16_t out[4];
      char* src = const_cast<char*>(in);
      char* dst = reinterpret_cast<char*>(out);
      size_t srcLeft = len, dstLeft = sizeof out;
      iconv(toU, nullptr, nullptr, nullptr, nullptr);
      if (iconv(toU, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1) || srcLeft)
        return -1;
      return sizeof out - dstLeft == 2 ? out[0] : -1;
    };
    for (int b = 0; b < 256; ++b) {
      if (IsCp932Lead(static_cast<unsigned char>(b))) continue;
      const char c = static_cast<char>(b);
      const int u = decode(&c, 1);
      if (u >= 0) m_single[b] = static_cast<char16_t>(u);
    }
    // A lead byte's 256 pairs go through iconv in one run, which stops at each pair it cannot
    // convert; that pair is skipped and the run goes on. A run that does not give one unit per
    // whole pair leaves the rest of its row to the pair-by-pair conversion.
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
      if (!IsCp932Lead(static_cast<unsigned char>(lead))) continue;
      char pairs[512];
      for (int trail = 0; trail < 256; ++trail) {
        pairs[2 * trail] = static_cast<char>(lead);
        pairs[2 * trail + 1] = static_cast<char>(trail);
      }
      char16_t* row = &m_double[(lead - 0x80) * 256];
      int trail = 0;
      while (trail < 256) {
        char16_t out[256];
        char* src = pairs + 2 * trail;
        char* dst = reinterpret_cast<char*>(out);
        const size_t given = sizeof pairs - 2 * static_cast<size_t>(trail);
        size_t srcLeft = given, dstLeft = sizeof out;
        iconv(toU, nullptr, nullptr, nullptr, nullptr);
        const bool stopped = iconv(toU, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1);
        const size_t taken = given - srcLeft;
        const size_t units = (sizeof out - dstLeft) / 2;
        if (taken % 2 != 0 || units * 2 != taken) break;
        for (size_t k = 0; k < units; ++k) row[trail + static_cast<int>(k)] = out[k];
        trail += static_cast<int>(units);
        if (stopped) ++trail;  // this pair has no character
      }
      for (; trail < 256; ++trail) {
        const int u = decode(pairs + 2 * trail, 2);
        if (u >= 0) row[trail] = static_cast<char16_t>(u);
      }
    }
    CloseIconv(toU);
    for (int b = 0; b < 256; ++b) m_utf8Single[b] = Utf8Of(m_single[b]);
    for (size_t i = 0; i < m_double.size(); ++i) m_utf8Double[i] = Utf8Of(m_double[i]);
  }

  static uint32_t Utf8Of(char16_t u) {
    if (u == 0xFFFF) return 0;
    if (u < 0x80) return 1u << 24 | u;
    if (u < 0x800) return 2u << 24 | (0xC0u | u >> 6) | (0x80u | (u & 0x3F)) << 8;
    return 3u << 24 | (0xE0u | u >> 12) | (0x80u | (u >> 6 & 0x3F)) << 8 |
           (0x80u | (u & 0x3F)) << 16;
  }

  std::vector<char16_t> m_single;
  std::vector<char16_t> m_double;
  std::vector<uint32_t> m_utf8Single = std::vector<uint32_t>(256);
  std::vector<uint32_t> m_utf8Double = std::vector<uint32_t>(128 * 256);
};

// The other way, UTF-16 to CP932: a table of its own, built at the first conversion that way
// (most starts convert only to UTF-16).
class CCp932Encoder {
 public:
  static const CCp932Encoder& Get() {
    static const CCp932Encoder encoder;
    return encoder;
  }
  // CP932 of a BMP unit: 0 = none, below 0x100 one byte, else lead << 8 | trail.
  uint16_t FromUnit(char16_t u) const { return m_fromUnit[u]; }

 private:
  CCp932Encoder() : m_fromUnit(65536, 0) {
    iconv_t fromU = OpenIconv("CP932", "UTF-16LE");
    for (int u = 0; u < 65536; ++u) {
      if (u >= 0xD800 && u <= 0xDFFF) continue;  // halves of pairs: CP932 holds none
      const char16_t unit = static_cast<char16_t>(u);
      char out[4];
      char* src = reinterpret_cast<char*>(const_cast<char16_t*>(&unit));
      char* dst = out;
      size_t srcLeft = 2, dstLeft = sizeof out;
      iconv(fromU, nullptr, nullptr, nullptr, nullptr);
      if (iconv(fromU, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1)) continue;
      const size_t n = sizeof out - dstLeft;
      if (n == 1) m_fromUnit[u] = static_cast<unsigned char>(out[0]);
      if (n == 2)
        m_fromUnit[u] = static_cast<uint16_t>(static_cast<unsigned char>(out[0]) << 8 |
                                              static_cast<unsigned char>(out[1]));
    }
    CloseIconv(fromU);
  }

  std::vector<uint16_t> m_fromUnit;
};

// Copies the run of ASCII bytes at `p[i]` on, eight at a time; returns where it stopped. Whole
// words are stored, so `d` has room for eight bytes wherever eight bytes remain to be read.
size_t CopyAscii(const unsigned char* p, size_t n, size_t i, char* d, size_t& o) {
  while (i + 8 <= n) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    std::memcpy(d + o, &w, 8);
    if (const uint64_t high = w & 0x8080808080808080ull) {
      // The ASCII bytes in front of the first other one (the first in memory is the lowest).
      static_assert(std::endian::native == std::endian::little);
      const size_t ascii = static_cast<size_t>(std::countr_zero(high)) / 8;
      o += ascii;
      return i + ascii;
    }
    i += 8;
    o += 8;
  }
  return i;
}

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Writes the CP932 code `c` (0: none, '?') at `d[o]` and moves `o` past it.
void PutCp932(uint16_t c, char* d, size_t& o) {
  if (c == 0) {
    d[o++] = '?';
  } else if (c < 0x100) {
    d[o++] = static_cast<char>(c);
  } else {
    d[o++] = static_cast<char>(c >> 8);
    d[o++] = static_cast<char>(c & 0xFF);
  }
}

// Where the run of ASCII bytes at `s[i]` on ends, eight at a time.
size_t SkipAscii(std::string_view s, size_t i) {
  while (i + 8 <= s.size()) {
    uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    if (w & 0x8080808080808080ull) break;
    i += 8;
  }
  while (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80) ++i;
  return i;
}

}  // namespace

std::u16string Cp932ToUtf16(std::string_view cp932) {
  std::u16string out;
  if (IsAscii(cp932)) {
    out.assign(cp932.begin(), cp932.end());
    return out;
  }
  const CCp932Tables& t = CCp932Tables::Get();
  out.resize(cp932.size());
  size_t o = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(cp932.data());
  const size_t n = cp932.size();
  for (size_t i = 0; i < n;) {
    const unsigned char b = p[i];
    if (b < 0x80) {
      out[o++] = b;
      ++i;
    } else if (IsCp932Lead(b) && i + 1 < n && t.Double(b, p[i + 1]) != 0xFFFF) {
      out[o++] = t.Double(b, p[i + 1]);
      i += 2;
    } else {
      // An invalid or lone byte: one '?' for it, as the conversion has always done.
      const char16_t u = t.Single(b);
      out[o++] = u == 0xFFFF ? u'?' : u;
      ++i;
    }
  }
  out.resize(o);
  return out;
}

std::string Utf16ToCp932(std::u16string_view utf16) {
  bool ascii = true;
  for (char16_t c : utf16)
    if (c >= 0x80) {
      ascii = false;
      break;
    }
  if (ascii) return std::string(utf16.begin(), utf16.end());
  const CCp932Encoder& t = CCp932Encoder::Get();
  std::string out(utf16.size() * 2, '\0');
  size_t o = 0;
  for (size_t i = 0; i < utf16.size(); ++i) {
    const char16_t u = utf16[i];
    if (u < 0x80) {  // NUL included: it has no table entry of its own
      out[o++] = static_cast<char>(u);
      continue;
    }
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF)
      ++i;  // one character outside the BMP: one '?'
    PutCp932(t.FromUnit(u), out.data(), o);
  }
  out.resize(o);
  return out;
}

namespace {

// The UTF-8 of the mark of byte `b` in the tables' form (see CCp932Tables::Utf8Single).
constexpr uint32_t MarkCode(unsigned char b) {
  const uint32_t cp = kByteMarkBase + b;
  return 3u << 24 | (0xE0u | cp >> 12) | (0x80u | (cp >> 6 & 0x3F)) << 8 |
         (0x80u | (cp & 0x3F)) << 16;
}

// The characters CP932 reads and writes back as the same bytes, in the tables' UTF-8 form; 0
// for the rest (NEC's and IBM's duplicates, which a save would write in their other form).
// Built at the first conversion with marks: it takes the encoder too.
struct CKeptTables {
  std::vector<uint32_t> single = std::vector<uint32_t>(256);
  std::vector<uint32_t> pairs = std::vector<uint32_t>(128 * 256);

  static const CKeptTables& Get() {
    static const CKeptTables tables;
    return tables;
  }

 private:
  CKeptTables() {
    const CCp932Tables& t = CCp932Tables::Get();
    const CCp932Encoder& e = CCp932Encoder::Get();
    for (int b = 0x80; b < 256; ++b) {
      const auto c = static_cast<unsigned char>(b);
      if (t.Single(c) != 0xFFFF && e.FromUnit(t.Single(c)) == b) single[c] = t.Utf8Single(c);
    }
    for (int lead = 0x80; lead < 256; ++lead) {
      if (!IsCp932Lead(static_cast<unsigned char>(lead))) continue;
      for (int trail = 0; trail < 256; ++trail) {
        const auto l = static_cast<unsigned char>(lead);
        const auto r = static_cast<unsigned char>(trail);
        const char16_t u = t.Double(l, r);
        if (u != 0xFFFF && e.FromUnit(u) == (lead << 8 | trail))
          pairs[static_cast<size_t>(lead - 0x80) * 256 + r] = t.Utf8Double(l, r);
      }
    }
  }
};

}  // namespace

size_t AppendCp932AsUtf8(std::string_view cp932, std::string& out, bool complete, Unread unread) {
  const CCp932Tables& t = CCp932Tables::Get();
  const bool mark = unread == Unread::Mark;
  const CKeptTables* kept = mark ? &CKeptTables::Get() : nullptr;
  const auto* p = reinterpret_cast<const unsigned char*>(cp932.data());
  const size_t n = cp932.size();
  size_t o = out.size();
  out.resize(o + n * 3 + 1);  // a half-width katakana byte gives three; one spare for the stores
  char* d = out.data();
  size_t i = 0;
  while (i < n) {
    i = CopyAscii(p, n, i, d, o);
    if (i >= n) break;
    const unsigned char b = p[i];
    uint32_t code = 0;
    size_t width = 1;
    if (b < 0x80) {
      code = 1u << 24 | b;
    } else if (IsCp932Lead(b) && i + 1 >= n) {
      if (!complete) break;
    } else if (IsCp932Lead(b) &&
               (code = mark ? kept->pairs[static_cast<size_t>(b - 0x80) * 256 + p[i + 1]]
                            : t.Utf8Double(b, p[i + 1])) != 0) {
      width = 2;
    } else {
      code = mark ? kept->single[b] : t.Utf8Single(b);
    }
    // A byte that is no character here; with marks, the following byte counts on its own.
    if (code == 0) code = mark ? MarkCode(b) : 1u << 24 | '?';
    // All four bytes at once, the character first; the count moves on.
    static_assert(std::endian::native == std::endian::little);
    const uint32_t bytes = code & 0xFFFFFF;
    std::memcpy(d + o, &bytes, 4);
    o += code >> 24;
    i += width;
  }
  out.resize(o);
  return i;
}

size_t CountCp932Unread(std::string_view cp932) {
  const CKeptTables& kept = CKeptTables::Get();
  const auto* p = reinterpret_cast<const unsigned char*>(cp932.data());
  const size_t n = cp932.size();
  size_t count = 0;
  for (size_t i = SkipAscii(cp932, 0); i < n; i = SkipAscii(cp932, i)) {
    const unsigned char b = p[i];
    if (IsCp932Lead(b) && i + 1 < n &&
        kept.pairs[static_cast<size_t>(b - 0x80) * 256 + p[i + 1]] != 0) {
      i += 2;
      continue;
    }
    if (kept.single[b] == 0) ++count;
    ++i;
  }
  return count;
}

void AppendUtf8AsCp932(std::string_view utf8, std::string& out, Unread unread) {
  const CCp932Encoder& t = CCp932Encoder::Get();
  const bool mark = unread == Unread::Mark;
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const size_t n = utf8.size();
  size_t o = out.size();
  out.resize(o + n);  // never longer than the UTF-8
  char* d = out.data();
  size_t i = 0;
  while (i < n) {
    i = CopyAscii(p, n, i, d, o);
    if (i >= n) break;
    const unsigned char b = p[i];
    if (b < 0x80) {
      d[o++] = static_cast<char>(b);
      ++i;
      continue;
    }
    // Decode one character; anything else is one invalid byte.
    uint32_t cp = 0;
    size_t width = 0;
    if (b >= 0xC2 && b <= 0xDF && i + 1 < n && IsContinuation(p[i + 1])) {
      cp = (b & 0x1Fu) << 6 | (p[i + 1] & 0x3Fu);
      width = 2;
    } else if (b >= 0xE0 && b <= 0xEF && i + 2 < n && IsContinuation(p[i + 1]) &&
               IsContinuation(p[i + 2])) {
      cp = (b & 0x0Fu) << 12 | (p[i + 1] & 0x3Fu) << 6 | (p[i + 2] & 0x3Fu);
      if (cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF)) width = 3;
      const bool byteMark = cp >= kByteMarkBase + 0x80 && cp <= kByteMarkBase + 0xFF;
      if (mark && (byteMark || cp == kCrMark)) {
        d[o++] = static_cast<char>(cp - kByteMarkBase);  // the byte it stands for
        i += 3;
        continue;
      }
    } else if (b >= 0xF0 && b <= 0xF4 && i + 3 < n && IsContinuation(p[i + 1]) &&
               IsContinuation(p[i + 2]) && IsContinuation(p[i + 3])) {
      cp = (b & 0x07u) << 18 | (p[i + 1] & 0x3Fu) << 12 | (p[i + 2] & 0x3Fu) << 6 |
           (p[i + 3] & 0x3Fu);
      if (cp >= 0x10000 && cp <= 0x10FFFF) width = 4;  // outside the BMP: one '?'
    }
    PutCp932(width == 2 || width == 3 ? t.FromUnit(static_cast<char16_t>(cp)) : 0, d, o);
    i += width == 0 ? 1 : width;
  }
  out.resize(o);
}

uint16_t Cp932CodeOf(char32_t cp) {
  if (cp < 0x80) return static_cast<uint16_t>(cp);  // NUL included
  if (cp > 0xFFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return CCp932Encoder::Get().FromUnit(static_cast<char16_t>(cp));
}

size_t Utf8CharAt(std::string_view s, size_t i, char32_t& cp) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const size_t n = s.size();
  if (i >= n) return 0;
  const unsigned char b = p[i];
  if (b < 0x80) {
    cp = b;
    return 1;
  }
  size_t width;
  char32_t value;
  if (b >= 0xC2 && b <= 0xDF) {
    width = 2;
    value = b & 0x1Fu;
  } else if (b >= 0xE0 && b <= 0xEF) {
    width = 3;
    value = b & 0x0Fu;
  } else if (b >= 0xF0 && b <= 0xF4) {
    width = 4;
    value = b & 0x07u;
  } else {
    return 0;
  }
  if (i + width > n) return 0;
  for (size_t k = 1; k < width; ++k) {
    if (!IsContinuation(p[i + k])) return 0;
    value = value << 6 | (p[i + k] & 0x3Fu);
  }
  const bool valid = width == 2 ||
                     (width == 3 && value >= 0x800 && (value < 0xD800 || value > 0xDFFF)) ||
                     (width == 4 && value >= 0x10000 && value <= 0x10FFFF);
  if (!valid) return 0;
  cp = value;
  return width;
}

size_t Utf8CutTail(std::string_view s) {
  // A lead byte among the last three, followed only by continuation bytes that could still
  // belong to it: the first of its continuations is checked as the decoder would.
  const size_t n = s.size();
  for (size_t back = 1; back <= 3 && back <= n; ++back) {
    const unsigned char b = static_cast<unsigned char>(s[n - back]);
    if (IsContinuation(b)) continue;
    size_t width = b >= 0xC2 && b <= 0xDF   ? 2
                   : b >= 0xE0 && b <= 0xEF ? 3
                   : b >= 0xF0 && b <= 0xF4 ? 4
                                            : 0;
    if (width <= back) return 0;
    if (back >= 2) {
      const unsigned char c = static_cast<unsigned char>(s[n - back + 1]);
      const bool fits = (b == 0xE0 && c >= 0xA0) || (b == 0xED && c <= 0x9F) ||
                        (b == 0xF0 && c >= 0x90) || (b == 0xF4 && c <= 0x8F) ||
                        (b != 0xE0 && b != 0xED && b != 0xF0 && b != 0xF4);
      if (!fits) return 0;
    }
    return back;
  }
  return 0;
}

bool IsValidUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    i = SkipAscii(s, i);
    if (i >= s.size()) break;
    char32_t cp = 0;
    const size_t width = Utf8CharAt(s, i, cp);
    if (width == 0) return false;
    i += width;
  }
  return true;
}

bool IsUtf8Text(std::string_view s) { return !IsAscii(s) && IsValidUtf8(s); }

}  // namespace codec
