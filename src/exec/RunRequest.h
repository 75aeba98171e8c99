// The window-thread pieces of a run that depend on nothing but their inputs: the derived
// command line, the encoded stream, the CGI environment block and the script's folder.
// Paths and command lines are the file system's bytes, worked on byte by byte (no ASCII byte
// is part of a longer character in UTF-8, nor white space or '/' in CP932).
#pragma once

#include <string>
#include <string_view>

namespace exec {

// White space (space, tab, CR, LF, VT, FF) removed at both ends.
std::string TrimWhite(std::string_view text);

// The run command line for a script: the trimmed command, a space and the path in double
// quotes, with \ " $ and ` escaped by a backslash, so that the line splits back into the path
// as one word. Empty when the path or the command is empty.
std::string ComposeCommandLine(const std::string& path, const std::string& command);

// The stream (CP932, or UTF-8 for a UTF-8 script) as form data: converted to EUC-JP for code
// 2, percent-encoded, each CR LF becoming "&".
std::string EncodeStream(std::string stream, int charSet);

// The process environment: CONTENT_LENGTH (POST only), CONTENT_TYPE, REQUEST_METHOD,
// QUERY_STRING (GET only), each NAME=value and a NUL, then one more NUL.
std::string BuildEnvironmentBlock(const std::string& method, const std::string& encoded);

// The folder the script runs in: the path up to its last '/'; "/" for a script directly
// there; a path without '/' whole.
std::string ScriptFolder(const std::string& path);

}  // namespace exec
