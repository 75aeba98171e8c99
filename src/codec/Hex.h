// Hexadecimal digits, both ways: the one table of them.
#pragma once

namespace codec {

inline constexpr char kHexDigits[] = "0123456789ABCDEF";

// The digit of the low four bits of `value`, upper case, or lower case with `lower`.
constexpr char HexDigit(unsigned value, bool lower = false) {
  // Bit 5 turns A-F into a-f and leaves 0-9 as they are.
  return static_cast<char>(kHexDigits[value & 15] | (lower ? 0x20 : 0));
}

// The value of a digit of either case, or -1 for any other character.
constexpr int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace codec
