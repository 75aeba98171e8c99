// An entry as a command for bash that does the same outside the program: curl for a request,
// env -i with the run's environment block for a run.
#pragma once

#include <string>
#include <string_view>

#include "history/HistoryEntry.h"

namespace history {

// `text` as one bash word: in single quotes, a quote as '\''. Any byte but NUL passes.
std::string BashQuote(std::string_view text);

// The request again: its method, the headers it sent (all but the request line), its body
// with --data-binary, to the address and port it went to. Writes the body to standard output.
std::string CurlCommand(const Entry& entry);
// The run again: in its folder, with exactly its environment, its stream on standard input,
// both output streams together on standard output.
std::string RunCommandLine(const Entry& entry);
// The value of header `name` (compared without case) in a request's header block as sent;
// empty without one.
std::string SentHeader(const std::string& block, const std::string& name);
// The one that fits the entry's kind; empty for a browser navigation without its request.
std::string CopyCommand(const Entry& entry);

}  // namespace history
