/*
 * Walks a script's output line by line and accepts a header block only as a whole: one malformed
 * line, or no empty line at the end, gives a default result with nothing found. The status is
 * gathered on the way and handed over only once the empty line is reached.
 */
#include "exec/CgiHeaders.h"

#include <cstring>

namespace exec {
namespace {

// A character of a header name (a token).
bool IsTokenChar(unsigned char c) {
  return c > 0x20 && c < 0x7F && std::strchr("\"(),/:;<=>?@[\\]{}", c) == nullptr;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// "404 Not Found" gives 404; anything but three digits first gives 0.
int StatusCode(std::string_view value) {
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  if (value.size() < 3) return 0;
  int code = 0;
  for (size_t i = 0; i < 3; ++i) {
    if (value[i] < '0' || value[i] > '9') return 0;
    code = code * 10 + (value[i] - '0');
  }
  // The code must end after three digits: "200" and "200 OK" give 200, "2000" gives 0.
  if (value.size() > 3 && value[3] != ' ' && value[3] != '\t') return 0;
  return code;
}

}  // namespace

CgiHeaders ParseCgiHeaders(std::string_view output) {
  CgiHeaders found;
  size_t at = 0;
  int status = 0;
  for (size_t lines = 0;; ++lines) {
    const size_t lf = output.find('\n', at);
    if (lf == std::string_view::npos) return {};
    std::string_view line = output.substr(at, lf - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) {
      if (lines == 0) return {};
      found.bFound = true;
      // `at` is the empty line's start, so the block keeps its last line end: "A: b\n\nxy" gives 5
      // bytes and body offset 6.
      found.strBlock = std::string(output.substr(0, at));
      found.nBodyOffset = lf + 1;
      found.nStatus = status;
      return found;
    }
    const size_t colon = line.find(':');
    if (colon == 0 || colon == std::string_view::npos) return {};
    for (size_t i = 0; i < colon; ++i)
      if (!IsTokenChar(static_cast<unsigned char>(line[i]))) return {};
    const std::string_view value = line.substr(colon + 1);
    // One CR before the LF is already gone; another one rejects the whole block.
    if (value.find('\r') != std::string_view::npos) return {};
    // The last Status line wins, even an invalid one, which resets the code to 0.
    if (EqualsNoCase(line.substr(0, colon), "Status")) status = StatusCode(value);
    at = lf + 1;
  }
}

}  // namespace exec
