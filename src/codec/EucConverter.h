// Converting between a script's EUC-JP and the program's Shift_JIS (CP932) where bytes cross a
// boundary: files, the run's stream and output, the server's answer.
//
// Unlike the in-place pair converters of CharCode.h, these know every kind of character, so
// byte counts change: a half-width katakana is one byte in CP932 (A1..DF) and two in EUC-JP
// (8E A1..8E DF), and a JIS X 0212 character (8F xx yy) has no CP932 counterpart and becomes
// '?'. Double-byte characters go through the pair arithmetic of CharCode.h.
//
// Bytes that form no character never take a neighbour with them: each malformed sequence
// becomes one '?' and the conversion resumes at the first byte that cannot continue it. So a
// lead byte followed by ASCII gives '?' and the ASCII byte is kept.
//   EUC-JP -> CP932: 8E must be followed by A1..DF, 8F by two bytes of A1..FE, A1..FE by one
//     byte of A1..FE; 80..8D, 90..A0 and FF are no character at all.
//   CP932 -> EUC-JP: 81..9F and E0..FC must be followed by 40..7E or 80..FC; 80, A0 and FD..FF
//     are no character at all.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace codec {

// One direction of conversion over a stream that arrives in blocks (one object per stream). A
// character that a block's end splits is held back and completed by the next block, so the
// result never depends on where the blocks end.
class CEucConverter {
 public:
  enum Direction { FromEuc, ToEuc };  // EUC-JP to CP932, CP932 to EUC-JP

  explicit CEucConverter(Direction direction) : m_direction(direction) {}

  // Converts `count` bytes and appends the result to `out`: at most MaxOutput(count) bytes.
  void Convert(const char* bytes, size_t count, std::string& out);
  // The input has ended. An EUC-JP character without its last bytes is dropped, as a reader
  // of a cut file would; a CP932 lead byte without its second byte is appended as it is.
  void Finish(std::string& out);
  // Bytes held back for the next block: 0 to 2 for EUC-JP (8F xx), 0 or 1 for CP932.
  size_t Held() const { return m_nHeld; }
  // The most bytes one Convert of `count` bytes can append.
  static size_t MaxOutput(size_t count) { return 2 * (count + 2); }

 private:
  Direction m_direction;
  unsigned char m_held[2] = {};
  size_t m_nHeld = 0;
};

// Whole texts. An incomplete character at the end is treated as Finish does.
std::string EucToSjis(std::string_view euc);
std::string SjisToEuc(std::string_view sjis);
// What reading EUC-JP as CP932 replaced with '?' (or dropped: a character the end cuts): every
// such character, and of them those of bytes that are no EUC-JP character (the rest are
// JIS X 0212 characters).
struct EucLoss {
  size_t replaced = 0;
  size_t malformed = 0;
};
// EUC-JP to CP932 in place (the result is never longer); returns the new length. `loss`, when
// given, receives what it replaced.
size_t EucToSjisInPlace(char* bytes, size_t count, EucLoss* loss = nullptr);

}  // namespace codec
