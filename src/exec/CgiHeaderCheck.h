// Why a script's output is not a valid CGI response: its header block checked line by line,
// the first fault found. What CgiHeaders reads is never changed by it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace exec {

enum class HeaderFault {
  None,              // a valid response
  Empty,             // nothing on standard output
  Bom,               // a byte order mark before the first header
  TextBeforeHeader,  // a line that is no header (a warning, a debug line) before the headers
  NotHeaders,        // the output does not begin with a header at all
  NoColon,           // a line inside the block without a colon
  BadName,           // a line with a colon whose name is no header name
  NoBlankLine,       // no empty line ends the headers
  BadStatus,         // a Status line without a three-digit code
  NoContentType,     // neither Content-Type, Location nor Status
};

struct HeaderCheck {
  HeaderFault fault = HeaderFault::None;
  size_t nLine = 0;     // the line the fault is on, from 1; 0 for the whole output
  std::string strLine;  // that line as printed, without its line end, cut to kLineKeep bytes
};

constexpr size_t kLineKeep = 160;

// The first fault of `output` (a script's standard output) as a CGI response; lines end with
// LF or CR LF.
HeaderCheck CheckCgiHeaders(std::string_view output);

}  // namespace exec
