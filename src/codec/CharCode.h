// Japanese character codes of scripts (Shift_JIS inside the program, EUC-JP outside), their
// detection, the in-place conversions and the form encoding of the stream.
//
// Every function here takes a byte from 0x81 to 0xFE as the first byte of a two-byte
// character, whatever follows it; conversions keep the byte count.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "codec/CharSet.h"

namespace codec {

// One character's two bytes, converted in place. Exact for JIS X 0208; any other pair gets
// whatever the arithmetic gives.
void EucToSjisPair(unsigned char& c1, unsigned char& c2);
void SjisToEucPair(unsigned char& s1, unsigned char& s2);

// Euc, Sjis or Ascii (undecided) by the first decisive byte.
CharSet DetectCharSet(const char* text);
// The same over at most `length` bytes; stops early at a NUL.
CharSet DetectCharSet(const char* bytes, size_t length);

// EUC-JP to Shift_JIS in place over a NUL-terminated text. Returns a lead byte left without
// its second byte before the NUL (unconverted), or 0.
unsigned char EucToSjisString(char* text);
// In place over `count` bytes. Returns the lead byte left as the very last byte
// (unconverted), or 0. A count of 0 or less converts nothing.
unsigned char EucToSjisBuffer(char* bytes, int count);
unsigned char SjisToEucBuffer(char* bytes, int count);

// Percent-encodes every byte but 0-9 : ; < = > ? A-Z a-z, upper-case hex. `destination` must
// hold three times the source length plus one byte; it receives a NUL-terminated text.
void UrlEncode(const char* source, char* destination);
// The same for a byte string (a NUL inside it is encoded too).
std::string UrlEncode(std::string_view source);

}  // namespace codec
