#include "exec/RunRequest.h"

#include "exec/CharCode.h"
#include "exec/EucConverter.h"
#include "platform/TextCodec.h"
#include "res/Ids.h"
#include "res/StringTable.h"

namespace exec {
namespace {

// CP932 lead bytes: the byte after one is its second byte, whatever its value.
bool IsCp932Lead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// %XX escapes undone; a '%' without two hexadecimal digits stays.
std::string PercentDecode(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const int hi = text[i] == '%' && i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
    const int lo = hi >= 0 ? HexValue(text[i + 2]) : -1;
    if (lo >= 0) {
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

bool IsWhite(unsigned char b) {
  return b == ' ' || b == '\t' || b == '\r' || b == '\n' || b == '\v' || b == '\f';
}

// Length of the character at `i`: 2 for a lead byte with a byte after it, else 1.
size_t CharLength(std::string_view text, size_t i) {
  return IsCp932Lead(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
}

// A path inside double quotes, so that splitting the line gives it back as one word. Only a
// single-byte character is escaped: a lead byte and the byte after it that the conversion
// takes as one character keep their 0x5C or 0x60 second byte as it is.
std::string QuotePath(const std::string& path) {
  std::string out = "\"";
  bool loneLead = false;  // the last byte out is a lead byte the conversion takes alone
  for (size_t i = 0; i < path.size();) {
    size_t len = CharLength(path, i);
    if (len == 2 && platform::Cp932ToUtf16(std::string_view(path).substr(i, 2)).size() != 1) len = 1;
    const char c = path[i];
    if (len == 1 && (c == '\\' || c == '"' || c == '$' || c == '`')) {
      // The escape would become the second byte of a lone lead: close and reopen the quotes.
      if (loneLead) out += "\"\"";
      out += '\\';
    }
    out.append(path, i, len);
    loneLead = len == 1 && IsCp932Lead(static_cast<unsigned char>(c));
    i += len;
  }
  out += '"';
  return out;
}

}  // namespace

std::string TrimWhite(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size() && IsWhite(static_cast<unsigned char>(text[begin]))) ++begin;
  // Walk by characters so that only a whole single-byte character can end the text.
  size_t end = begin;
  for (size_t i = begin; i < text.size();) {
    const size_t len = CharLength(text, i);
    if (len == 2 || !IsWhite(static_cast<unsigned char>(text[i]))) end = i + len;
    i += len;
  }
  return std::string(text.substr(begin, end - begin));
}

std::string ComposeCommandLine(const std::string& path, const std::string& command) {
  if (path.empty() || command.empty()) return {};
  // File names may end in blanks: the path is taken as it is.
  return TrimWhite(command) + " " + QuotePath(path);
}

std::string EncodeStream(std::string stream, int charSet) {
  if (charSet == ids::CHARSET_EUC) stream = SjisToEuc(stream);
  const std::string encoded = UrlEncode(std::string_view(stream));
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

std::string BuildEnvironmentBlock(const std::string& method, const std::string& encoded) {
  return BuildEnvironmentBlock(method, encoded, {});
}

std::string BuildEnvironmentBlock(const std::string& method, const std::string& encoded,
                                  const std::vector<EnvEntry>& more) {
  std::vector<EnvEntry> entries;
  if (method == "POST") entries.push_back({"CONTENT_LENGTH", std::to_string(encoded.size())});
  entries.push_back({"CONTENT_TYPE", "application/x-www-form-urlencoded"});
  entries.push_back({"REQUEST_METHOD", method});
  if (method == "GET") entries.push_back({"QUERY_STRING", encoded});
  MergeEntries(entries, more);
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

std::vector<EnvEntry> ServerVariables(const ServerRequestView& view, const std::string& method,
                                      const std::string& encoded) {
  std::vector<EnvEntry> vars;
  auto add = [&vars](const char* name, std::string value) {
    vars.push_back({name, std::move(value)});
  };
  // The root as the address derivation trims it.
  std::string root = TrimWhite(view.strRootDir);
  while (!root.empty() && root.back() == '/') root.pop_back();
  const std::string rootUtf8 = platform::Cp932ToUtf8(root);
  // The host as a server takes it in: letters in lower case, the port apart.
  std::string host = platform::Cp932ToUtf8(view.strHost);
  for (char& c : host)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  const size_t close = !host.empty() && host.front() == '[' ? host.find(']') : std::string::npos;
  const size_t colon = host.find(':', close == std::string::npos ? 0 : close);
  const std::string name = host.substr(0, colon);
  // The target's path, its escapes undone, as the server maps it to a file.
  const std::string path = "/" + view.strTarget.substr(0, view.strTarget.find('?'));
  const bool address = !host.empty();

  add("GATEWAY_INTERFACE", "CGI/1.1");
  add("SERVER_PROTOCOL", "HTTP/1.1");
  add("SERVER_SOFTWARE", "Morvane/" + res::LoadString(ids::IDS_VERSION));
  if (address) add("SERVER_NAME", name);
  add("SERVER_PORT", "80");
  if (address) add("SCRIPT_NAME", PercentDecode(path));
  add("SCRIPT_FILENAME", address ? rootUtf8 + PercentDecode(path)
                                 : platform::Cp932ToUtf8(view.strScriptPath));
  if (!rootUtf8.empty()) add("DOCUMENT_ROOT", rootUtf8);
  if (address) add("REQUEST_URI", "/" + view.strTarget + (method == "GET" ? "?" + encoded : ""));
  add("REMOTE_ADDR", "127.0.0.1");
  if (address) add("HTTP_HOST", host);
  if (!view.strSearchPath.empty()) add("PATH", view.strSearchPath);
  return vars;
}

std::string ScriptFolder(const std::string& path) {
  size_t slash = std::string::npos;
  for (size_t i = 0; i < path.size(); i += CharLength(path, i))
    if (path[i] == '/') slash = i;
  if (slash == std::string::npos) return path;
  return path.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace exec
