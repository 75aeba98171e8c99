#include "editor/PaneFit.h"

#include "editor/SearchText.h"
#include "platform/TextCodec.h"

namespace editor {
namespace {

size_t CountCrLf(std::string_view s) {
  size_t n = 0;
  for (size_t at = s.find("\r\n"); at != std::string_view::npos; at = s.find("\r\n", at + 2)) ++n;
  return n;
}

}  // namespace

// The pane converts to UTF-16 (one unit a character: CP932 holds nothing beyond the BMP) and
// takes CR LF as one line break; a CR or LF is never part of a double-byte character.
size_t PaneCharCount(std::string_view cp932) {
  return platform::Cp932ToUtf16(cp932).size() - CountCrLf(cp932);
}

size_t PaneFitLength(std::string_view cp932, size_t chars) {
  size_t at = 0;
  for (size_t n = 0; at < cp932.size() && n < chars; ++n) {
    const unsigned char b = static_cast<unsigned char>(cp932[at]);
    size_t width = 1;
    if (at + 1 < cp932.size()) {
      if (b == '\r' && cp932[at + 1] == '\n') {
        width = 2;
      } else if (IsCp932LeadByte(b) && platform::Cp932ToUtf16(cp932.substr(at, 2)).size() == 1) {
        width = 2;  // a lead byte without a valid second byte is a character of its own
      }
    }
    at += width;
  }
  return at;
}

std::string FitWithLastLine(std::string_view text, std::string_view lastLine, size_t capacity) {
  const size_t need = PaneCharCount(lastLine) + 1;  // and a line break that may be added
  std::string out(text.substr(0, PaneFitLength(text, capacity > need ? capacity - need : 0)));
  if (!out.empty() && out.back() != '\n' && out.back() != '\r') out += "\r\n";
  out += lastLine;
  return out;
}

}  // namespace editor
