#include "codec/CharCode.h"

#include <cstdint>
#include <cstring>

#include "codec/LeadByte.h"
#include "codec/PercentEncode.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace codec {
namespace {

// Both pair conversions are written without branches: the parity of the first byte and the
// range of the second vary from one character to the next and would defeat prediction.
inline void EucToSjis(unsigned char* p) {
  const unsigned c1 = p[0];
  const unsigned c2 = p[1];
  const unsigned oddMask = 0u - (c1 & 1);
  unsigned odd = (c2 - 0x61) & 0xFF;
  odd += (odd > 0x7E);
  const unsigned even = c2 - 2;
  p[1] = static_cast<unsigned char>((odd & oddMask) | (even & ~oddMask));
  p[0] = static_cast<unsigned char>((((c1 + 1) & 0xFF) >> 1) + 0x30 + ((c1 >= 0xDF) << 6));
}

inline void SjisToEuc(unsigned char* p) {
  const unsigned s1 = p[0];
  const unsigned s2 = p[1];
  const unsigned low = s2 < 0x9F;
  // 2*s1 - 0x61 or 2*s1 + 0x1F below 0x9F; one more (mod 256) from 0x9F on.
  p[0] = static_cast<unsigned char>(2 * s1 + 0x1F + ((s1 < 0xA0) << 7) + (low ^ 1));
  const unsigned lowAdd = 0x60 + (s2 <= 0x7F);
  const unsigned lowMask = 0u - low;
  p[1] = static_cast<unsigned char>(s2 + ((lowAdd & lowMask) | (2 & ~lowMask)));
}

constexpr uint64_t kHighBits = 0x8080808080808080ull;
constexpr uint64_t kEvenBits = 0x5555555555555555ull;

// Which of the lead-class bytes in `cls` start a character: within each run of lead-class
// bytes the first, third, fifth... (the others are second bytes). Runs do not influence each
// other, because a run's last lead takes the byte after the run as its second byte.
inline uint64_t Leads(uint64_t cls) {
  const uint64_t starts = cls & ~(cls << 1);
  // Adding a run's start bit clears the whole run, so this keeps the runs that start even.
  const uint64_t evenRuns = cls & ~(cls + (starts & kEvenBits));
  const uint64_t oddRuns = cls & ~evenRuns;
  return (evenRuns & kEvenBits) | (oddRuns & ~kEvenBits);
}

#if defined(__SSE2__)
inline __m128i Load16(const unsigned char* p) {
  __m128i v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline __m128i Byte(int b) { return _mm_set1_epi8(static_cast<char>(b)); }

inline __m128i Select(__m128i mask, __m128i a, __m128i b) {
  return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

// Unsigned a >= b per byte.
inline __m128i AtLeast(__m128i a, __m128i b) { return _mm_cmpeq_epi8(_mm_max_epu8(a, b), a); }

// 16 bits to 16 byte lanes of all ones or zeros.
inline __m128i BitsToLanes(uint32_t bits) {
  const __m128i select = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
  __m128i x = _mm_cvtsi32_si128(static_cast<int>(bits));
  x = _mm_unpacklo_epi8(x, x);
  x = _mm_unpacklo_epi16(x, x);
  x = _mm_unpacklo_epi32(x, x);
  return _mm_cmpeq_epi8(_mm_and_si128(x, select), select);
}

// The pair conversions on 16 lanes at once: First gives a lead lane's new value from the lane
// and the byte after it, Second a trail lane's new value from the byte before it and the lane.
struct EucToSjisLanes {
  static __m128i First(__m128i c1, __m128i /*c2*/) {
    const __m128i half = _mm_avg_epu8(c1, _mm_setzero_si128());  // (c1 + 1) >> 1
    const __m128i high = _mm_and_si128(AtLeast(c1, Byte(0xDF)), Byte(0x40));
    return _mm_add_epi8(_mm_add_epi8(half, Byte(0x30)), high);
  }
  static __m128i Second(__m128i c1, __m128i c2) {
    const __m128i odd = _mm_cmpeq_epi8(_mm_and_si128(c1, Byte(1)), Byte(1));
    __m128i t = _mm_sub_epi8(c2, Byte(0x61));
    t = _mm_sub_epi8(t, AtLeast(t, Byte(0x7F)));  // one more above 0x7E
    return Select(odd, t, _mm_sub_epi8(c2, Byte(2)));
  }
};

struct SjisToEucLanes {
  static __m128i First(__m128i s1, __m128i s2) {
    const __m128i below = _mm_andnot_si128(AtLeast(s1, Byte(0xA0)), Byte(0x80));
    const __m128i up = _mm_and_si128(AtLeast(s2, Byte(0x9F)), Byte(1));
    const __m128i e = _mm_add_epi8(_mm_add_epi8(s1, s1), Byte(0x1F));
    return _mm_add_epi8(_mm_add_epi8(e, below), up);
  }
  static __m128i Second(__m128i /*s1*/, __m128i s2) {
    const __m128i high = AtLeast(s2, Byte(0x9F));
    const __m128i ascii = _mm_cmpgt_epi8(s2, Byte(0xFF));  // signed: s2 <= 0x7F
    const __m128i lowAdd = _mm_sub_epi8(Byte(0x60), ascii);
    return _mm_add_epi8(s2, Select(high, Byte(2), lowAdd));
  }
};

// Converts the 64 bytes at `p` (p[64] must be readable). `before` is the byte before the block
// as it was before conversion; `trail` is 1 when p[0] is the second byte of a lead before it.
// Returns the trail bit for the next block.
template <class Lanes>
inline uint64_t ConvertBlock(unsigned char* p, unsigned char before, uint64_t trail) {
  __m128i v[5];
  uint64_t cls = 0;
  for (int k = 0; k < 4; ++k) {
    v[k] = Load16(p + 16 * k);
    // As signed bytes the lead bytes are -127..-2.
    const __m128i lead =
        _mm_and_si128(_mm_cmplt_epi8(v[k], Byte(0xFF)), _mm_cmpgt_epi8(v[k], Byte(0x80)));
    cls |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(lead))) << (16 * k);
  }
  const uint64_t leads = Leads(cls & ~trail);
  const uint64_t trails = (leads << 1) | trail;
  if ((leads | trails) == 0) return 0;
  v[4] = _mm_cvtsi32_si128(p[64]);
  __m128i prevLast = _mm_cvtsi32_si128(before);
  for (int k = 0; k < 4; ++k) {
    const __m128i prev = _mm_or_si128(_mm_slli_si128(v[k], 1), prevLast);
    const __m128i next = _mm_or_si128(_mm_srli_si128(v[k], 1), _mm_slli_si128(v[k + 1], 15));
    prevLast = _mm_srli_si128(v[k], 15);
    const __m128i leadLanes = BitsToLanes(static_cast<uint32_t>(leads >> (16 * k)) & 0xFFFF);
    const __m128i trailLanes = BitsToLanes(static_cast<uint32_t>(trails >> (16 * k)) & 0xFFFF);
    __m128i out = Select(trailLanes, Lanes::Second(prev, v[k]), v[k]);
    out = Select(leadLanes, Lanes::First(v[k], next), out);
    std::memcpy(p + 16 * k, &out, sizeof out);
  }
  return leads >> 63;
}
#endif

// The walk shared by both buffer converters. Script text is mostly ASCII with short runs of
// Japanese, and a branch per run costs more than the conversion itself: where the CPU allows,
// 64 bytes at a time are classified, their lead bytes found by bit arithmetic and all of them
// converted at once. The tail (and other CPUs) pass ASCII a word at a time and jump straight
// to the next high byte.
template <void (*Pair)(unsigned char*), class Lanes>
unsigned char ConvertBuffer(char* bytes, int count) {
  if (count <= 0) return 0;
  unsigned char* p = reinterpret_cast<unsigned char*>(bytes);
  const size_t n = static_cast<size_t>(count);
  size_t i = 0;
#if defined(__SSE2__)
  uint64_t trail = 0;
  unsigned char before = 0;
  while (i + 64 < n) {  // a lead at the block's last byte needs one byte more
    const unsigned char last = p[i + 63];
    trail = ConvertBlock<Lanes>(p + i, before, trail);
    before = last;
    i += 64;
  }
  if (trail != 0) {  // the last block's last lead: its second byte is still to convert
    unsigned char pair[2] = {before, p[i]};
    Pair(pair);
    p[i++] = pair[1];
  }
#endif
  while (i + 8 <= n) {
    uint64_t w;
    std::memcpy(&w, p + i, sizeof w);
    const uint64_t high = w & kHighBits;
    if (high == 0) {
      i += 8;
      continue;
    }
    i += static_cast<size_t>(__builtin_ctzll(high)) >> 3;  // first byte with its high bit
    if (!IsDoubleByteLead(p[i])) {
      ++i;
    } else if (i + 1 < n) {
      Pair(p + i);
      i += 2;
    } else {
      return p[i];
    }
  }
  while (i < n) {
    if (!IsDoubleByteLead(p[i])) {
      ++i;
    } else if (i + 1 < n) {
      Pair(p + i);
      i += 2;
    } else {
      return p[i];
    }
  }
  return 0;
}

#if !defined(__SSE2__)
struct EucToSjisLanes {};
struct SjisToEucLanes {};
#endif

}  // namespace

void EucToSjisPair(unsigned char& c1, unsigned char& c2) {
  unsigned char p[2] = {c1, c2};
  EucToSjis(p);
  c1 = p[0];
  c2 = p[1];
}

void SjisToEucPair(unsigned char& s1, unsigned char& s2) {
  unsigned char p[2] = {s1, s2};
  SjisToEuc(p);
  s1 = p[0];
  s2 = p[1];
}

CharSet DetectCharSet(const char* text) { return DetectCharSet(text, static_cast<size_t>(-1)); }

CharSet DetectCharSet(const char* bytes, size_t length) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes);
  for (size_t i = 0; i < length && p[i] != 0; ++i) {
    const unsigned char b = p[i];
    if (!IsDoubleByteLead(b)) continue;
    if (b <= 0x9F) return CharSet::Sjis;
    if (b >= 0xF0) return CharSet::Euc;
    // 0xA0..0xEF: decided only by the byte after it; the walk still advances by one.
    if (i + 1 < length) {
      const unsigned char next = p[i + 1];
      if (next >= 0x40 && next <= 0x7E) return CharSet::Sjis;
      if (next == 0xFD || next == 0xFE) return CharSet::Euc;
    }
  }
  return CharSet::Ascii;
}

unsigned char EucToSjisString(char* text) {
  unsigned char* p = reinterpret_cast<unsigned char*>(text);
  while (*p != 0) {
    if (!IsDoubleByteLead(*p)) {
      ++p;
    } else if (p[1] != 0) {
      EucToSjis(p);
      p += 2;
    } else {
      return *p;
    }
  }
  return 0;
}

unsigned char EucToSjisBuffer(char* bytes, int count) {
  return ConvertBuffer<EucToSjis, EucToSjisLanes>(bytes, count);
}

unsigned char SjisToEucBuffer(char* bytes, int count) {
  return ConvertBuffer<SjisToEuc, SjisToEucLanes>(bytes, count);
}

void UrlEncode(const char* source, char* destination) {
  *PercentEncode(source, kFormKeep, destination) = '\0';
}

std::string UrlEncode(std::string_view source) { return PercentEncode(source, kFormKeep); }

}  // namespace codec
