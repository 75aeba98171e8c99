#include "editor/TextStream.h"

#include <algorithm>
#include <string>

#include "codec/WidgetText.h"

namespace editor {
namespace {

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Offers `block` until `out` took all of it.
bool Offer(const std::string& block, const StreamOutCallback& out) {
  for (size_t off = 0; off < block.size();) {
    const int offered = static_cast<int>(block.size() - off);
    const int taken = out ? out(block.data() + off, offered) : -1;
    // A taker that takes nothing would be offered the same bytes for ever.
    if (taken <= 0) return false;
    off += static_cast<size_t>(std::min(taken, offered));
  }
  return true;
}

}  // namespace

int64_t OfferWidgetText(std::string_view widgetText, codec::TextCode code,
                        const StreamOutCallback& out) {
  const size_t length = widgetText.size();
  // Pieces of half a block, cut before a character, give at most a block (LF gives CR LF).
  const size_t piece = kStreamOutBlock / 2;
  std::string block;
  int64_t total = 0;
  for (size_t pos = 0; pos < length;) {
    size_t end = std::min(length, pos + piece);
    while (end < length && end > pos && IsContinuation(widgetText[end])) --end;
    if (end == pos) end = std::min(length, pos + piece);
    block.clear();
    codec::FromWidget(widgetText.substr(pos, end - pos), block, code);
    if (!Offer(block, out)) return -1;
    total += static_cast<int64_t>(block.size());
    pos = end;
  }
  return total;
}

}  // namespace editor
