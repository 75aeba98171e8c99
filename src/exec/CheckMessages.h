// perl's messages from a syntax check of a script given on standard input ("-"), read back as
// errors and warnings on lines: "MESSAGE at FILE line N." with the tails perl adds
// (", near "..."" that may go on over several lines, ", <FH> line M", ", at end of line").
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace exec {

struct CheckMessage {
  bool bError = false;
  std::string strFile;  // "-" for the script itself; a module's path, "(eval 1)", ...
  int nLine = 0;        // 1-based, as perl names it
  std::string strText;  // the whole message, its continuation lines joined by LF
};

// Every message of `output` that names a file and a line, in order; lines that name none
// ("- had compilation errors.", "(Missing semicolon on previous line?)") go with the message
// before them.
std::vector<CheckMessage> ParseCheckMessages(std::string_view output);

// Whether a message is an error rather than a warning: a syntax error, a strict failure, and
// what ends the compilation (a module not found, an unfinished string or block).
bool IsCheckError(std::string_view message);

// The file name perl gives a script read from standard input.
inline constexpr std::string_view kStdinFile = "-";

}  // namespace exec
