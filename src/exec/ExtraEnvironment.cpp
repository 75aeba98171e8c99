#include "exec/ExtraEnvironment.h"

#include <string_view>

#include "codec/LeadByte.h"
#include "res/Texts.h"

namespace exec {
namespace {

constexpr std::string_view kHttpPrefix = "HTTP_";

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
      continue;
    }
    out.refused.push_back({number, std::string(line), fault});
  }
  MergeEntries(out.entries, entries);
  return out;
}

std::string DescribeRefused(const std::vector<RefusedLine>& refused) {
  constexpr size_t kShownLines = 10;
  constexpr size_t kShownBytes = 60;
  std::string lines;
  for (size_t i = 0; i < refused.size() && i < kShownLines; ++i) {
    const RefusedLine& r = refused[i];
    res::TextId why = res::TextId::ExtraEnvNoEquals;
    if (r.fault == EnvFault::BadName) why = res::TextId::ExtraEnvBadName;
    if (r.fault == EnvFault::BadHeaderName) why = res::TextId::ExtraEnvBadHeader;
    if (r.fault == EnvFault::LineBreak) why = res::TextId::ExtraEnvLineBreak;
    // The line as it can be shown: breaks and NUL written out, a long one cut.
    std::string shown;
    size_t at = 0;
    for (; at < r.strText.size() && shown.size() < kShownBytes; ++at) {
      const char c = r.strText[at];
      if (c == '\r') shown += "\\r";
      else if (c == '\n') shown += "\\n";
      else if (c == '\0') shown += "\\0";
      else shown += c;
      // A double-byte character is never cut.
      if (codec::IsCp932Lead(static_cast<unsigned char>(c)) && at + 1 < r.strText.size())
        shown += r.strText[++at];
    }
    if (at < r.strText.size()) shown += "...";
    lines += res::Format(res::Text(res::TextId::ExtraEnvLine), std::to_string(r.nLine), shown,
                         res::Text(why), "");
  }
  return res::Format(res::Text(res::TextId::ExtraEnvRefused), lines);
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
    if (c >= 'a' && c <= 'z' && wordStart) header += static_cast<char>(c - 32);
    else if (c >= 'A' && c <= 'Z' && !wordStart) header += static_cast<char>(c + 32);
    else header += c;
    wordStart = false;
  }
  return header;
}

std::vector<EnvEntry> RequestHeaders(const ExtraEnvironment& extra) {
  std::vector<EnvEntry> headers;
  for (const EnvEntry& e : extra.entries) {
    const std::string header = HeaderNameOf(e.strName);
    if (!header.empty()) headers.push_back({header, e.strValue});
  }
  return headers;
}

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
