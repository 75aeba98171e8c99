#include "exec/DebugReply.h"

#include <regex>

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

bool ParseLocation(std::string_view answer, DebugLocation& where) {
  // PACKAGE::SUB(FILE:LINE): with SUB empty at the top level, "__ANON__" or "CODE(0x...)" for
  // an anonymous sub; the file may itself hold ':' and '(' ("(eval 5)[t.pl:3]").
  static const std::regex kLine(
      R"(^((?:[A-Za-z_]\w*::)*[A-Za-z_]\w*)::(CODE\(0x[0-9a-f]+\)|\w*)\((.+):(\d+)\):(?:\t.*)?$)");
  bool found = false;
  for (std::string_view line : Lines(answer)) {
    std::match_results<std::string_view::const_iterator> m;
    if (!std::regex_match(line.begin(), line.end(), m, kLine)) continue;
    where.strPackage = m[1].str();
    where.strSub = m[2].str();
    where.strFile = m[3].str();
    where.nLine = std::stoi(m[4].str());
    found = true;
  }
  return found;
}

std::vector<DebugFrame> ParseStack(std::string_view answer, const DebugLocation& where) {
  static const std::regex kCall(R"(^[$@.] = (.*) called from file '(.*)' line (\d+)$)");
  std::vector<DebugFrame> calls;  // the sub called, and the place it was called from
  for (std::string_view line : Lines(answer)) {
    std::match_results<std::string_view::const_iterator> m;
    if (!std::regex_match(line.begin(), line.end(), m, kCall)) continue;
    std::string sub = SubName(m[1].str());
    if (sub == "DB::DB") continue;  // the debugger's own frame, at the current line
    calls.push_back({m[2].str(), std::stoi(m[3].str()), std::move(sub)});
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
