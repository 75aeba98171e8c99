#include "codec/WidgetText.h"

#include <cstring>

#include "codec/LeadByte.h"
#include "codec/TextCodec.h"

namespace codec {
namespace {

// The UTF-8 of a CR's mark.
constexpr char kCrMarkUtf8[] = {static_cast<char>(0xE0 | kCrMark >> 12),
                                static_cast<char>(0x80 | (kCrMark >> 6 & 0x3F)),
                                static_cast<char>(0x80 | (kCrMark & 0x3F)), 0};

// UTF-8 text with any line ends into the widget's LF: every CR LF and lone CR becomes LF, or
// with `keepCr` each CR its mark.
void AppendWithLf(std::string_view text, std::string& out, bool& afterCr, bool last, bool keepCr) {
  size_t i = 0;
  if (afterCr) {
    if (text.empty() && !last) return;
    afterCr = false;
    if (!text.empty() && text[0] == '\n') i = 1;
  }
  while (i < text.size()) {
    const void* cr = std::memchr(text.data() + i, '\r', text.size() - i);
    const size_t end =
        cr ? static_cast<size_t>(static_cast<const char*>(cr) - text.data()) : text.size();
    out.append(text.data() + i, end - i);
    if (!cr) break;
    i = end + 1;
    if (keepCr) {
      out += kCrMarkUtf8;
      continue;
    }
    out += '\n';
    if (i == text.size()) {
      afterCr = !last;
    } else if (text[i] == '\n') {
      ++i;
    }
  }
}

// UTF-8 as it is, with each CR's mark back as its CR.
void AppendWithCr(std::string_view utf8, std::string& out) {
  for (size_t at = utf8.find(kCrMarkUtf8); at != std::string_view::npos;
       at = utf8.find(kCrMarkUtf8)) {
    out.append(utf8.data(), at);
    out += '\r';
    utf8.remove_prefix(at + 3);
  }
  out.append(utf8);
}

}  // namespace

void ToWidget(std::string_view text, std::string& out, WidgetCarry& carry, bool last,
              TextCode code) {
  if (code == TextCode::Utf8) {
    // Passed as it is; only a character that the piece's end cuts waits for the next piece,
    // so that every piece holds whole characters.
    std::string joined;
    if (!carry.tail.empty()) {
      joined = carry.tail + std::string(text);
      text = joined;
    }
    const size_t keep = last ? 0 : Utf8CutTail(text);
    std::string tail(text.substr(text.size() - keep));
    AppendWithLf(text.substr(0, text.size() - keep), out, carry.afterCr, last, carry.keepCr);
    carry.tail.swap(tail);
    return;
  }
  const std::string_view cp932 = text;
  size_t i = 0;
  if (carry.hasLead) {
    if (cp932.empty() && !last) return;
    carry.hasLead = false;
    if (!cp932.empty() && IsCp932Trail(static_cast<unsigned char>(cp932[0]))) {
      const char pair[2] = {carry.lead, cp932[0]};
      // A pair CP932 lacks gives the lead's mark; its second byte then counts on its own.
      if (AppendCp932AsUtf8({pair, 2}, out, false, Unread::Mark) == 2) i = 1;
    } else {
      AppendCp932AsUtf8({&carry.lead, 1}, out, true, Unread::Mark);
    }
  } else if (carry.afterCr) {
    if (cp932.empty() && !last) return;
    carry.afterCr = false;
    if (!cp932.empty() && cp932[0] == '\n') i = 1;
  }
  // CR and LF are never part of a double-byte character: the text splits at them safely.
  while (i < cp932.size()) {
    const void* cr = std::memchr(cp932.data() + i, '\r', cp932.size() - i);
    const size_t end =
        cr ? static_cast<size_t>(static_cast<const char*>(cr) - cp932.data()) : cp932.size();
    if (end > i) {
      const std::string_view piece = cp932.substr(i, end - i);
      const bool open = !cr && !last;
      if (AppendCp932AsUtf8(piece, out, !open, Unread::Mark) < piece.size()) {
        carry.hasLead = true;
        carry.lead = piece.back();
      }
    }
    if (!cr) break;
    i = end + 1;
    if (carry.keepCr) {
      out += kCrMarkUtf8;
      continue;
    }
    out += '\n';
    if (i == cp932.size()) {
      carry.afterCr = !last;
    } else if (cp932[i] == '\n') {
      ++i;
    }
  }
}

std::string ToWidget(std::string_view text, TextCode code) {
  std::string out;
  WidgetCarry carry;
  ToWidget(text, out, carry, true, code);
  return out;
}

void FromWidget(std::string_view utf8, std::string& out, TextCode code) {
  size_t i = 0;
  for (;;) {
    const void* lf = std::memchr(utf8.data() + i, '\n', utf8.size() - i);
    const size_t end =
        lf ? static_cast<size_t>(static_cast<const char*>(lf) - utf8.data()) : utf8.size();
    if (end > i) {
      if (code == TextCode::Utf8)
        AppendWithCr(utf8.substr(i, end - i), out);
      else
        AppendUtf8AsCp932(utf8.substr(i, end - i), out, Unread::Mark);
    }
    if (!lf) break;
    out += "\r\n";
    i = end + 1;
  }
}

}  // namespace codec
