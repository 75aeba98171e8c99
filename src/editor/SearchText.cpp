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

// Whether `pos` starts a character, knowing that `known` (<= pos) does. The bytes just before
// `pos` that can lead a double-byte character pair up from the last byte that cannot (or from
// `known`), so their count's parity decides. Looks back no further than `known`.
bool IsCharStart(std::string_view text, size_t known, size_t pos) {
  size_t run = 0;
  while (pos - run > known && IsCp932LeadByte(static_cast<unsigned char>(text[pos - run - 1])))
    ++run;
  return run % 2 == 0;
}

}  // namespace

char16_t FoldCase(char16_t c) { return Tables().lower[c]; }

int FindNoCase(std::u16string_view text, std::u16string_view pattern, int from, int to) {
  const int length = static_cast<int>(text.size());
  const int m = static_cast<int>(pattern.size());
  if (to < 0 || to > length) to = length;
  if (from < 0) from = 0;
  if (m == 0 || from > to || to - from < m) return -1;

  const CaseTables& t = Tables();
  // A find-all calls this once per match: keep short patterns off the heap.
  char16_t small[64];
  std::vector<char16_t> large;
  char16_t* folded = small;
  if (m > 64) {
    large.resize(static_cast<size_t>(m));
    folded = large.data();
  }
  for (int j = 0; j < m; ++j) folded[j] = t.lower[pattern[j]];
  const char16_t first = folded[0];
  const char16_t firstOther = t.other[first];
  const char16_t* s = text.data();
  const int last = to - m;  // last possible start

  auto matchesAt = [&](int k) {
    for (int j = 1; j < m; ++j)
      if (t.lower[s[k + j]] != folded[j]) return false;
    return true;
  };

  int i = from;
#if defined(__SSE2__)
  // Candidates for the first unit, eight at a time.
  const __m128i a = _mm_set1_epi16(static_cast<short>(first));
  const __m128i b = _mm_set1_epi16(static_cast<short>(firstOther));
  for (; i + 7 <= last; i += 8) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    unsigned mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(x, a), _mm_cmpeq_epi16(x, b))));
    while (mask) {
      const int bit = __builtin_ctz(mask);
      const int k = i + bit / 2;
      if (matchesAt(k)) return k;
      mask &= ~(3u << bit);
    }
  }
#endif
  for (; i <= last; ++i)
    if ((s[i] == first || s[i] == firstOther) && matchesAt(i)) return i;
  return -1;
}

std::string ReplaceAllCp932(std::string_view text, std::string_view search,
                            std::string_view replacement, int* replaced) {
  int count = 0;
  if (search.empty()) {
    if (replaced) *replaced = 0;
    return std::string(text);
  }
  // Where the character after an occurrence starts, relative to the occurrence: its length,
  // or one more when the search text itself ends with a lone lead byte.
  size_t tail = 0;
  while (tail < search.size()) tail += IsCp932LeadByte(static_cast<unsigned char>(search[tail])) ? 2 : 1;

  std::string out;
  out.reserve(text.size());
  size_t copied = 0;  // everything before this is in `out`
  size_t known = 0;   // a character start; no character starts between `copied` and it
  size_t pos = text.find(search);
  while (pos != std::string_view::npos) {
    if (pos < known || !IsCharStart(text, known, pos)) {
      // `pos` is a trail byte, so the next byte starts a character.
      if (pos >= known) known = pos + 1;
      pos = text.find(search, pos + 1);
      continue;
    }
    out.append(text.data() + copied, pos - copied);
    out.append(replacement.data(), replacement.size());
    ++count;
    copied = pos + search.size();
    known = pos + tail;
    pos = text.find(search, copied);
  }
  out.append(text.data() + copied, text.size() - copied);
  if (replaced) *replaced = count;
  return out;
}

}  // namespace editor
