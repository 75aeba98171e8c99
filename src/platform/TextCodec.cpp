#include "platform/TextCodec.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

namespace platform {
namespace {

// iconv descriptors are not thread-safe; each conversion opens its own. The cost is small
// next to the work done per call, and it keeps worker threads independent.
class Converter {
 public:
  Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
  ~Converter() {
    if (m_cd != reinterpret_cast<iconv_t>(-1)) iconv_close(m_cd);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts `in`; an unconvertible or invalid input unit (of `inUnit` bytes) is replaced by
  // `replacement` (already in the target encoding).
  std::string Run(const char* in, size_t inLen, size_t inUnit, std::string_view replacement) {
    std::string out;
    if (m_cd == reinterpret_cast<iconv_t>(-1)) return out;
    out.resize(inLen * 4 + 16);
    char* src = const_cast<char*>(in);
    size_t srcLeft = inLen;
    size_t used = 0;
    while (srcLeft > 0) {
      char* dst = out.data() + used;
      size_t dstLeft = out.size() - used;
      size_t r = iconv(m_cd, &src, &srcLeft, &dst, &dstLeft);
      used = out.size() - dstLeft;
      if (r != static_cast<size_t>(-1)) break;
      if (errno == E2BIG) {
        out.resize(out.size() * 2);
        continue;
      }
      // EILSEQ or EINVAL: replace one input unit and go on.
      if (out.size() - used < replacement.size() + 8) out.resize(out.size() * 2);
      std::memcpy(out.data() + used, replacement.data(), replacement.size());
      used += replacement.size();
      size_t skip = srcLeft < inUnit ? srcLeft : inUnit;
      src += skip;
      srcLeft -= skip;
      iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
    }
    out.resize(used);
    return out;
  }

 private:
  iconv_t m_cd;
};

bool IsAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

}  // namespace

std::string Cp932ToUtf8(std::string_view cp932) {
  if (IsAscii(cp932)) return std::string(cp932);
  Converter c("UTF-8", "CP932");
  return c.Run(cp932.data(), cp932.size(), 1, "?");
}

std::string Utf8ToCp932(std::string_view utf8) {
  if (IsAscii(utf8)) return std::string(utf8);
  Converter c("CP932", "UTF-8");
  return c.Run(utf8.data(), utf8.size(), 1, "?");
}

std::u16string Cp932ToUtf16(std::string_view cp932) {
  std::u16string out;
  if (IsAscii(cp932)) {
    out.assign(cp932.begin(), cp932.end());
    return out;
  }
  Converter c("UTF-16LE", "CP932");
  const char q[2] = {'?', 0};
  std::string bytes = c.Run(cp932.data(), cp932.size(), 1, std::string_view(q, 2));
  out.resize(bytes.size() / 2);
  std::memcpy(out.data(), bytes.data(), out.size() * 2);
  return out;
}

std::string Utf16ToCp932(std::u16string_view utf16) {
  bool ascii = true;
  for (char16_t c : utf16)
    if (c >= 0x80) { ascii = false; break; }
  if (ascii) return std::string(utf16.begin(), utf16.end());
  Converter c("CP932", "UTF-16LE");
  return c.Run(reinterpret_cast<const char*>(utf16.data()), utf16.size() * 2, 2, "?");
}

}  // namespace platform
