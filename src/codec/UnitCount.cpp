#include "codec/UnitCount.h"

#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "codec/TextCodec.h"

namespace codec {
namespace {

// Character by character, as the widget's other code decodes.
size_t CountSlowly(const unsigned char* p, size_t n) {
  const std::string_view s(reinterpret_cast<const char*>(p), n);
  size_t units = 0;
  size_t i = 0;
  while (i < n) {
    if (i + 8 <= n) {
      uint64_t word = 0;
      std::memcpy(&word, p + i, 8);
      if ((word & 0x8080808080808080ull) == 0) {
        i += 8;
        units += 8;
        continue;
      }
    }
    if (p[i] < 0x80) {
      ++i;
      ++units;
      continue;
    }
    char32_t cp = 0;
    const size_t width = codec::Utf8CharAt(s, i, cp);
    units += width == 4 ? 2 : 1;
    i += width == 0 ? 1 : width;
  }
  return units;
}

// Thirty-two bytes at a time. In valid UTF-8 a character is one unit for its first byte (the
// bytes that continue it count none) and one more when it has four bytes. Whether the bytes are
// valid is told from each byte and the three before it: flags from the high and low half of the
// byte before and the high half of this one mark where a character starts wrongly, is cut, is
// overlong, a surrogate or past U+10FFFF, or where a byte continues one; a byte continuing one
// must be where the bytes two and three back ask for it.
enum : uint8_t {
  kTooShort = 0x01,   // a first byte, then no continuing byte
  kTooLong = 0x02,    // a continuing byte after ASCII
  kOverlong3 = 0x04,  // E0 80 to E0 9F
  kTooLarge = 0x08,   // F4 90 and up, F5 to FF
  kSurrogate = 0x10,  // ED A0 to ED BF
  kOverlong2 = 0x20,  // C0, C1
  kOverlong4 = 0x40,  // F0 80 to F0 8F; with F5 to FF before 80 to 8F
  kTwoContinuing = 0x80,
};

struct Flags {
  uint8_t before_high[16] = {};
  uint8_t before_low[16] = {};
  uint8_t high[16] = {};
};

constexpr Flags MakeFlags() {
  Flags f;
  struct Rule {
    uint8_t flag;
    int highFrom, highTo;  // of the byte before
    int lowFrom, lowTo;
    int from1, to1, from2, to2;  // this byte's high half: one or two ranges
  };
  const Rule rules[] = {
      {kTooShort, 0xC, 0xF, 0x0, 0xF, 0x0, 0x7, 0xC, 0xF},
      {kTooLong, 0x0, 0x7, 0x0, 0xF, 0x8, 0xB, 0x8, 0xB},
      {kOverlong3, 0xE, 0xE, 0x0, 0x0, 0x8, 0x9, 0x8, 0x9},
      {kTooLarge, 0xF, 0xF, 0x4, 0xF, 0x9, 0xB, 0x9, 0xB},
      {kSurrogate, 0xE, 0xE, 0xD, 0xD, 0xA, 0xB, 0xA, 0xB},
      {kOverlong2, 0xC, 0xC, 0x0, 0x1, 0x0, 0xF, 0x0, 0xF},
      {kOverlong4, 0xF, 0xF, 0x0, 0x0, 0x8, 0x8, 0x8, 0x8},
      {kOverlong4, 0xF, 0xF, 0x5, 0xF, 0x8, 0x8, 0x8, 0x8},
      {kTwoContinuing, 0x8, 0xB, 0x0, 0xF, 0x8, 0xB, 0x8, 0xB},
  };
  for (const Rule& r : rules) {
    for (int h = r.highFrom; h <= r.highTo; ++h) f.before_high[h] |= r.flag;
    for (int l = r.lowFrom; l <= r.lowTo; ++l) f.before_low[l] |= r.flag;
    for (int h = 0; h < 16; ++h)
      if ((h >= r.from1 && h <= r.to1) || (h >= r.from2 && h <= r.to2)) f.high[h] |= r.flag;
  }
  return f;
}

constexpr Flags kFlags = MakeFlags();

struct Tally {
  __m256i bad;
  __m256i cont;  // per byte lane, at most 255 windows before Flush
  __m256i four;
  int windows;
  size_t nCont;
  size_t nFour;
};

__attribute__((target("avx2"))) inline __m256i Table(const uint8_t (&t)[16]) {
  const __m128i half = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t));
  return _mm256_broadcastsi128_si256(half);
}

__attribute__((target("avx2"))) inline void Flush(Tally& t) {
  const __m256i zero = _mm256_setzero_si256();
  alignas(32) uint64_t sums[4];
  _mm256_store_si256(reinterpret_cast<__m256i*>(sums), _mm256_sad_epu8(t.cont, zero));
  t.nCont += sums[0] + sums[1] + sums[2] + sums[3];
  _mm256_store_si256(reinterpret_cast<__m256i*>(sums), _mm256_sad_epu8(t.four, zero));
  t.nFour += sums[0] + sums[1] + sums[2] + sums[3];
  t.cont = t.four = zero;
  t.windows = 0;
}

// `v0` the bytes, `v1` to `v3` the same one to three bytes back.
__attribute__((target("avx2"))) inline void Window(Tally& t, __m256i v0, __m256i v1, __m256i v2,
                                                   __m256i v3, __m256i beforeHigh,
                                                   __m256i beforeLow, __m256i high) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i flags = _mm256_and_si256(
      _mm256_and_si256(
          _mm256_shuffle_epi8(beforeHigh, _mm256_and_si256(_mm256_srli_epi16(v1, 4), nibble)),
          _mm256_shuffle_epi8(beforeLow, _mm256_and_si256(v1, nibble))),
      _mm256_shuffle_epi8(high, _mm256_and_si256(_mm256_srli_epi16(v0, 4), nibble)));
  // Where a byte two back starts three or more bytes, or one three back starts four.
  const __m256i asked =
      _mm256_or_si256(_mm256_subs_epu8(v2, _mm256_set1_epi8(static_cast<char>(0xDF))),
                      _mm256_subs_epu8(v3, _mm256_set1_epi8(static_cast<char>(0xEF))));
  const __m256i wanted = _mm256_and_si256(_mm256_cmpgt_epi8(asked, zero),
                                          _mm256_set1_epi8(static_cast<char>(kTwoContinuing)));
  t.bad = _mm256_or_si256(t.bad, _mm256_xor_si256(flags, wanted));
  // 80 to BF are the signed bytes below -64.
  t.cont = _mm256_sub_epi8(t.cont, _mm256_cmpgt_epi8(_mm256_set1_epi8(-64), v0));
  const __m256i four = _mm256_subs_epu8(v0, _mm256_set1_epi8(static_cast<char>(0xEF)));
  t.four = _mm256_sub_epi8(t.four, _mm256_cmpgt_epi8(four, zero));
  if (++t.windows == 255) Flush(t);
}

__attribute__((target("avx2"))) inline __m256i Load(const unsigned char* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// The units of valid UTF-8; false for any other text.
__attribute__((target("avx2"))) bool CountFast(const unsigned char* p, size_t n, size_t& units) {
  const __m256i beforeHigh = Table(kFlags.before_high);
  const __m256i beforeLow = Table(kFlags.before_low);
  const __m256i high = Table(kFlags.high);
  Tally t{_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256(), 0, 0, 0};
  // The text's first window sees no bytes before it, its last ones none after it: zeros, which
  // continue nothing and ask for nothing.
  unsigned char head[3 + 32] = {};
  std::memcpy(head + 3, p, 32);
  Window(t, Load(head + 3), Load(head + 3 - 1), Load(head + 3 - 2), Load(head + 3 - 3), beforeHigh,
         beforeLow, high);
  size_t i = 32;
  for (; i + 32 <= n; i += 32) {
    const __m256i v0 = Load(p + i);
    const __m256i v3 = Load(p + i - 3);
    if (_mm256_movemask_epi8(_mm256_or_si256(v0, v3)) == 0) continue;  // ASCII after ASCII
    Window(t, v0, Load(p + i - 1), Load(p + i - 2), v3, beforeHigh, beforeLow, high);
    if ((i & 0x3FFF) == 0 && !_mm256_testz_si256(t.bad, t.bad)) return false;
  }
  unsigned char tail[3 + 64] = {};
  std::memcpy(tail, p + i - 3, n - i + 3);
  Window(t, Load(tail + 3), Load(tail + 3 - 1), Load(tail + 3 - 2), Load(tail + 3 - 3), beforeHigh,
         beforeLow, high);
  Window(t, Load(tail + 35), Load(tail + 35 - 1), Load(tail + 35 - 2), Load(tail + 35 - 3),
         beforeHigh, beforeLow, high);
  Flush(t);
  if (!_mm256_testz_si256(t.bad, t.bad)) return false;
  units = n - t.nCont + t.nFour;
  return true;
}

}  // namespace

size_t CountUnits(std::string_view utf8) {
  static const bool fast = __builtin_cpu_supports("avx2");
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const size_t n = utf8.size();
  size_t units = 0;
  if (fast && n >= 64 && CountFast(p, n, units)) return units;
  return CountSlowly(p, n);
}

}  // namespace codec
