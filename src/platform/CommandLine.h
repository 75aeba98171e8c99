// A command line split into words the way a POSIX shell splits them, without being a shell:
// blanks separate words; '...' keeps everything literally; "..." keeps everything but lets a
// backslash escape $ ` " \ and a line break; a backslash outside quotes escapes the next
// character. Nothing is expanded ($VAR, ~, *, ...) and operators (| ; > &) are plain text.
// Works on UTF-8 or any encoding whose multi-byte characters hold no ASCII bytes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// False (words undefined) when a quote is left open.
bool SplitCommandLine(std::string_view line, std::vector<std::string>& words);

}  // namespace platform
