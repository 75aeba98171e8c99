// The Settings pane's extra environment: one NAME=value a line, CR LF between lines. Every good
// line goes into a run's environment; those named HTTP_* are also request headers, except the
// headers that frame a request (its length, its connection), which only the client may set.
#pragma once

#include <string>
#include <vector>

#include "codec/CharSet.h"

namespace exec {

struct EnvEntry {
  std::string strName, strValue;
  bool operator==(const EnvEntry&) const = default;
};

// Why a line is refused.
enum class EnvFault {
  NoEquals,       // no '=' at all
  BadName,        // not [A-Za-z_][A-Za-z0-9_]*
  BadHeaderName,  // HTTP_ with nothing after it: no header name
  LineBreak,      // a CR, LF or NUL in the value
  FramingHeader,  // HTTP_HOST, HTTP_CONTENT_LENGTH and the like: no request header, still a
                  // variable of a run
};

struct RefusedLine {
  int nLine;  // 1-based
  std::string strText;
  EnvFault fault;
};

struct ExtraEnvironment {
  std::vector<EnvEntry> entries;     // the good lines in order; a later name replaces an earlier
  std::vector<RefusedLine> refused;  // the bad ones, never used; and those refused as headers
                                     // only (FramingHeader), which are among the entries too
};

// Splits `text` (CP932) at CR LF; empty and blank lines are ignored.
ExtraEnvironment ParseExtraEnvironment(const std::string& text);

// The request header an HTTP_ variable stands for: HTTP_ dropped, '_' to '-', each word
// capitalised (HTTP_ACCEPT_LANGUAGE gives Accept-Language). Empty for any other name.
std::string HeaderNameOf(const std::string& name);

// The message that names the refused lines, each with its number, its text and why, in UTF-8
// for a message box: the lines never used, then those that are no request headers. The lines
// are in `code`.
std::string DescribeRefused(const std::vector<RefusedLine>& refused, codec::TextCode code);

// The good HTTP_* entries as request headers (name, value), in order; none that frames a
// request.
std::vector<EnvEntry> RequestHeaders(const ExtraEnvironment& extra);

// `entries` in the script's code, as its stream is: the values converted to EUC-JP for an
// EUC-JP script (the names are ASCII), unchanged for any other.
std::vector<EnvEntry> InScriptCode(std::vector<EnvEntry> entries, codec::CharSet charSet);

// `entries` added to `into`: an entry named like one already there takes its place, the others
// go at the end in their order.
void MergeEntries(std::vector<EnvEntry>& into, const std::vector<EnvEntry>& entries);

}  // namespace exec
