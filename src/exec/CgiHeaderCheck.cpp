#include "exec/CgiHeaderCheck.h"

#include <cstring>
#include <vector>

namespace exec {
namespace {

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

enum class LineKind { Empty, Header, NoColon, BadName };

struct Line {
  std::string_view text;  // without its line end
  LineKind kind = LineKind::Empty;
  std::string_view name, value;
};

Line Classify(std::string_view text) {
  Line line;
  line.text = text;
  if (text.empty()) return line;
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) {
    line.kind = LineKind::NoColon;
    return line;
  }
  line.kind = LineKind::Header;
  for (size_t i = 0; i < colon; ++i)
    if (!IsTokenChar(static_cast<unsigned char>(text[i]))) line.kind = LineKind::BadName;
  if (colon == 0) line.kind = LineKind::BadName;
  line.name = text.substr(0, colon);
  line.value = text.substr(colon + 1);
  return line;
}

// The lines up to and including the first empty one (or all of them); `ended` tells whether
// an empty line came.
std::vector<Line> HeadLines(std::string_view output, bool& ended) {
  std::vector<Line> lines;
  ended = false;
  size_t at = 0;
  while (at < output.size()) {
    size_t lf = output.find('\n', at);
    const bool last = lf == std::string_view::npos;
    if (last) lf = output.size();
    std::string_view text = output.substr(at, lf - at);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    lines.push_back(Classify(text));
    if (lines.back().kind == LineKind::Empty && !last) {
      ended = true;
      break;
    }
    at = lf + 1;
  }
  return lines;
}

// "200", "404 Not Found": three digits, 100 to 999, then nothing or a blank.
bool ValidStatus(std::string_view value) {
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  if (value.size() < 3 || value[0] < '1' || value[0] > '9') return false;
  for (size_t i = 0; i < 3; ++i)
    if (value[i] < '0' || value[i] > '9') return false;
  return value.size() == 3 || value[3] == ' ' || value[3] == '\t';
}

HeaderCheck At(HeaderFault fault, size_t index, const std::vector<Line>& lines) {
  HeaderCheck check;
  check.fault = fault;
  check.nLine = index + 1;
  check.strLine = std::string(lines[index].text.substr(0, kLineKeep));
  return check;
}

// A line that is no header in the block: with an empty line still to come it is a stray line;
// without one the body began where the empty line was left out.
HeaderFault StrayLine(LineKind kind, bool ended) {
  if (!ended) return HeaderFault::NoBlankLine;
  return kind == LineKind::NoColon ? HeaderFault::NoColon : HeaderFault::BadName;
}

}  // namespace

HeaderCheck CheckCgiHeaders(std::string_view output) {
  if (output.empty()) return {HeaderFault::Empty, 0, {}};
  for (std::string_view bom : {"\xEF\xBB\xBF", "\xFE\xFF", "\xFF\xFE"})
    if (output.substr(0, bom.size()) == bom) return {HeaderFault::Bom, 1, {}};
  bool ended = false;
  const std::vector<Line> lines = HeadLines(output, ended);
  if (lines.front().kind != LineKind::Header) {
    // A header further down, before any empty line: the text above it came first.
    for (size_t i = 1; i < lines.size(); ++i)
      if (lines[i].kind == LineKind::Header) return At(HeaderFault::TextBeforeHeader, 0, lines);
    return At(HeaderFault::NotHeaders, 0, lines);
  }
  bool typed = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const Line& line = lines[i];
    if (line.kind == LineKind::Empty) break;
    if (line.kind != LineKind::Header) return At(StrayLine(line.kind, ended), i, lines);
    if (EqualsNoCase(line.name, "Status") && !ValidStatus(line.value))
      return At(HeaderFault::BadStatus, i, lines);
    for (std::string_view name : {"Content-Type", "Location", "Status"})
      if (EqualsNoCase(line.name, name)) typed = true;
  }
  if (!ended) return At(HeaderFault::NoBlankLine, lines.size() - 1, lines);
  if (!typed) return {HeaderFault::NoContentType, 0, {}};
  return {};
}

}  // namespace exec
