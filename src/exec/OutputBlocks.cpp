#include "exec/OutputBlocks.h"

#include <algorithm>

#include "exec/EucConverter.h"
#include "platform/TextCodec.h"
#include "res/Ids.h"

namespace exec {
namespace {

bool IsLeadByte(char c) {
  const unsigned char b = static_cast<unsigned char>(c);
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// True when the last byte of CP932 `text` starts a double-byte character.
bool EndsInLeadByte(const std::string& text) {
  size_t i = 0;
  while (i + 1 < text.size()) i += IsLeadByte(text[i]) ? 2 : 1;
  return i + 1 == text.size() && IsLeadByte(text[i]);
}

}  // namespace

size_t HeldBack(const std::string& text, int charSet) {
  if (text.empty()) return 0;
  if (text.back() == '\r') return 1;
  if (charSet == ids::CHARSET_UTF8) return platform::Utf8CutTail(text);
  return charSet != ids::CHARSET_EUC && EndsInLeadByte(text) ? 1 : 0;
}

std::vector<std::string> OutputBlocks(const std::string& bytes, int charSet, size_t block) {
  const bool euc = charSet == ids::CHARSET_EUC;
  CEucConverter converter(CEucConverter::FromEuc);
  std::vector<std::string> blocks;
  std::string held;  // output bytes held back (a CR, a lead byte of code 3 or 4, a cut UTF-8
                     // character)
  size_t pos = 0;
  while (pos < bytes.size()) {
    const size_t take = std::min(block - held.size() - converter.Held(), bytes.size() - pos);
    std::string text;
    if (euc) {
      // The converter holds a cut character itself; a held CR passes through it unchanged.
      converter.Convert(held.data(), held.size(), text);
      converter.Convert(bytes.data() + pos, take, text);
    } else {
      text = held + bytes.substr(pos, take);
    }
    pos += take;
    held.clear();
    if (pos < bytes.size()) {
      const size_t hold = HeldBack(text, charSet);
      held.assign(text, text.size() - hold, hold);
      text.resize(text.size() - hold);
    }
    if (!text.empty()) blocks.push_back(std::move(text));
  }
  return blocks;
}

uint64_t SourceBytes(const std::string& bytes, int charSet, size_t shown) {
  if (charSet != ids::CHARSET_EUC) return shown;
  CEucConverter euc(CEucConverter::FromEuc);
  std::string out;
  size_t used = 0;
  while (used < bytes.size() && out.size() < shown) euc.Convert(bytes.data() + used++, 1, out);
  return used;
}

}  // namespace exec
