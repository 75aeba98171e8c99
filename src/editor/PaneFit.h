// How much text the Run and Server panes hold, counted the way the text widget takes it in:
// each append on its own, a CR LF as one character, and by the pane's code: in CP932 a
// double-byte character as one, every other byte as one; in UTF-8 a character as the UTF-16
// units it takes (two beyond U+FFFF), every byte that belongs to no character as one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "editor/TextStream.h"

namespace editor {

// Characters a Run or Server pane holds.
inline constexpr size_t kPaneCapacity = 32767;

// Characters that `text`, taken in by one call, makes in a pane.
size_t PaneChars(std::string_view text, codec::TextCode code = codec::TextCode::Cp932);

// Bytes of the longest start of `text` that makes at most `chars` characters; it never ends
// inside a character or between the CR and the LF of a line break.
size_t PaneFitLength(std::string_view text, size_t chars,
                     codec::TextCode code = codec::TextCode::Cp932);

// How many bytes from the front of `blocks` (appended one call each, in this order, in `code`)
// a pane of `capacity` characters shows so that `after` (the program's own lines, CP932,
// appended after them one call each) still fits whole. A cut never splits a character or a
// CR LF. All of their bytes when everything fits.
size_t FitPaneText(const std::vector<std::string_view>& blocks,
                   const std::vector<std::string_view>& after, size_t capacity = kPaneCapacity,
                   codec::TextCode code = codec::TextCode::Cp932);

// `text`, cut where needed so that it and `lastLine` fit together into a pane of `capacity`
// characters, then a line break where it has none at its end, then `lastLine`, which so
// always stays visible. Both in `code`.
std::string FitWithLastLine(std::string_view text, std::string_view lastLine,
                            size_t capacity = kPaneCapacity,
                            codec::TextCode code = codec::TextCode::Cp932);

}  // namespace editor
