// The CGI header lines a script's output may begin with: "Name: value" lines, each ended by
// LF or CR LF, up to an empty line. The output itself is never changed; this only finds them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace exec {

struct CgiHeaders {
  bool bFound = false;
  std::string strBlock;    // the header lines as printed, the empty line left out
  size_t nBodyOffset = 0;  // where what follows the empty line begins
  int nStatus = 0;         // the code of a "Status:" header; 0 without a valid one
};

// The headers `output` begins with. Not found when its first line is not a header line, when
// a line before the empty one is not, or when no empty line ends them.
CgiHeaders ParseCgiHeaders(std::string_view output);

}  // namespace exec
