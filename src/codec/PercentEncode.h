// Percent-encoding: every byte outside a set of kept bytes written as '%' and two upper-case
// hexadecimal digits, high digit first. Each use passes the set it keeps.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace codec {

// A set of byte values, built at compile time.
class CByteSet {
 public:
  constexpr CByteSet() = default;
  // This set with the bytes `from` to `to` inclusive, or with or without each byte of `bytes`.
  constexpr CByteSet With(unsigned char from, unsigned char to) const {
    CByteSet s = *this;
    for (unsigned b = from; b <= to; ++b) s.m_bits[b >> 6] |= uint64_t{1} << (b & 63);
    return s;
  }
  constexpr CByteSet With(std::string_view bytes) const {
    CByteSet s = *this;
    for (char c : bytes) s = s.With(static_cast<unsigned char>(c), static_cast<unsigned char>(c));
    return s;
  }
  constexpr CByteSet Without(std::string_view bytes) const {
    CByteSet s = *this;
    for (char c : bytes) {
      const unsigned b = static_cast<unsigned char>(c);
      s.m_bits[b >> 6] &= ~(uint64_t{1} << (b & 63));
    }
    return s;
  }
  constexpr bool Has(unsigned char b) const { return (m_bits[b >> 6] >> (b & 63) & 1) != 0; }

 private:
  uint64_t m_bits[4] = {};
};

// The stream's form encoding (UrlEncode): 0-9 : ; < = > ?, A-Z and a-z pass, so that lines of
// name=value keep their shape; a blank becomes %20.
inline constexpr CByteSet kFormKeep = CByteSet().With(0x30, 0x3F).With('A', 'Z').With('a', 'z');
// An address's path as typed: printable ASCII passes but the characters a URL cannot carry;
// '%' and '?' pass, so that an address typed already encoded or with a query goes out as typed.
inline constexpr CByteSet kPathKeep = CByteSet().With(0x21, 0x7E).Without("\"#<>\\^`{|}");
// An address's query as typed: every escape kept, only blanks, controls, bytes beyond ASCII and
// " < > encoded.
inline constexpr CByteSet kQueryKeep = CByteSet().With(0x21, 0x7E).Without("\"<>");
// A file URI's path, as the desktop's list of recently used files writes it: letters, digits and
// - . _ ~ ! $ & ' ( ) * + , / : = @ pass.
inline constexpr CByteSet kFileUriKeep =
    CByteSet().With('A', 'Z').With('a', 'z').With('0', '9').With("-._~!$&'()*+,/:=@");
// Nothing passes: every byte is encoded.
inline constexpr CByteSet kKeepNone;

// `bytes` percent-encoded, the bytes of `keep` passed as they are (a NUL is encoded too unless
// kept).
std::string PercentEncode(std::string_view bytes, const CByteSet& keep);
// The same written at `out`, which holds three bytes for each byte of `bytes`; returns the end
// of what was written.
char* PercentEncode(std::string_view bytes, const CByteSet& keep, char* out);
// The same appended to `out`.
void AppendPercentEncoded(std::string_view bytes, const CByteSet& keep, std::string& out);

}  // namespace codec
