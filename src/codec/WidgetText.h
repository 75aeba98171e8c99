// The program's text and the text widget's. The panes speak their code (CP932, or the UTF-8 of
// a UTF-8 script) with CR LF line ends; the widget holds UTF-8 with LF. The conversion between
// the two happens here and nowhere else.
#pragma once

#include <string>
#include <string_view>

#include "codec/CharSet.h"

namespace codec {

// What a piece's end leaves open when a text comes in pieces.
struct WidgetCarry {
  bool afterCr = false;  // the last piece ended with CR: an LF that follows belongs to it
  bool hasLead = false;  // the last piece ended with this CP932 lead byte
  char lead = 0;
  std::string tail;  // the UTF-8 character the last piece's end cut
  // Set by the caller for a file with LF line ends: each CR is a byte of the text, carried as
  // its mark (kCrMark), so that a save writes it back.
  bool keepCr = false;
};

// Text in `code` (any line ends) to UTF-8 with LF, appended to `out`; `last` is set for the
// final piece. A UTF-8 text passes as it is (bytes that are no UTF-8 included); a CP932 byte
// that is no character, or that CP932 would not write back the same, becomes its mark
// (TextCodec.h), so that every byte read is written back.
void ToWidget(std::string_view text, std::string& out, WidgetCarry& carry, bool last,
              TextCode code = TextCode::Cp932);
std::string ToWidget(std::string_view text, TextCode code = TextCode::Cp932);
// The widget's UTF-8 with LF back to `code` with CR LF, appended to `out`; for CP932 a mark
// becomes its byte again.
void FromWidget(std::string_view utf8, std::string& out, TextCode code = TextCode::Cp932);

}  // namespace codec
