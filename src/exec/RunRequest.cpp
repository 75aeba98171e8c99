#include "exec/RunRequest.h"

#include "exec/CharCode.h"
#include "exec/EucConverter.h"
#include "platform/TextCodec.h"
#include "res/Ids.h"

namespace exec {
namespace {

// CP932 lead bytes: the byte after one is its second byte, whatever its value.
bool IsCp932Lead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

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
  size_t slash = std::string::npos;
  for (size_t i = 0; i < path.size(); i += CharLength(path, i))
    if (path[i] == '/') slash = i;
  if (slash == std::string::npos) return path;
  return path.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace exec
