#include "codec/EucConverter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "codec/CharCode.h"
#include "codec/LeadByte.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace codec {
namespace {

constexpr bool IsEucByte(unsigned char b) { return b >= 0xA1 && b <= 0xFE; }
constexpr bool IsKana(unsigned char b) { return b >= 0xA1 && b <= 0xDF; }

// The pair converters take an int count; runs longer than this are converted in pieces.
constexpr size_t kMaxRun = size_t{1} << 30;

// The end of the run of ASCII bytes that starts at `i`, a word at a time.
size_t AsciiEnd(const unsigned char* p, size_t i, size_t n) {
  while (i + 8 <= n) {
    uint64_t w;
    std::memcpy(&w, p + i, sizeof w);
    const uint64_t high = w & 0x8080808080808080ull;
    if (high != 0) return i + (static_cast<size_t>(__builtin_ctzll(high)) >> 3);
    i += 8;
  }
  while (i < n && p[i] < 0x80) ++i;
  return i;
}

#if defined(__SSE2__)
// Which of the high bytes in `high` start a character, when bit 0 starts one: within each run
// of high bytes the first, third, fifth...
inline uint64_t Leads(uint64_t high) {
  constexpr uint64_t kEvenBits = 0x5555555555555555ull;
  const uint64_t starts = high & ~(high << 1);
  const uint64_t evenRuns = high & ~(high + (starts & kEvenBits));  // runs that start even
  return (evenRuns & kEvenBits) | (high & ~evenRuns & ~kEvenBits);
}

// From a character's start at `k`, skips 64 bytes at a time while they hold only ASCII and
// pairs of A1..FE; stops at a block that holds anything else.
size_t SkipRegularEucBlocks(const unsigned char* p, size_t k, size_t limit) {
  while (limit - k >= 64) {
    uint64_t high = 0;
    uint64_t other = 0;
    for (int q = 0; q < 4; ++q) {
      __m128i v;
      std::memcpy(&v, p + k + 16 * q, sizeof v);
      // As signed bytes: high bytes are negative, A1..FE are -95..-2.
      const __m128i h = _mm_cmplt_epi8(v, _mm_setzero_si128());
      const __m128i euc = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(-96)),
                                        _mm_cmplt_epi8(v, _mm_set1_epi8(-1)));
      high |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(h))) << (16 * q);
      other |=
          static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_andnot_si128(euc, h))))
          << (16 * q);
    }
    if (other != 0) break;
    const uint64_t leads = Leads(high);
    if (((leads << 1) & ~high) != 0) break;  // a lead byte followed by ASCII
    k += 64 - (leads >> 63);                 // a pair cut by the block's end starts the next
  }
  return k;
}
#endif

// The end of the longest stretch from `i` of ASCII and of double-byte characters that `Lead`
// and `Trail` accept: there the in-place pair converters give exactly the right result, and
// over a long stretch their SIMD path does the work. Capped so that its length fits their int
// count.
template <bool (*Lead)(unsigned char), bool (*Trail)(unsigned char), bool kEuc>
size_t RegularEnd(const unsigned char* p, size_t i, size_t n) {
  const size_t limit = n - i > kMaxRun ? i + kMaxRun : n;
  size_t k = i;
  while (k < limit) {
#if defined(__SSE2__)
    if constexpr (kEuc) k = SkipRegularEucBlocks(p, k, limit);
#endif
    const size_t stop = std::min(limit, k + 64);
    while (k < stop) {
      if (p[k] < 0x80) {
        k = AsciiEnd(p, k, stop);
      } else if (k + 1 < limit && Lead(p[k]) && Trail(p[k + 1])) {
        k += 2;
      } else {
        return k;
      }
    }
  }
  return k;
}

// Both walks convert the complete characters of p[0, n) to out + written and return how many
// bytes they took; the bytes left begin a character whose end lies beyond n.

// EUC-JP to CP932. `out` may be `p` itself: the output never runs ahead of the input.
size_t FromEucWalk(const unsigned char* p, size_t n, unsigned char* out, size_t& written,
                   EucLoss* loss = nullptr) {
  size_t i = 0;
  size_t w = written;
  size_t bad = 0;    // the '?' written
  size_t extra = 0;  // of them, those for JIS X 0212 characters, which are EUC-JP's but not CP932's
  while (i < n) {
    const size_t k = RegularEnd<IsEucByte, IsEucByte, true>(p, i, n);
    if (k > i) {
      if (out + w != p + i) std::memmove(out + w, p + i, k - i);
      EucToSjisBuffer(reinterpret_cast<char*>(out + w), static_cast<int>(k - i));
      w += k - i;
      i = k;
      continue;
    }
    const unsigned char b = p[i];
    if (IsEucByte(b)) {
      if (i + 1 == n) break;  // its second byte is still to come
      out[w++] = '?';         // followed by a byte that cannot be its second byte
      ++bad;
      ++i;
    } else if (b == 0x8E) {  // half-width katakana
      if (i + 1 == n) break;
      if (IsKana(p[i + 1])) {
        out[w++] = p[i + 1];
        i += 2;
      } else {
        out[w++] = '?';
        ++bad;
        ++i;
      }
    } else if (b == 0x8F) {  // JIS X 0212: no CP932 counterpart
      if (i + 1 == n) break;
      if (!IsEucByte(p[i + 1])) {
        out[w++] = '?';
        ++bad;
        ++i;
      } else if (i + 2 == n) {
        break;
      } else {
        out[w++] = '?';
        ++bad;
        if (IsEucByte(p[i + 2])) ++extra;
        i += IsEucByte(p[i + 2]) ? 3 : 2;
      }
    } else {  // 80..8D, 90..A0, FF
      out[w++] = '?';
      ++bad;
      ++i;
    }
  }
  written = w;
  if (loss) {
    loss->replaced += bad;
    loss->malformed += bad - extra;
  }
  return i;
}

// CP932 to EUC-JP; `out` holds two bytes for every byte taken.
size_t ToEucWalk(const unsigned char* p, size_t n, unsigned char* out, size_t& written) {
  size_t i = 0;
  size_t w = written;
  while (i < n) {
    const size_t k = RegularEnd<IsCp932Lead, IsCp932Trail, false>(p, i, n);
    if (k > i) {
      std::memcpy(out + w, p + i, k - i);
      SjisToEucBuffer(reinterpret_cast<char*>(out + w), static_cast<int>(k - i));
      w += k - i;
      i = k;
      continue;
    }
    const unsigned char b = p[i];
    if (IsKana(b)) {
      out[w++] = 0x8E;
      out[w++] = static_cast<unsigned char>(b);
      ++i;
    } else if (IsCp932Lead(b)) {
      if (i + 1 == n) break;  // its second byte is still to come
      out[w++] = '?';         // followed by a byte that cannot be its second byte
      ++i;
    } else {  // 80, A0, FD..FF
      out[w++] = '?';
      ++i;
    }
  }
  written = w;
  return i;
}

size_t Walk(CEucConverter::Direction direction, const unsigned char* p, size_t n,
            unsigned char* out, size_t& written) {
  return direction == CEucConverter::FromEuc ? FromEucWalk(p, n, out, written)
                                             : ToEucWalk(p, n, out, written);
}

}  // namespace

void CEucConverter::Convert(const char* bytes, size_t count, std::string& out) {
  const auto* in = reinterpret_cast<const unsigned char*>(bytes);
  const size_t base = out.size();
  // EUC-JP never grows into CP932; CP932 at most doubles (a half-width katakana).
  out.resize(base + (m_direction == FromEuc ? count + m_nHeld : 2 * (count + m_nHeld)));
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  size_t w = base;
  size_t start = 0;
  if (m_nHeld > 0) {
    // The held bytes and the next two are enough to finish the held character.
    unsigned char joined[4];
    const size_t extra = std::min<size_t>(count, 2);
    std::memcpy(joined, m_held, m_nHeld);
    if (extra > 0) std::memcpy(joined + m_nHeld, in, extra);
    const size_t length = m_nHeld + extra;
    const size_t taken = Walk(m_direction, joined, length, o, w);
    if (taken == 0) {  // still unfinished, so at most two bytes in all
      std::memcpy(m_held, joined, length);
      m_nHeld = length;
      out.resize(w);
      return;
    }
    // The held character has been converted; anything of the input after it that the short
    // walk took is final too, and what it left is taken again with the whole input.
    start = taken - m_nHeld;
    m_nHeld = 0;
  }
  const size_t taken = start + Walk(m_direction, in + start, count - start, o, w);
  m_nHeld = count - taken;
  if (m_nHeld > 0) std::memcpy(m_held, in + taken, m_nHeld);
  out.resize(w);
}

void CEucConverter::Finish(std::string& out) {
  if (m_direction == ToEuc && m_nHeld > 0)
    out.append(reinterpret_cast<const char*>(m_held), m_nHeld);
  m_nHeld = 0;
}

std::string EucToSjis(std::string_view euc) {
  std::string out(euc);
  out.resize(EucToSjisInPlace(out.data(), out.size()));
  return out;
}

std::string SjisToEuc(std::string_view sjis) {
  CEucConverter converter(CEucConverter::ToEuc);
  std::string out;
  converter.Convert(sjis.data(), sjis.size(), out);
  converter.Finish(out);
  return out;
}

size_t EucToSjisInPlace(char* bytes, size_t count, EucLoss* loss) {
  auto* p = reinterpret_cast<unsigned char*>(bytes);
  size_t written = 0;
  if (loss) *loss = {};
  // An unfinished character at the end is dropped, and counts as one replaced.
  if (FromEucWalk(p, count, p, written, loss) < count && loss) {
    ++loss->replaced;
    ++loss->malformed;
  }
  return written;
}

}  // namespace codec
