// Conversions at the program's edges. Inside, the program's own text is CP932 bytes; file
// names and a UTF-8 script's text are not converted at all (platform/FsText.h shows them).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace codec {

// CP932 bytes to UTF-8 (the store file, message texts). Invalid bytes become '?'.
std::string Cp932ToUtf8(std::string_view cp932);
// UTF-8 to CP932. A character CP932 cannot hold becomes '?'; invalid UTF-8 bytes too.
std::string Utf8ToCp932(std::string_view utf8);
// UTF-8 to CP932 as above; true only when CP932 holds the text exactly: the result converts
// back to the same bytes.
bool Utf8ToCp932Exact(std::string_view utf8, std::string& cp932);
// CP932 bytes to UTF-16 code units (for widgets).
std::u16string Cp932ToUtf16(std::string_view cp932);
std::string Utf16ToCp932(std::u16string_view utf16);

// Bytes CP932 cannot read, and bytes it would not write back the same (NEC's and IBM's
// duplicate characters), are carried through the text widget as characters of their own: byte
// b (0x80..0xFF) as the private-use character kByteMarkBase + b (U+F780..U+F7FF), which CP932
// has no form for, and back as the same byte. The widget shows them as marks; one of them
// typed or pasted becomes that byte as well.
inline constexpr char32_t kByteMarkBase = 0xF700;
// A CR of a file with LF line ends is a byte of its text, not a line break: its mark is
// kByteMarkBase + 0x0D.
inline constexpr char32_t kCrMark = kByteMarkBase + '\r';
enum class Unread { Question, Mark };  // such a byte becomes '?', or its mark

// CP932 <-> UTF-8 for bulk text (the text panes), from the same tables as CP932 <-> UTF-16:
// appended to `out`. A byte CP932 does not use, or a lead byte without its trail, becomes '?'
// or, with Unread::Mark, its mark (the byte after such a lead byte then counts on its own).
// With `complete` false a lead byte that ends the text is left for the next piece; the result
// is the number of bytes converted.
size_t AppendCp932AsUtf8(std::string_view cp932, std::string& out, bool complete = true,
                         Unread unread = Unread::Question);
// A character CP932 cannot hold becomes '?', and so does each byte of invalid UTF-8; with
// Unread::Mark a mark becomes its byte.
void AppendUtf8AsCp932(std::string_view utf8, std::string& out, Unread unread = Unread::Question);
// How many bytes of `cp932` Unread::Mark would mark.
size_t CountCp932Unread(std::string_view cp932);
// The CP932 form of one character: 0 when CP932 has none, below 0x100 one byte, otherwise the
// lead byte << 8 | the trail byte.
uint16_t Cp932CodeOf(char32_t cp);

// UTF-8 as the system outside the program writes it (RFC 3629: no overlong forms, no
// surrogates, nothing above U+10FFFF).
// The width (1 to 4) of the character at `s[i]` and its code point; 0 when the bytes there
// form no character: an invalid byte, or a character that the end of `s` cuts.
size_t Utf8CharAt(std::string_view s, size_t i, char32_t& cp);
// Bytes at the end of `s` (0 to 3) that begin a character the end cuts: more bytes could
// still make them whole.
size_t Utf8CutTail(std::string_view s);
// True when every byte of `s` belongs to a character.
bool IsValidUtf8(std::string_view s);
// True for valid UTF-8 that holds at least one character beyond ASCII: a script's text in UTF-8
// (ASCII alone says nothing about the set, and is left to the Japanese detection).
bool IsUtf8Text(std::string_view s);

}  // namespace codec
