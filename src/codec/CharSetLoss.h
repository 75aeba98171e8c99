// What a save in a character set loses: the characters it cannot hold, which it writes as '?'.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "codec/CharSet.h"

namespace codec {

// True when EUC-JP holds the CP932 character of `lead` and `trail`: a character of JIS X 0208.
// NEC's row 13, the IBM extensions and the user area are none.
bool EucHoldsPair(unsigned char lead, unsigned char trail);

// CP932 text of whole characters with each character that EUC-JP cannot hold written as '?':
// what a save as EUC-JP writes, before the conversion.
std::string MaskForEuc(std::string_view cp932);

// How many characters of the text pane's UTF-8 text a save in `charSet` writes as '?'. CP932
// (Sjis and Ascii) cannot hold every character, nor a byte that is no UTF-8; EUC-JP holds
// of CP932's only ASCII, the half-width katakana and JIS X 0208; UTF-8 holds everything.
size_t CountUnheld(std::string_view utf8, CharSet charSet);

// How many bytes of a file's `bytes` in `charSet` are no character of it: for CP932 (Sjis and
// Ascii) those the panes show as marks, for EUC-JP and UTF-8 those of no character.
size_t CountUnread(std::string_view bytes, CharSet charSet);

}  // namespace codec
