#include "exec/RunRequest.h"

#include <strings.h>

#include "codec/CharCode.h"
#include "codec/EucConverter.h"
#include "platform/FsText.h"
#include "res/Ids.h"
#include "res/StringTable.h"

namespace exec {
namespace {

bool IsWhite(unsigned char b) {
  return b == ' ' || b == '\t' || b == '\r' || b == '\n' || b == '\v' || b == '\f';
}

// A path inside double quotes, so that splitting the line gives it back as one word. Byte by
// byte: in UTF-8 no ASCII byte is ever part of a longer character, and escaping every
// \ " $ ` byte gives the same bytes back from the splitter whatever the encoding.
std::string QuotePath(const std::string& path) {
  std::string out = "\"";
  for (const char c : path) {
    if (c == '\\' || c == '"' || c == '$' || c == '`') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

constexpr const char* kFormType = "application/x-www-form-urlencoded";

struct PathParts {
  std::string strScript;  // the address's path up to the end of the script's name
  std::string strInfo;    // the rest, from its '/'; empty when the path ends there
};

// The request path split where the script's own path below `root` ends, as a server finds the
// script by walking the path: a path that names something else is the script's name whole.
PathParts SplitAtScript(const std::string& path, const std::string& root,
                        const std::string& scriptPath) {
  const bool below = scriptPath.size() > root.size() && scriptPath[root.size()] == '/' &&
                     strncasecmp(scriptPath.c_str(), root.c_str(), root.size()) == 0;
  if (!below) return {path, {}};
  const std::string_view name = std::string_view(scriptPath).substr(root.size());
  if (path.size() > name.size() && path[name.size()] == '/' &&
      std::string_view(path).substr(0, name.size()) == name)
    return {path.substr(0, name.size()), path.substr(name.size())};
  return {path, {}};
}

}  // namespace

std::string TrimWhite(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size() && IsWhite(static_cast<unsigned char>(text[begin]))) ++begin;
  size_t end = text.size();
  while (end > begin && IsWhite(static_cast<unsigned char>(text[end - 1]))) --end;
  return std::string(text.substr(begin, end - begin));
}

std::string ComposeCommandLine(const codec::FsPath& fsPath, const std::string& command) {
  const std::string& path = fsPath.Bytes();
  if (path.empty() || command.empty()) return {};
  // File names may end in blanks: the path is taken as it is.
  return TrimWhite(command) + " " + QuotePath(path);
}

std::string EncodeStream(const codec::ScriptText& text) {
  const std::string stream = text.ScriptBytes();
  const std::string encoded = codec::UrlEncode(std::string_view(stream));
  static constexpr std::string_view kLineBreak = "%0D%0A";
  std::string out;
  out.reserve(encoded.size());
  for (size_t i = 0; i < encoded.size();) {
    if (encoded.compare(i, kLineBreak.size(), kLineBreak) == 0) {
      out += '&';
      i += kLineBreak.size();
    } else {
      out += encoded[i++];
    }
  }
  return out;
}

std::vector<EnvEntry> RequestVariables(const std::string& method, const std::string& encoded) {
  std::vector<EnvEntry> entries;
  if (method == "POST") entries.push_back({"CONTENT_LENGTH", std::to_string(encoded.size())});
  entries.push_back({"CONTENT_TYPE", kFormType});
  entries.push_back({"REQUEST_METHOD", method});
  if (method == "GET") entries.push_back({"QUERY_STRING", encoded});
  return entries;
}

std::string EnvironmentBlock(const std::vector<EnvEntry>& entries) {
  std::string block;
  for (const EnvEntry& e : entries) {
    block += e.strName;
    block += '=';
    block += e.strValue;
    block += '\0';
  }
  block += '\0';
  return block;
}

std::string BuildEnvironmentBlock(const std::string& method, const std::string& encoded) {
  return BuildEnvironmentBlock(method, encoded, {});
}

std::string BuildEnvironmentBlock(const std::string& method, const std::string& encoded,
                                  const std::vector<EnvEntry>& more) {
  std::vector<EnvEntry> entries = RequestVariables(method, encoded);
  MergeEntries(entries, more);
  return EnvironmentBlock(entries);
}

std::vector<EnvEntry> ServerVariables(const ServerRequestView& view, const std::string& method,
                                      const std::string& encoded) {
  std::vector<EnvEntry> vars;
  auto add = [&vars](const char* name, std::string value) {
    vars.push_back({name, std::move(value)});
  };
  // The root as the address derivation trims it.
  std::string root = TrimWhite(view.strRootDir);
  while (!root.empty() && root.back() == '/') root.pop_back();
  // The host as a server takes it in: letters in lower case, the port apart.
  std::string host = view.strHost;
  for (char& c : host)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  const size_t close = !host.empty() && host.front() == '[' ? host.find(']') : std::string::npos;
  const size_t colon = host.find(':', close == std::string::npos ? 0 : close);
  const std::string name = host.substr(0, colon);
  // The target's path, its escapes undone, as the server maps it to a file: the script's part
  // and what follows it.
  const size_t question = view.strTarget.find('?');
  std::string query =
      question == std::string::npos ? std::string() : view.strTarget.substr(question + 1);
  // What goes out: for GET the stream joins the address's own query as further pairs, as the
  // browser sends it.
  std::string sent = "/" + view.strTarget;
  if (method == "GET") {
    if (question == std::string::npos) {
      sent += "?" + encoded;
      query = encoded;
    } else if (!encoded.empty()) {
      const std::string joined = query.empty() || query.back() == '&' ? encoded : "&" + encoded;
      sent += joined;
      query += joined;
    }
  }
  const PathParts path =
      SplitAtScript(platform::PercentDecode("/" + view.strTarget.substr(0, question)), root,
                    view.strScriptPath.Bytes());
  const bool address = !host.empty();

  // Only a request with a body has its length and type.
  if (method == "POST") {
    add("CONTENT_LENGTH", std::to_string(encoded.size()));
    add("CONTENT_TYPE", kFormType);
  }
  add("REQUEST_METHOD", method);
  add("QUERY_STRING", query);
  add("GATEWAY_INTERFACE", "CGI/1.1");
  add("SERVER_PROTOCOL", "HTTP/1.1");
  add("SERVER_SOFTWARE", "Morvane/" + res::LoadString(ids::IDS_VERSION));
  if (address) add("SERVER_NAME", name);
  add("SERVER_PORT", "80");
  if (address) add("SCRIPT_NAME", path.strScript);
  add("SCRIPT_FILENAME", address ? root + path.strScript : view.strScriptPath.Bytes());
  if (address && !path.strInfo.empty()) {
    add("PATH_INFO", path.strInfo);
    add("PATH_TRANSLATED", root + path.strInfo);
  }
  if (!root.empty()) add("DOCUMENT_ROOT", root);
  if (address) add("REQUEST_URI", sent);
  add("REMOTE_ADDR", "127.0.0.1");
  if (address) add("HTTP_HOST", host);
  // A server says the script was reached through it; php-cgi refuses to run without it.
  add("REDIRECT_STATUS", "200");
  if (!view.strSearchPath.empty()) add("PATH", view.strSearchPath);
  return vars;
}

codec::FsPath ScriptFolder(const codec::FsPath& fsPath) {
  const std::string& path = fsPath.Bytes();
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return fsPath;
  return codec::FsPath(path.substr(0, slash == 0 ? 1 : slash));
}

}  // namespace exec
