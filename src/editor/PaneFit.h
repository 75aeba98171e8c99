// Fitting a text and a closing line into a text pane (Run, Server): the pane holds a fixed
// number of characters and cuts whatever goes past them, so a line that says how much was
// left out must have its room kept before the text is cut.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace editor {

// Characters the Run and Server panes hold: the text widget's default capacity.
constexpr size_t kPaneCapacity = 32767;

// Characters of CP932 text as a pane counts them: a double-byte character one, CR LF one,
// every other byte one.
size_t PaneCharCount(std::string_view cp932);

// Bytes of the longest start of `cp932` that holds at most `chars` characters; it never ends
// inside a double-byte character or between the CR and the LF of a line break.
size_t PaneFitLength(std::string_view cp932, size_t chars);

// `text`, cut where needed so that it and `lastLine` fit together into a pane of `capacity`
// characters, then a line break where it has none at its end, then `lastLine`, which so
// always stays visible.
std::string FitWithLastLine(std::string_view text, std::string_view lastLine,
                            size_t capacity = kPaneCapacity);

}  // namespace editor
