// The system's own texts (messages, pane lines, labels), held as CP932 bytes.
#pragma once

#include <string>

namespace res {

enum class TextId {
#define MORVANE_TEXT(name, utf8) name,
#include "res/TextTable.inc"
#undef MORVANE_TEXT
  Count
};

// The text in CP932, converted once from its UTF-8 source.
const std::string& Text(TextId id);
// The text as its source holds it, in UTF-8: for what is shown outside the program's own
// CP932 text (message boxes).
const std::string& TextUtf8(TextId id);

// printf-style formatting ("%s" and "%d" only), byte by byte: the format and its arguments are
// in one encoding, CP932 or UTF-8.
std::string Format(const std::string& format, const std::string& a);
std::string Format(const std::string& format, const std::string& a, const std::string& b,
                   const std::string& c, const std::string& d);

}  // namespace res
