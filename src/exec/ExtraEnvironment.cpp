#include "exec/ExtraEnvironment.h"

#include <strings.h>

#include <string_view>

#include "codec/EucConverter.h"
#include "codec/Hex.h"
#include "codec/LeadByte.h"
#include "codec/TextCodec.h"
#include "res/Texts.h"

namespace exec {
namespace {

constexpr std::string_view kHttpPrefix = "HTTP_";

// The headers that frame a request, which the client sets from the request itself: one from
// the extra lines would contradict them (a second length or host, a chunked body the length
// does not count) or make the web engine refuse every request.
constexpr const char* kFramingHeaders[] = {
    "Host",    "Content-Length", "Transfer-Encoding", "Connection", "Upgrade", "TE",
    "Trailer", "Expect",         "Keep-Alive",
};
constexpr std::string_view kProxyPrefix = "Proxy-";

constexpr struct {
  EnvFault fault;
  res::TextId why;
} kWhy[] = {
    {EnvFault::NoEquals, res::TextId::ExtraEnvNoEquals},
    {EnvFault::BadName, res::TextId::ExtraEnvBadName},
    {EnvFault::BadHeaderName, res::TextId::ExtraEnvBadHeader},
    {EnvFault::LineBreak, res::TextId::ExtraEnvLineBreak},
    {EnvFault::FramingHeader, res::TextId::ExtraEnvFramingHeader},
};

// In any letter case, as header names compare.
bool IsFramingHeader(const std::string& header) {
  for (const char* name : kFramingHeaders)
    if (strcasecmp(header.c_str(), name) == 0) return true;
  return header.size() >= kProxyPrefix.size() &&
         strncasecmp(header.c_str(), kProxyPrefix.data(), kProxyPrefix.size()) == 0;
}

// Plain ASCII ranges, so no locale matters and a byte of a double-byte character is refused.
bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }

bool IsValidName(std::string_view name) {
  if (name.empty() || !IsNameStart(name.front())) return false;
  for (char c : name)
    if (!IsNameChar(c)) return false;
  return true;
}

bool IsBlank(std::string_view line) {
  return line.find_first_not_of(" \t") == std::string_view::npos;
}

}  // namespace

ExtraEnvironment ParseExtraEnvironment(const std::string& text) {
  ExtraEnvironment out;
  std::vector<EnvEntry> entries;
  size_t at = 0;
  for (int number = 1; at <= text.size(); ++number) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    const std::string_view line = std::string_view(text).substr(at, end - at);
    at = end + 2;
    if (IsBlank(line)) continue;
    const size_t equals = line.find('=');
    const std::string_view name = line.substr(0, equals);
    EnvFault fault;
    if (equals == std::string_view::npos) {
      fault = EnvFault::NoEquals;
    } else if (!IsValidName(name)) {
      fault = EnvFault::BadName;
    } else if (name == kHttpPrefix) {
      fault = EnvFault::BadHeaderName;
    } else if (line.find_first_of(std::string_view("\r\n\0", 3), equals) !=
               std::string_view::npos) {
      fault = EnvFault::LineBreak;
    } else {
      entries.push_back({std::string(name), std::string(line.substr(equals + 1))});
      if (!IsFramingHeader(HeaderNameOf(entries.back().strName))) continue;
      fault = EnvFault::FramingHeader;
    }
    out.refused.push_back({number, std::string(line), fault});
  }
  MergeEntries(out.entries, entries);
  return out;
}

namespace {

// The width of the character at `at` in `code`; 0 when the bytes there begin none (a lead
// byte without its second byte, bytes that are no UTF-8).
size_t CharWidth(const std::string& text, size_t at, codec::TextCode code) {
  if (code == codec::TextCode::Utf8) {
    char32_t cp = 0;
    return codec::Utf8CharAt(text, at, cp);
  }
  const unsigned char b = static_cast<unsigned char>(text[at]);
  if (!codec::IsCp932Lead(b)) return 1;
  if (at + 1 >= text.size()) return 0;
  return codec::IsCp932Trail(static_cast<unsigned char>(text[at + 1])) ? 2 : 0;
}

// One character of the line in UTF-8; empty when its code has no such character.
std::string CharAsUtf8(std::string_view bytes, codec::TextCode code) {
  if (code == codec::TextCode::Utf8) return std::string(bytes);
  const std::string utf8 = codec::Cp932ToUtf8(bytes);
  return utf8.find('?') != std::string::npos && bytes.find('?') == std::string_view::npos
             ? std::string()
             : utf8;
}

// The line as a message can show it, in UTF-8: breaks and NUL written out, and a byte that
// is no character of its code as \xHH (shown as it is, a lead byte would take the next byte of
// the message along); a long line cut, never inside a character.
std::string ShownLine(const std::string& text, codec::TextCode code) {
  constexpr size_t kShownBytes = 60;
  std::string shown;
  size_t shownBytes = 0;  // in the line's own code, escapes as written
  size_t at = 0;
  while (at < text.size() && shownBytes < kShownBytes) {
    const unsigned char b = static_cast<unsigned char>(text[at]);
    const size_t width = CharWidth(text, at, code);
    const std::string utf8 =
        width == 0 ? std::string() : CharAsUtf8(std::string_view(text).substr(at, width), code);
    std::string piece;
    if (b == '\r') {
      piece = "\\r";
    } else if (b == '\n') {
      piece = "\\n";
    } else if (b == '\0') {
      piece = "\\0";
    } else if (!utf8.empty()) {
      piece = utf8;
    } else {
      piece = {'\\', 'x', codec::HexDigit(b >> 4), codec::HexDigit(b)};
    }
    shown += piece;
    shownBytes += utf8.empty() || piece != utf8 ? piece.size() : width;
    at += utf8.empty() ? 1 : width;
  }
  if (at < text.size()) shown += "...";
  return shown;
}

// The refused lines of one kind (refused as headers only, or not) as the message lists them.
std::string ListedLines(const std::vector<RefusedLine>& refused, bool headersOnly,
                        codec::TextCode code) {
  constexpr size_t kShownLines = 10;
  std::string lines;
  size_t listed = 0;
  for (const RefusedLine& r : refused) {
    if ((r.fault == EnvFault::FramingHeader) != headersOnly) continue;
    if (listed++ == kShownLines) break;
    res::TextId why = res::TextId::ExtraEnvNoEquals;
    for (const auto& w : kWhy)
      if (w.fault == r.fault) why = w.why;
    lines += res::Format(res::TextUtf8(res::TextId::ExtraEnvLine), std::to_string(r.nLine),
                         ShownLine(r.strText, code), res::TextUtf8(why), "");
  }
  return lines;
}

}  // namespace

std::string DescribeRefused(const std::vector<RefusedLine>& refused, codec::TextCode code) {
  const std::string unused = ListedLines(refused, false, code);
  const std::string notHeaders = ListedLines(refused, true, code);
  std::string message;
  if (!unused.empty()) message = res::Format(res::TextUtf8(res::TextId::ExtraEnvRefused), unused);
  if (!notHeaders.empty()) {
    if (!message.empty()) message += "\r\n\r\n";
    message += res::Format(res::TextUtf8(res::TextId::ExtraEnvNotHeaders), notHeaders);
  }
  return message;
}

std::string HeaderNameOf(const std::string& name) {
  if (name.size() <= kHttpPrefix.size() || name.compare(0, kHttpPrefix.size(), kHttpPrefix) != 0)
    return {};
  std::string header;
  bool wordStart = true;
  for (size_t i = kHttpPrefix.size(); i < name.size(); ++i) {
    const char c = name[i];
    if (c == '_') {
      header += '-';
      wordStart = true;
      continue;
    }
    if (c >= 'a' && c <= 'z' && wordStart)
      header += static_cast<char>(c - 32);
    else if (c >= 'A' && c <= 'Z' && !wordStart)
      header += static_cast<char>(c + 32);
    else
      header += c;
    wordStart = false;
  }
  return header;
}

std::vector<EnvEntry> RequestHeaders(const ExtraEnvironment& extra) {
  std::vector<EnvEntry> headers;
  for (const EnvEntry& e : extra.entries) {
    const std::string header = HeaderNameOf(e.strName);
    if (!header.empty() && !IsFramingHeader(header)) headers.push_back({header, e.strValue});
  }
  return headers;
}

std::vector<EnvEntry> InScriptCode(std::vector<EnvEntry> entries, codec::CharSet charSet) {
  if (charSet == codec::CharSet::Euc)
    for (EnvEntry& e : entries) e.strValue = codec::SjisToEuc(e.strValue);
  return entries;
}

// Names compare case-sensitively. Entries just appended are searched as well, so repeats inside
// `entries` also collapse to the last value.
void MergeEntries(std::vector<EnvEntry>& into, const std::vector<EnvEntry>& entries) {
  for (const EnvEntry& e : entries) {
    bool replaced = false;
    for (EnvEntry& have : into) {
      if (have.strName == e.strName) {
        have.strValue = e.strValue;
        replaced = true;
        break;
      }
    }
    if (!replaced) into.push_back(e);
  }
}

}  // namespace exec
