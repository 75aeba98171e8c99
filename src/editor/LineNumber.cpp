#include "editor/LineNumber.h"

#include <climits>
#include <string>
#include <vector>

namespace editor {
namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// `path` with "." and ".." resolved and repeated slashes made one, without the file system
// (a name that goes through a link is compared as written). '/' is never the second byte of a
// CP932 character, so the bytes split safely.
std::string Normalize(std::string_view path) {
  const bool absolute = !path.empty() && path.front() == '/';
  std::vector<std::string_view> parts;
  size_t i = 0;
  while (i <= path.size()) {
    size_t slash = path.find('/', i);
    if (slash == std::string_view::npos) slash = path.size();
    const std::string_view part = path.substr(i, slash - i);
    if (part == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!absolute) {
        parts.push_back(part);
      }
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = slash + 1;
  }
  std::string out = absolute ? "/" : "";
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k > 0) out += '/';
    out.append(parts[k]);
  }
  return out;
}

}  // namespace

int LineNumberFromText(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  while (i < text.size() && IsDigit(text[i])) {
    value = value * 10 + (text[i++] - '0');
    if (value > INT_MAX) value = INT_MAX;  // saturate instead of overflowing
  }
  return static_cast<int>(negative ? -value : value);
}

std::vector<int> ScriptLinesNamed(std::string_view text, std::string_view path) {
  std::vector<int> lines;
  if (path.empty()) return lines;
  const std::string script = Normalize(path);
  const size_t slash = path.rfind('/');
  const std::string folder(path.substr(0, slash == std::string_view::npos ? 0 : slash + 1));
  auto isScript = [&](std::string_view name) {
    if (name.empty()) return false;
    if (name == path) return true;
    return Normalize(name.front() == '/' ? std::string(name) : folder + std::string(name)) ==
           script;
  };
  static constexpr std::string_view kLine = " line ";
  static constexpr size_t kNameMax = 4096;  // bytes of a name looked at, a path's longest
  for (size_t at = text.find(kLine); at != std::string_view::npos; at = text.find(kLine, at + 1)) {
    size_t digits = at + kLine.size();
    long long n = 0;
    while (digits < text.size() && IsDigit(text[digits]) && n <= INT_MAX)
      n = n * 10 + (text[digits++] - '0');
    if (digits == at + kLine.size() || n <= 0 || n > INT_MAX) continue;
    // The name runs back to an "at " at the start of the line or after a blank; a name may hold
    // " at " itself, so every such start on the line is tried, the nearest first.
    const size_t lineStart = [&] {
      const size_t lf = text.find_last_of("\r\n", at);
      return lf == std::string_view::npos ? 0 : lf + 1;
    }();
    for (size_t a = at; a > lineStart;) {
      const size_t found = text.rfind("at ", a - 1);
      if (found == std::string_view::npos || found < lineStart || at - found > kNameMax) break;
      a = found;
      if (found > lineStart && text[found - 1] != ' ' && text[found - 1] != '\t' &&
          text[found - 1] != '(')
        continue;
      if (isScript(text.substr(found + 3, at - (found + 3)))) {
        lines.push_back(static_cast<int>(n));
        break;
      }
    }
  }
  return lines;
}

}  // namespace editor
