/*
 * Encodes bytes in one pass through a raw pointer; the string forms provide its worst-case room
 * and trim the result.
 */
#include "codec/PercentEncode.h"

#include "codec/Hex.h"

namespace codec {

char* PercentEncode(std::string_view bytes, const CByteSet& keep, char* out) {
  for (const char ch : bytes) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (keep.Has(c)) {
      *out++ = ch;
    } else {
      *out++ = '%';
      *out++ = HexDigit(c >> 4);
      *out++ = HexDigit(c);
    }
  }
  return out;
}

void AppendPercentEncoded(std::string_view bytes, const CByteSet& keep, std::string& out) {
  const size_t base = out.size();
  // Room for every byte escaped, trimmed below: "a b" under kFormKeep takes 9 and keeps 5. `bytes`
  // must not view `out`, whose buffer may move here.
  out.resize(base + 3 * bytes.size());
  char* end = PercentEncode(bytes, keep, out.data() + base);
  out.resize(static_cast<size_t>(end - out.data()));
}

std::string PercentEncode(std::string_view bytes, const CByteSet& keep) {
  std::string out;
  AppendPercentEncoded(bytes, keep, out);
  return out;
}

}  // namespace codec
