// The position index beside a plain string it follows, under inserts, deletes, appends and
// reloads decoded from the input; after every step its counts are checked against a plain
// decoding of the whole text, one character at a time.
//
// Each step is an op byte, a position byte and a length byte: op & 7 the kind, bit 3 whether
// the total is asked before or after the probes, op >> 4 the pattern of the inserted text (a
// literal insert takes its bytes from the input instead).
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "editor/PositionIndex.h"

namespace {

// Valid and broken UTF-8 side by side: ASCII, two- to four-byte characters, cut characters,
// stray continuation bytes, bytes UTF-8 never uses, overlong forms, a surrogate, line breaks.
const char* const kPieces[] = {
    "a",
    "print $x;\n",
    "\xC3\xA9",
    "\xE3\x81\x82",
    "\xF0\x9F\x98\x80",
    "\xE3\x81",
    "\x80",
    "\xBF\xBF",
    "\xC0\xAF",
    "\xFF",
    "\xED\xA0\x80",
    "\xF4\x90\x80\x80",
    "\xF0\x9F\x98",
    "\xEF\xBF\xBF",
    "0123456789abcdef0123456789abcdef",
    "\r\n",
};
constexpr size_t kMostBytes = 1300 * 1024;  // past a cut of a long chunk (1 MiB and a bit)
constexpr int kMostSteps = 48;

// The pieces in turn; for patterns 0 to 7 mostly ASCII, as scripts are.
FUZZ_PLAIN std::string Pattern(unsigned pattern, size_t bytes) {
  std::string s;
  s.reserve(bytes + 100);
  for (size_t k = pattern; s.size() < bytes; k = (k * 7 + 3) % std::size(kPieces)) {
    s += kPieces[k];
    if ((pattern & 8) == 0) s.append(64, 'x');
  }
  s.resize(bytes);
  return s;
}

// 0 to 191 bytes; up to 112 KiB in steps of 2 KiB, so that a few steps make and grow chunks
// of 16 KiB; or from 1 MiB on, beyond where a long chunk is cut at a time.
size_t Length(uint8_t b) {
  if (b < 192) return b;
  if (b < 248) return static_cast<size_t>(b - 191) * 2 * 1024;
  return editor::CPositionIndex::kSplitBytes + static_cast<size_t>(b - 248) * 16 * 1024;
}

// The width of the UTF-8 character at s[i] as RFC 3629 has it (no overlong form, no surrogate,
// nothing past U+10FFFF); 0 for a byte that starts none, or one the end cuts.
FUZZ_PLAIN size_t WidthAt(const std::string& s, size_t i) {
  const auto at = [&](size_t k) {
    return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0;
  };
  const auto in = [](unsigned char c, unsigned lo, unsigned hi) { return c >= lo && c <= hi; };
  const unsigned char b = at(0);
  if (b < 0x80) return 1;
  size_t width = 0;
  unsigned lo = 0x80, hi = 0xBF;  // what the second byte may be
  if (in(b, 0xC2, 0xDF))
    width = 2;
  else if (b == 0xE0)
    width = 3, lo = 0xA0;
  else if (b == 0xED)
    width = 3, hi = 0x9F;
  else if (in(b, 0xE1, 0xEF))
    width = 3;
  else if (b == 0xF0)
    width = 4, lo = 0x90;
  else if (b == 0xF4)
    width = 4, hi = 0x8F;
  else if (in(b, 0xF1, 0xF3))
    width = 4;
  if (width == 0 || i + width > s.size() || !in(at(1), lo, hi)) return 0;
  for (size_t k = 2; k < width; ++k)
    if (!in(at(k), 0x80, 0xBF)) return 0;
  return width;
}

// What the text's characters give, as the widget decodes them: a valid character, or one
// byte of its own. `unitsBefore` the units of the characters ending by byte `atByte`, `byteOf`
// the start of the first character that takes the count past `atUnits`.
struct Plain {
  size_t units = 0;
  size_t unitsBefore = 0;
  size_t byteOf = 0;
};

FUZZ_PLAIN Plain Decode(const std::string& text, size_t atByte, size_t atUnits) {
  Plain r;
  r.byteOf = text.size();
  bool found = false;
  for (size_t i = 0; i < text.size();) {
    // Eight ASCII bytes at a time where neither probe lies among them.
    uint64_t word = 0;
    if (i + 8 <= text.size() && (i + 8 <= atByte || i >= atByte) &&
        (found || r.units + 8 <= atUnits) &&
        (std::memcpy(&word, text.data() + i, 8), (word & 0x8080808080808080ull) == 0)) {
      if (i + 8 <= atByte) r.unitsBefore += 8;
      r.units += 8;
      i += 8;
      continue;
    }
    size_t width = WidthAt(text, i);
    const size_t units = width == 4 ? 2 : 1;
    if (width == 0) width = 1;
    if (i + width <= atByte) r.unitsBefore += units;
    if (!found && r.units + units > atUnits) {
      r.byteOf = i;
      found = true;
    }
    r.units += units;
    i += width;
  }
  if (atByte >= text.size()) r.unitsBefore = r.units;
  return r;
}

class Follower {
 public:
  Follower() : m_index([this](size_t from, size_t length) { return Read(from, length); }) {}

  void Run(fuzz::Input& in) {
    for (int step = 0; step < kMostSteps && !in.Empty(); ++step) {
      const uint8_t op = in.Byte();
      const size_t at = m_text.size() * in.Byte() / 255;
      const uint8_t lengthByte = in.Byte();
      Edit(op, at, lengthByte, in);
      Check(op & 8, lengthByte, op);
    }
  }

 private:
  // The bytes asked for, in a block of exactly that size, so that the sanitizer sees any read
  // beyond it; each block lives until the text next changes, as the reader promises.
  const char* Read(size_t from, size_t length) {
    FUZZ_CHECK(!m_bEditing);  // a change is told before the text holds it: nothing to read
    FUZZ_CHECK(from <= m_text.size() && length <= m_text.size() - from);
    m_reads.emplace_back(new char[length]);
    std::memcpy(m_reads.back().get(), m_text.data() + from, length);
    return m_reads.back().get();
  }

  void Edit(uint8_t op, size_t at, uint8_t lengthByte, fuzz::Input& in) {
    size_t length = std::min(Length(lengthByte), kMostBytes - std::min(kMostBytes, m_text.size()));
    m_reads.clear();
    m_bEditing = true;
    switch (op & 7) {
      case 0: {  // typed or pasted bytes of the input's own
        const std::string piece = in.Bytes(lengthByte % 64);
        m_index.Inserted(at, piece.size());
        m_text.insert(at, piece);
        break;
      }
      case 1:
      case 2: {
        const std::string piece = Pattern(op >> 4, length);
        m_index.Inserted(at, piece.size());
        m_text.insert(at, piece);
        break;
      }
      case 3:
      case 4: {
        const size_t n = std::min(Length(lengthByte), m_text.size() - at);
        m_index.Deleted(at, n);
        m_text.erase(at, n);
        break;
      }
      case 5: {  // a delete that reaches past the end
        m_index.Deleted(at, m_text.size() - at + lengthByte);
        m_text.erase(at);
        break;
      }
      case 6: {  // loading: counted as it comes
        const std::string piece = Pattern(op >> 4, length);
        m_text += piece;
        m_bEditing = false;
        m_index.Append(piece);
        break;
      }
      case 7: {  // a new text, not counted yet
        m_text = Pattern(op >> 4, Length(lengthByte));
        m_index.Reset(m_text.size());
        break;
      }
    }
    m_bEditing = false;
  }

  void Check(bool totalFirst, uint8_t seed, uint8_t op) {
    // Probes anywhere in the text and just past it; the units' one from the last total.
    const size_t probeByte = m_text.size() * ((seed * 7u + op) & 255) / 255 + (op & 1);
    const size_t probeUnits = m_nUnits * ((seed * 13u + 5) & 255) / 255 + (op & 2);
    FUZZ_CHECK(m_index.Bytes() == m_text.size());
    const Plain plain = Decode(m_text, probeByte, probeUnits);
    m_nUnits = plain.units;
    if (totalFirst) FUZZ_CHECK(m_index.Units() == plain.units);
    FUZZ_CHECK(m_index.UnitsBefore(probeByte) == plain.unitsBefore);
    FUZZ_CHECK(m_index.ByteOf(probeUnits) == plain.byteOf);
    FUZZ_CHECK(m_index.Units() == plain.units);
    // Where a position was just found, the count in front of it is that position again.
    const size_t back = m_index.ByteOf(plain.unitsBefore);
    FUZZ_CHECK(m_index.UnitsBefore(back) == plain.unitsBefore);
  }

  std::string m_text;
  size_t m_nUnits = 0;  // at the last check
  bool m_bEditing = false;
  std::vector<std::unique_ptr<char[]>> m_reads;
  editor::CPositionIndex m_index;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  Follower follower;
  follower.Run(in);
  return 0;
}
