// The character set of a script, and the code of the byte text its panes speak.
#pragma once

namespace codec {

// EUC-JP; Shift_JIS (CP932); no double-byte set decided: ASCII, and automatic detection where a
// file is to be read; UTF-8. The numbers are the codes the file dialog's list carries
// (ids::CHARSET_*); they are converted only there.
enum class CharSet : int { Euc = 2, Sjis = 3, Ascii = 4, Utf8 = 65001 };

// The byte text a pane speaks with the program: CP932, the program's own text, or UTF-8, the
// text of a UTF-8 script, which reaches the widget as it is.
enum class TextCode { Cp932, Utf8 };

// The panes' code for a script of character set `charSet`: UTF-8 for a UTF-8 script,
// CP932 for every other (EUC-JP is converted at the boundary).
constexpr TextCode TextCodeOf(CharSet charSet) {
  return charSet == CharSet::Utf8 ? TextCode::Utf8 : TextCode::Cp932;
}

}  // namespace codec
