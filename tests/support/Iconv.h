// iconv over a whole text: the reference the conversion tests compare against.
#pragma once

#include <string>

namespace test {

// `in` converted from `from` to `to`; the test fails when iconv cannot.
std::string Iconv(const std::string& in, const char* to, const char* from);
// UTF-8 to EUC-JP.
inline std::string Euc(const std::string& utf8) { return Iconv(utf8, "EUC-JP", "UTF-8"); }

}  // namespace test
