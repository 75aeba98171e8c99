#include "exec/DebugReply.h"

#include <algorithm>

namespace exec {
namespace {

// Lines of `text`, without their line breaks.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "main::foo(3)" and "main::foo" name the same sub; the arguments are dropped.
std::string SubName(std::string_view call) {
  const size_t paren = call.find('(');
  return std::string(paren == std::string_view::npos ? call : call.substr(0, paren));
}

}  // namespace

size_t PromptStart(std::string_view buffer) {
  // From the end: "> ", the number, "<"s, "DB", then blanks and an optional "[pids]" back to
  // the start of the line.
  if (buffer.size() < 7 || buffer.substr(buffer.size() - 2) != "> ") return std::string_view::npos;
  size_t i = buffer.size() - 2;
  while (i > 0 && buffer[i - 1] == '>') --i;
  const size_t digitsEnd = i;
  while (i > 0 && IsDigit(buffer[i - 1])) --i;
  if (i == digitsEnd) return std::string_view::npos;
  const size_t lessEnd = i;
  while (i > 0 && buffer[i - 1] == '<') --i;
  if (i == lessEnd || i < 2 || buffer.substr(i - 2, 2) != "DB") return std::string_view::npos;
  i -= 2;
  // The thread id perl5db may put in front ("  2 DB<1> " is not used without threads).
  while (i > 0 && (buffer[i - 1] == ' ' || buffer[i - 1] == '\t')) --i;
  if (i > 0 && buffer[i - 1] == ']') {
    const size_t open = buffer.rfind('[', i - 1);
    if (open == std::string_view::npos) return std::string_view::npos;
    i = open;
  }
  return i == 0 || buffer[i - 1] == '\n' ? i : std::string_view::npos;
}

namespace {

bool IsWord(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || IsDigit(c) || c == '_';
}

// Digits ending at `end` (exclusive) back to the position after `colon`; -1 when none.
int LineNumberBefore(std::string_view text, size_t end, size_t& colon) {
  size_t i = end;
  while (i > 0 && IsDigit(text[i - 1])) --i;
  if (i == end || i == 0 || text[i - 1] != ':' || end - i > 9) return -1;
  colon = i - 1;
  return std::stoi(std::string(text.substr(i, end - i)));
}

// "PACKAGE::SUB(FILE:LINE):" at the start of `line`, then nothing or a tab and the code.
// SUB is empty at the top level, "__ANON__" or "CODE(0x...)" for an anonymous sub; the file
// may itself hold ':' and '(' ("(eval 5)[t.pl:3]").
bool ReadLocationLine(std::string_view line, DebugLocation& where) {
  size_t end = line.find("):\t");
  if (end == std::string_view::npos) {
    if (line.size() < 2 || line.substr(line.size() - 2) != "):") return false;
    end = line.size() - 2;
  }
  size_t colon = 0;
  const int number = LineNumberBefore(line, end, colon);
  if (number < 0) return false;
  // The package: words joined by "::", ending in "::".
  size_t i = 0;
  size_t packageEnd = std::string_view::npos;
  while (i < line.size() && IsWord(line[i]) && !IsDigit(line[i])) {
    while (i < line.size() && IsWord(line[i])) ++i;
    if (line.substr(i, 2) != "::") break;
    packageEnd = i;
    i += 2;
  }
  if (packageEnd == std::string_view::npos) return false;
  // Back to the last "::": what follows it is the sub.
  i = packageEnd + 2;
  size_t open = i;
  if (line.substr(i, 7) == "CODE(0x") {
    open = line.find(')', i);
    if (open == std::string_view::npos) return false;
    ++open;
  } else {
    while (open < line.size() && IsWord(line[open])) ++open;
  }
  if (open >= colon || line[open] != '(') return false;
  where.strPackage = std::string(line.substr(0, packageEnd));
  where.strSub = std::string(line.substr(i, open - i));
  where.strFile = std::string(line.substr(open + 1, colon - open - 1));
  where.nLine = number;
  return !where.strFile.empty();
}

// "@ = CALL called from file 'FILE' line N" ('$' or '.' for other contexts).
bool ReadCallLine(std::string_view line, DebugFrame& call) {
  static constexpr std::string_view kFrom = " called from file '";
  static constexpr std::string_view kLine = "' line ";
  if (line.size() < 4 || (line[0] != '$' && line[0] != '@' && line[0] != '.') ||
      line.substr(1, 3) != " = ")
    return false;
  const size_t from = line.rfind(kFrom);
  const size_t at = line.rfind(kLine);
  if (from == std::string_view::npos || at == std::string_view::npos || at < from + kFrom.size())
    return false;
  const std::string_view digits = line.substr(at + kLine.size());
  if (digits.empty() || digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), IsDigit))
    return false;
  const int number = std::stoi(std::string(digits));
  call.strSub = SubName(line.substr(4, from - 4));
  call.strFile = std::string(line.substr(from + kFrom.size(), at - from - kFrom.size()));
  call.nLine = number;
  return true;
}

}  // namespace

bool ParseLocation(std::string_view answer, DebugLocation& where) {
  bool found = false;
  for (std::string_view line : Lines(answer)) {
    DebugLocation read;
    if (!ReadLocationLine(line, read)) continue;
    where = std::move(read);
    found = true;
  }
  return found;
}

std::vector<DebugFrame> ParseStack(std::string_view answer, const DebugLocation& where) {
  std::vector<DebugFrame> calls;  // the sub called, and the place it was called from
  for (std::string_view line : Lines(answer)) {
    DebugFrame call;
    if (!ReadCallLine(line, call)) continue;
    if (call.strSub == "DB::DB") continue;  // the debugger's own frame, at the current line
    calls.push_back(std::move(call));
  }
  std::vector<DebugFrame> frames;
  frames.push_back({where.strFile, where.nLine,
                    where.strSub.empty() ? std::string() : where.strPackage + "::" + where.strSub});
  // A caller stands at the line it called from, inside the sub the next call names (the top
  // level after the last).
  for (size_t k = 0; k < calls.size(); ++k)
    frames.push_back({calls[k].strFile, calls[k].nLine,
                      k + 1 < calls.size() ? calls[k + 1].strSub : std::string()});
  return frames;
}

bool NeedsPadWalker(std::string_view answer) {
  return answer.find("PadWalker module not found") != std::string_view::npos;
}

}  // namespace exec
