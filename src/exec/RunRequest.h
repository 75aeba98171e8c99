// The window-thread pieces of a run that depend on nothing but their inputs: the derived
// command line, the encoded stream, the CGI environment block and the script's folder.
// Paths and command lines are the file system's bytes, worked on byte by byte (no ASCII byte
// is part of a longer character in UTF-8, nor white space or '/' in CP932).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "codec/CharSet.h"
#include "codec/FsPath.h"
#include "codec/ScriptText.h"
#include "exec/ExtraEnvironment.h"

namespace exec {

// White space (space, tab, CR, LF, VT, FF) removed at both ends.
std::string TrimWhite(std::string_view text);

// The run command line for a script: the trimmed command, a space and the path in double
// quotes, with \ " $ and ` escaped by a backslash, so that the line splits back into the path
// as one word. Empty when the path or the command is empty.
std::string ComposeCommandLine(const codec::FsPath& path, const std::string& command);

// The stream as form data: in the script's own bytes (EUC-JP for an EUC-JP script),
// percent-encoded, each CR LF becoming "&".
std::string EncodeStream(const codec::ScriptText& stream);

// The request's own entries: CONTENT_LENGTH (POST only), CONTENT_TYPE, REQUEST_METHOD,
// QUERY_STRING (GET only).
std::vector<EnvEntry> RequestVariables(const std::string& method, const std::string& encoded);
// The process environment from `entries`: each NAME=value and a NUL, then one more NUL.
std::string EnvironmentBlock(const std::vector<EnvEntry>& entries);
// The block of the request's own entries.
std::string BuildEnvironmentBlock(const std::string& method, const std::string& encoded);
// The same block with `more` added: an entry named like one the block has takes its place, the
// others follow in their order.
std::string BuildEnvironmentBlock(const std::string& method, const std::string& encoded,
                                  const std::vector<EnvEntry>& more);

// What the Server pane's request for the script looks like to the server.
struct ServerRequestView {
  std::string strHost;     // the address's host, as the request's Host line carries it
  std::string strTarget;   // the address's object as the request sends it, encoded, no '/'
  std::string strRootDir;  // the document-root field (native text, as all of these)
  codec::FsPath strScriptPath;
  std::string strSearchPath;  // the program's own PATH; empty: none is passed
};

// The whole environment a CGI/1.1 server gives the script for that request, in place of the
// request's own entries: CONTENT_LENGTH and CONTENT_TYPE only with a body (POST),
// REQUEST_METHOD, QUERY_STRING always (the address's own query or empty, for GET with the
// stream joined as further pairs),
// then GATEWAY_INTERFACE, SERVER_PROTOCOL, SERVER_SOFTWARE, SERVER_NAME, SERVER_PORT,
// SCRIPT_NAME, SCRIPT_FILENAME, PATH_INFO and PATH_TRANSLATED (when the address goes on past the
// script's name), DOCUMENT_ROOT, REQUEST_URI, REMOTE_ADDR, HTTP_HOST, REDIRECT_STATUS and PATH.
// Paths and names are the file system's bytes (UTF-8) as the server gives them; without a host
// (no address) those that follow from the address are left out and SCRIPT_FILENAME is the
// script's path.
std::vector<EnvEntry> ServerVariables(const ServerRequestView& view, const std::string& method,
                                      const std::string& encoded);

// The folder the script runs in: the path up to its last '/'; "/" for a script directly
// there; a path without '/' whole.
codec::FsPath ScriptFolder(const codec::FsPath& path);

}  // namespace exec
