#include "exec/CheckMessages.h"

#include <algorithm>

namespace exec {
namespace {

// Phrases of perl's fatal compile-time messages; every other message is a warning.
constexpr std::string_view kErrorPhrases[] = {
    "syntax error",
    "Global symbol",
    "had compilation errors",
    "compilation aborted",
    "Can't locate",
    "Can't find string terminator",
    "Missing right curly",
    "Unmatched right",
    "Unmatched left",
    "not allowed while \"strict",
    "must also be used on the command line",
    "Execution of",
    "Compilation failed",
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Where a message names its file and line: " at FILE line N" followed by its end, a comma or a
// full stop. The last such place counts: a message may quote text that looks like one.
bool FindPlace(std::string_view text, std::string& file, int& line) {
  for (size_t at = text.rfind(" line "); at != std::string_view::npos && at > 0;
       at = text.rfind(" line ", at - 1)) {
    size_t end = at + 6;
    while (end < text.size() && IsDigit(text[end])) ++end;
    if (end == at + 6 || end - (at + 6) > 9) continue;
    if (end < text.size() && text[end] != '.' && text[end] != ',') continue;
    if (text[at - 1] == '>') continue;  // ", <DATA> line 2231": the handle's line, not the script's
    const size_t from = text.rfind(" at ", at);
    if (from == std::string_view::npos) continue;
    file.assign(text.substr(from + 4, at - from - 4));
    line = std::stoi(std::string(text.substr(at + 6, end - at - 6)));
    return line > 0 && !file.empty();
  }
  return false;
}

// The line, cut before a ", near "..." tail: the near text is the script's and may hold
// anything.
std::string_view BeforeNear(std::string_view text) {
  const size_t near = text.find(", near \"");
  return near == std::string_view::npos ? text : text.substr(0, near);
}

// A ", near "..." tail that perl has not closed on this line goes on over the next ones.
bool OpensNear(std::string_view line) {
  const size_t near = line.find(", near \"");
  if (near == std::string_view::npos) return false;
  const std::string_view rest = line.substr(near + 8);
  return rest.empty() || rest.back() != '"';
}

// perl's closing line for the whole check says nothing a message has not said.
bool IsSummary(std::string_view line) {
  return line == "- had compilation errors." || line == "- syntax OK";
}

}  // namespace

bool IsCheckError(std::string_view message) {
  return std::any_of(std::begin(kErrorPhrases), std::end(kErrorPhrases),
                     [message](std::string_view p) { return message.find(p) != message.npos; });
}

std::vector<CheckMessage> ParseCheckMessages(std::string_view output) {
  std::vector<CheckMessage> out;
  bool inNear = false;
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find('\n', start);
    if (end == std::string_view::npos) end = output.size();
    std::string_view line = output.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (inNear) {
      out.back().strText.append("\n").append(line);
      inNear = line.empty() || line.back() != '"';
      continue;
    }
    CheckMessage m;
    if (FindPlace(BeforeNear(line), m.strFile, m.nLine)) {
      m.strText.assign(line);
      m.bError = IsCheckError(line);
      inNear = OpensNear(line);
      out.push_back(std::move(m));
    } else if (IsSummary(line)) {
      continue;
    } else if (!out.empty() && !line.empty()) {
      out.back().strText.append("\n").append(line);
    }
  }
  return out;
}

}  // namespace exec
