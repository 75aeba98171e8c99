// The text rules behind find and replace in the text panes, kept apart from any widget. Both
// work on the widget's own UTF-8 bytes: finding without letter case, replacing all exactly.
#pragma once

#include <string>
#include <string_view>

namespace editor {

// The lower-case partner of a letter (ASCII, Latin-1, full-width Latin, Greek, Cyrillic);
// any other unit is returned unchanged. A letter and its partner take the same number of
// UTF-8 bytes, so a match found without case has the length of the text searched for.
char16_t FoldCase(char16_t c);

// The first occurrence of `pattern` lying wholly inside the bytes [from, to) of the UTF-8
// `text`, letters compared without case. `to` < 0 or past the end means the end of the text.
// Returns the byte offset of the match or -1; an empty pattern matches nothing.
int FindNoCase(std::string_view text, std::string_view pattern, int from, int to);

// Replaces every occurrence of `search` in the UTF-8 `text` by `replacement`: left to right,
// letter case counting, an occurrence never starting inside a character, the scan going on
// behind each occurrence (no overlap, the replacement is never searched again). An empty
// `search` replaces nothing. `replaced`, when given, receives the count.
std::string ReplaceAllUtf8(std::string_view text, std::string_view search,
                           std::string_view replacement, int* replaced = nullptr);

}  // namespace editor
