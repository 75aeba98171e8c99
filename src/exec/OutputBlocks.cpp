#include "exec/OutputBlocks.h"

#include <algorithm>

#include "codec/EucConverter.h"
#include "codec/LeadByte.h"
#include "codec/TextCodec.h"

namespace exec {
namespace {

// True when the last byte of CP932 `text` starts a double-byte character.
bool EndsInLeadByte(const std::string& text) {
  size_t i = 0;
  const auto lead = [&text](size_t at) {
    return codec::IsCp932Lead(static_cast<unsigned char>(text[at]));
  };
  while (i + 1 < text.size()) i += lead(i) ? 2 : 1;
  return i + 1 == text.size() && lead(i);
}

// What one stream carries from one of its blocks to the next.
struct StreamCarry {
  codec::CEucConverter converter{
      codec::CEucConverter::FromEuc};  // holds a cut EUC-JP character itself
  std::string held;                    // a CR, a lead byte of code 3 or 4, a cut UTF-8 character
};

// Whether a later segment than `i` belongs to the same stream.
bool StreamGoesOn(const std::vector<OutputSegment>& segments, size_t i) {
  for (size_t j = i + 1; j < segments.size(); ++j)
    if (segments[j].bError == segments[i].bError) return true;
  return false;
}

}  // namespace

std::vector<OutputSegment> Segments(const RunOutput& output, size_t from) {
  std::vector<OutputSegment> segments;
  const size_t end = output.bytes.size();
  auto add = [&](size_t a, size_t b, bool error) {
    a = std::max(a, from);
    b = std::min(b, end);
    if (a < b) segments.push_back({a, b, error});
  };
  size_t at = 0;
  for (const OutputSpan& span : output.errors) {
    add(at, span.nFrom, false);
    add(span.nFrom, span.nTo, true);
    at = span.nTo;
  }
  add(at, end, false);
  return segments;
}

size_t HeldBack(const std::string& text, codec::CharSet charSet) {
  if (text.empty()) return 0;
  if (text.back() == '\r') return 1;
  if (charSet == codec::CharSet::Utf8) return codec::Utf8CutTail(text);
  return charSet != codec::CharSet::Euc && EndsInLeadByte(text) ? 1 : 0;
}

std::vector<OutputPiece> OutputBlocks(const RunOutput& output, codec::CharSet charSet,
                                      size_t block) {
  const bool euc = charSet == codec::CharSet::Euc;
  const std::string& bytes = output.bytes;
  const std::vector<OutputSegment> segments = Segments(output);
  StreamCarry carries[2];
  std::vector<OutputPiece> blocks;
  for (size_t i = 0; i < segments.size(); ++i) {
    const OutputSegment& segment = segments[i];
    StreamCarry& carry = carries[segment.bError ? 1 : 0];
    const bool goesOn = StreamGoesOn(segments, i);
    size_t pos = segment.nFrom;
    while (pos < segment.nTo) {
      const size_t take =
          std::min(block - carry.held.size() - carry.converter.Held(), segment.nTo - pos);
      // A held CR came before a character the converter holds, so it goes in front of it.
      std::string text = carry.held;
      if (euc)
        carry.converter.Convert(bytes.data() + pos, take, text);
      else
        text.append(bytes, pos, take);
      pos += take;
      carry.held.clear();
      if (pos < segment.nTo || goesOn) {
        const size_t hold = HeldBack(text, charSet);
        carry.held.assign(text, text.size() - hold, hold);
        text.resize(text.size() - hold);
      }
      if (!text.empty()) blocks.push_back({std::move(text), segment.bError});
    }
  }
  return blocks;
}

uint64_t SourceBytes(const RunOutput& output, codec::CharSet charSet, size_t shown) {
  if (charSet != codec::CharSet::Euc) return shown;
  codec::CEucConverter converters[2] = {codec::CEucConverter(codec::CEucConverter::FromEuc),
                                        codec::CEucConverter(codec::CEucConverter::FromEuc)};
  std::string out;
  size_t used = 0;
  for (const OutputSegment& segment : Segments(output)) {
    codec::CEucConverter& euc = converters[segment.bError ? 1 : 0];
    for (size_t i = segment.nFrom; i < segment.nTo && out.size() < shown; ++i, ++used)
      euc.Convert(output.bytes.data() + i, 1, out);
    if (out.size() >= shown) break;
  }
  return used;
}

}  // namespace exec
