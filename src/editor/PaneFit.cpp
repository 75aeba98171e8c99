#include "editor/PaneFit.h"

#include <algorithm>
#include <cstdint>

#include "platform/TextCodec.h"

namespace editor {
namespace {

bool IsLead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Bytes of the character at `i`: a lead byte counts with the next one only where the
// conversion makes one character of the two; a CR LF is one line break.
size_t CharBytes(std::string_view text, size_t i) {
  const unsigned char b = static_cast<unsigned char>(text[i]);
  if (i + 1 >= text.size()) return 1;
  if (b == '\r') return text[i + 1] == '\n' ? 2 : 1;
  if (!IsLead(b)) return 1;
  return platform::Cp932ToUtf16(text.substr(i, 2)).size() == 1 ? 2 : 1;
}

// Walks `text` up to `room` characters; returns the bytes taken and sets `chars`.
size_t Walk(std::string_view text, size_t room, size_t& chars) {
  size_t i = 0;
  chars = 0;
  while (i < text.size() && chars < room) {
    i += CharBytes(text, i);
    ++chars;
  }
  return i;
}

}  // namespace

size_t PaneChars(std::string_view text) {
  size_t chars = 0;
  Walk(text, SIZE_MAX, chars);
  return chars;
}

size_t FitPaneText(const std::vector<std::string_view>& blocks,
                   const std::vector<std::string_view>& after, size_t capacity) {
  size_t room = capacity;
  for (std::string_view line : after) room -= std::min(room, PaneChars(line));
  size_t bytes = 0;
  for (std::string_view block : blocks) {
    size_t chars = 0;
    const size_t taken = Walk(block, room, chars);
    bytes += taken;
    room -= chars;
    if (taken < block.size()) break;
  }
  return bytes;
}

size_t PaneFitLength(std::string_view text, size_t chars) {
  size_t taken = 0;
  return Walk(text, chars, taken);
}

std::string FitWithLastLine(std::string_view text, std::string_view lastLine, size_t capacity) {
  const size_t need = PaneChars(lastLine) + 1;  // and a line break that may be added
  std::string out(text.substr(0, PaneFitLength(text, capacity > need ? capacity - need : 0)));
  if (!out.empty() && out.back() != '\n' && out.back() != '\r') out += "\r\n";
  out += lastLine;
  return out;
}

}  // namespace editor
