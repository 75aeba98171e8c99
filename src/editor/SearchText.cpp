#include "editor/SearchText.h"

#include <array>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace editor {
namespace {

struct CaseTables {
  std::array<char16_t, 65536> lower;  // folded form
  std::array<char16_t, 65536> other;  // the other case of a cased letter, else itself
};

const CaseTables& Tables() {
  static const CaseTables* tables = [] {
    auto* t = new CaseTables;
    for (int c = 0; c < 65536; ++c) t->lower[c] = t->other[c] = static_cast<char16_t>(c);
    auto pair = [t](int upper, int lower) {
      t->lower[upper] = static_cast<char16_t>(lower);
      t->other[upper] = static_cast<char16_t>(lower);
      t->other[lower] = static_cast<char16_t>(upper);
    };
    for (int c = 'A'; c <= 'Z'; ++c) pair(c, c + 0x20);
    for (int c = 0xC0; c <= 0xDE; ++c)
      if (c != 0xD7) pair(c, c + 0x20);
    for (int c = 0x391; c <= 0x3A9; ++c)
      if (c != 0x3A2) pair(c, c + 0x20);
    for (int c = 0x400; c <= 0x40F; ++c) pair(c, c + 0x50);
    for (int c = 0x410; c <= 0x42F; ++c) pair(c, c + 0x20);
    for (int c = 0xFF21; c <= 0xFF3A; ++c) pair(c, c + 0x20);
    return t;
  }();
  return *tables;
}

constexpr char32_t kStray = 0x110000;  // above every code point: a byte that starts nothing

// The character at `s[i]` folded to its lower-case partner, and its width in bytes. Nothing at
// or past `n` is read: a character cut there, like any invalid byte, is one stray byte that
// matches only itself.
inline char32_t FoldedAt(const unsigned char* s, size_t n, size_t i, size_t& width) {
  const unsigned char b = s[i];
  char32_t cp = kStray + b;
  width = 1;
  if (b < 0x80) {
    cp = b;
  } else if (b >= 0xC0 && b < 0xE0 && i + 1 < n && (s[i + 1] & 0xC0) == 0x80) {
    cp = (b & 0x1Fu) << 6 | (s[i + 1] & 0x3Fu);
    width = 2;
  } else if (b >= 0xE0 && b < 0xF0 && i + 2 < n && (s[i + 1] & 0xC0) == 0x80 &&
             (s[i + 2] & 0xC0) == 0x80) {
    cp = (b & 0x0Fu) << 12 | (s[i + 1] & 0x3Fu) << 6 | (s[i + 2] & 0x3Fu);
    width = 3;
  } else if (b >= 0xF0 && b < 0xF8 && i + 3 < n && (s[i + 1] & 0xC0) == 0x80 &&
             (s[i + 2] & 0xC0) == 0x80 && (s[i + 3] & 0xC0) == 0x80) {
    width = 4;
    return (b & 0x07u) << 18 | (s[i + 1] & 0x3Fu) << 12 | (s[i + 2] & 0x3Fu) << 6 |
           (s[i + 3] & 0x3Fu);  // outside the BMP: no case
  }
  return cp < 0x10000 ? Tables().lower[cp] : cp;
}

// The first byte of the UTF-8 form of a BMP code point.
unsigned char FirstByte(char32_t cp) {
  if (cp < 0x80) return static_cast<unsigned char>(cp);
  if (cp < 0x800) return static_cast<unsigned char>(0xC0 | cp >> 6);
  return static_cast<unsigned char>(0xE0 | cp >> 12);
}

// The first position in [i, last] holding byte `a` or `b`, or -1.
int NextCandidate(const unsigned char* s, int i, int last, unsigned char a, unsigned char b) {
#if defined(__SSE2__)
  const __m128i va = _mm_set1_epi8(static_cast<char>(a));
  const __m128i vb = _mm_set1_epi8(static_cast<char>(b));
  for (; i + 15 <= last; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, va), _mm_cmpeq_epi8(x, vb)));
    if (mask) return i + __builtin_ctz(static_cast<unsigned>(mask));
  }
#endif
  for (; i <= last; ++i)
    if (s[i] == a || s[i] == b) return i;
  return -1;
}

}  // namespace

char16_t FoldCase(char16_t c) { return Tables().lower[c]; }

int FindNoCase(std::string_view text, std::string_view pattern, int from, int to) {
  const int length = static_cast<int>(text.size());
  const int m = static_cast<int>(pattern.size());
  if (to < 0 || to > length) to = length;
  if (from < 0) from = 0;
  if (m == 0 || from > to || to - from < m) return -1;

  // The pattern folded, a character at a time. A find-all calls this once per match: keep
  // short patterns off the heap.
  const auto* p = reinterpret_cast<const unsigned char*>(pattern.data());
  char32_t small[64];
  std::vector<char32_t> large;
  char32_t* folded = small;
  if (m > 64) {
    large.resize(static_cast<size_t>(m));
    folded = large.data();
  }
  int count = 0;
  for (size_t j = 0, w = 0; j < pattern.size(); j += w)
    folded[count++] = FoldedAt(p, pattern.size(), j, w);

  // Candidates: the first byte of the first character in either case.
  const CaseTables& t = Tables();
  unsigned char a = p[0];
  unsigned char b = p[0];
  if (folded[0] < 0x10000) {
    a = FirstByte(folded[0]);
    b = FirstByte(t.other[folded[0]]);
  }
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t end = static_cast<size_t>(to);
  const int last = to - m;  // last possible start
  for (int i = NextCandidate(s, from, last, a, b); i >= 0;
       i = NextCandidate(s, i + 1, last, a, b)) {
    size_t at = static_cast<size_t>(i);
    int j = 0;
    for (size_t w = 0; j < count && at < end; ++j, at += w)
      if (FoldedAt(s, end, at, w) != folded[j]) break;
    if (j == count) return i;
  }
  return -1;
}

std::string ReplaceAllUtf8(std::string_view text, std::string_view search,
                           std::string_view replacement, int* replaced) {
  if (search.empty()) {
    if (replaced) *replaced = 0;
    return std::string(text);
  }
  // Calls `found` with each occurrence, left to right, never inside a character and never
  // overlapping the one before. The first byte is looked for as memchr looks, the rest compared.
  auto each = [&text, &search](auto&& found) {
    const size_t last = text.size() < search.size() ? 0 : text.size() - search.size() + 1;
    size_t pos = 0;
    while (pos < last) {
      const void* hit = std::memchr(text.data() + pos, search[0], last - pos);
      if (!hit) break;
      const size_t at = static_cast<size_t>(static_cast<const char*>(hit) - text.data());
      if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80 &&
          std::memcmp(text.data() + at + 1, search.data() + 1, search.size() - 1) == 0) {
        found(at);
        pos = at + search.size();
      } else {
        pos = at + 1;
      }
    }
  };
  // Counted first, so that the result is made at its size, once: growing it would copy it and
  // touch twice the memory.
  size_t count = 0;
  each([&count](size_t) { ++count; });
  std::string out;
  out.reserve(text.size() - count * search.size() + count * replacement.size());
  size_t copied = 0;  // everything before this is in `out`
  each([&](size_t at) {
    out.append(text.data() + copied, at - copied);
    out.append(replacement.data(), replacement.size());
    copied = at + search.size();
  });
  out.append(text.data() + copied, text.size() - copied);
  if (replaced) *replaced = static_cast<int>(count);
  return out;
}

}  // namespace editor
