#include "exec/RunRequest.h"

#include "exec/CharCode.h"
#include "exec/EucConverter.h"
#include "res/Ids.h"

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

}  // namespace

std::string TrimWhite(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size() && IsWhite(static_cast<unsigned char>(text[begin]))) ++begin;
  size_t end = text.size();
  while (end > begin && IsWhite(static_cast<unsigned char>(text[end - 1]))) --end;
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
  std::string block;
  auto add = [&block](std::string_view name, const std::string& value) {
    block.append(name);
    block += '=';
    block += value;
    block += '\0';
  };
  if (method == "POST") add("CONTENT_LENGTH", std::to_string(encoded.size()));
  add("CONTENT_TYPE", "application/x-www-form-urlencoded");
  add("REQUEST_METHOD", method);
  if (method == "GET") add("QUERY_STRING", encoded);
  block += '\0';
  return block;
}

std::string ScriptFolder(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return path;
  return path.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace exec
