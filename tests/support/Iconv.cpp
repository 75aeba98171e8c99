/*
 * Converts a whole text in one iconv call, on a descriptor opened and closed per call.
 */
#include "support/Iconv.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include "codec/LoaderLock.h"

namespace test {

std::string Iconv(const std::string& in, const char* to, const char* from) {
  iconv_t cd = codec::OpenIconv(to, from);
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  // Four bytes per input byte plus 4: "abc" gets 16, and the resize drops what dstLeft counts
  // unused.
  std::string out(in.size() * 4 + 4, '\0');
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char* dst = out.data();
  size_t dstLeft = out.size();
  EXPECT_NE(iconv(cd, &src, &srcLeft, &dst, &dstLeft), static_cast<size_t>(-1));
  codec::CloseIconv(cd);
  out.resize(out.size() - dstLeft);
  return out;
}

}  // namespace test
