#include "editor/PaneFit.h"

#include <algorithm>
#include <cstdint>

#include "codec/LeadByte.h"
#include "codec/TextCodec.h"

namespace editor {
namespace {

// Bytes of the character at `i` and the characters the pane counts for it: a CP932 lead byte
// counts with the next one only where the conversion makes one character of the two; a UTF-8
// character beyond U+FFFF counts two; a CR LF is one line break.
size_t CharBytes(std::string_view text, size_t i, codec::TextCode code, size_t& units) {
  units = 1;
  const unsigned char b = static_cast<unsigned char>(text[i]);
  if (b == '\r') return i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
  if (b < 0x80) return 1;
  if (code == codec::TextCode::Utf8) {
    char32_t cp = 0;
    const size_t width = codec::Utf8CharAt(text, i, cp);
    if (width == 4) units = 2;
    return width == 0 ? 1 : width;
  }
  if (i + 1 >= text.size() || !codec::IsCp932Lead(b)) return 1;
  return codec::Cp932ToUtf16(text.substr(i, 2)).size() == 1 ? 2 : 1;
}

// Walks `text` up to `room` characters; returns the bytes taken and sets `chars`.
size_t Walk(std::string_view text, size_t room, codec::TextCode code, size_t& chars) {
  size_t i = 0;
  chars = 0;
  while (i < text.size()) {
    size_t units = 0;
    const size_t bytes = CharBytes(text, i, code, units);
    if (chars + units > room) break;
    i += bytes;
    chars += units;
  }
  return i;
}

}  // namespace

size_t PaneChars(std::string_view text, codec::TextCode code) {
  size_t chars = 0;
  Walk(text, SIZE_MAX, code, chars);
  return chars;
}

size_t FitPaneText(const std::vector<std::string_view>& blocks,
                   const std::vector<std::string_view>& after, size_t capacity,
                   codec::TextCode code) {
  size_t room = capacity;
  for (std::string_view line : after) room -= std::min(room, PaneChars(line));
  size_t bytes = 0;
  for (std::string_view block : blocks) {
    size_t chars = 0;
    const size_t taken = Walk(block, room, code, chars);
    bytes += taken;
    room -= chars;
    if (taken < block.size()) break;
  }
  return bytes;
}

size_t PaneFitLength(std::string_view text, size_t chars, codec::TextCode code) {
  size_t taken = 0;
  return Walk(text, chars, code, taken);
}

std::string FitWithLastLine(std::string_view text, std::string_view lastLine, size_t capacity,
                            codec::TextCode code) {
  const size_t need = PaneChars(lastLine, code) + 1;  // and a line break that may be added
  std::string out(text.substr(0, PaneFitLength(text, capacity > need ? capacity - need : 0, code)));
  if (!out.empty() && out.back() != '\n' && out.back() != '\r') out += "\r\n";
  out += lastLine;
  return out;
}

}  // namespace editor
