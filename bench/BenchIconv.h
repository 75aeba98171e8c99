// iconv over a whole buffer, the reference conversion of the benchmarks.
#pragma once

#include <iconv.h>

#include <string>

namespace bench {

// `growth` bounds the output size as a multiple of the input (2 for UTF-16 output).
inline std::string Iconv(const char* to, const char* from, const std::string& in,
                         size_t growth = 1) {
  iconv_t cd = iconv_open(to, from);
  std::string out(in.size() * growth + 16, '\0');
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char* dst = out.data();
  size_t dstLeft = out.size();
  iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  iconv_close(cd);
  out.resize(out.size() - dstLeft);
  return out;
}

}  // namespace bench
