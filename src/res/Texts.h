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

// printf-style formatting of a CP932 format with CP932 arguments ("%s" and "%d" only).
std::string Format(const std::string& format, const std::string& a);
std::string Format(const std::string& format, const std::string& a, const std::string& b,
                   const std::string& c, const std::string& d);

}  // namespace res
