// The byte rules of the double-byte sets, each written once. Inline: the converters' and
// counters' hot loops test every byte.
#pragma once

namespace codec {

// A byte that starts a double-byte CP932 character.
constexpr bool IsCp932Lead(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// A byte that may follow a CP932 lead byte as its second byte.
constexpr bool IsCp932Trail(unsigned char b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

// The rule of the in-place character-code functions (CharCode.h), for EUC-JP and Shift_JIS
// alike: a byte from 0x81 to 0xFE starts a two-byte character, whatever follows it.
constexpr bool IsDoubleByteLead(unsigned char b) { return b >= 0x81 && b != 0xFF; }

}  // namespace codec
