// The text rules behind find and replace in the text panes, kept apart from any widget:
// finding scans the widget's own UTF-16 text without letter case; replacing all works on the
// program's CP932 bytes, exactly, and never starts inside a double-byte character.
#pragma once

#include <string>
#include <string_view>

namespace editor {

// The lower-case partner of a letter (ASCII, Latin-1, full-width Latin, Greek, Cyrillic);
// any other unit is returned unchanged. One unit maps to one unit, so a match found without
// case has the length of the text searched for.
char16_t FoldCase(char16_t c);

// The first occurrence of `pattern` lying wholly inside [from, to) of `text`, letters compared
// without case. `to` < 0 or past the end means the end of the text. Returns the start of the
// match or -1; an empty pattern matches nothing.
int FindNoCase(std::u16string_view text, std::u16string_view pattern, int from, int to);

// True for a byte that starts a double-byte CP932 character.
inline bool IsCp932LeadByte(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// Replaces every occurrence of `search` in `text` by `replacement`: left to right, letter case
// counting, an occurrence never starting on the second byte of a double-byte character, the
// scan going on behind each occurrence (no overlap, the replacement is never searched again).
// An empty `search` replaces nothing. `replaced`, when given, receives the count.
std::string ReplaceAllCp932(std::string_view text, std::string_view search,
                            std::string_view replacement, int* replaced = nullptr);

}  // namespace editor
