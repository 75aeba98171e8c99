// What perl's debugger sends back, read as text: the prompt that ends each answer, the
// "PACKAGE::SUB(FILE:LINE):" line that tells where the script stopped, and the frames of its
// stack ("T"). Bytes stay as perl sent them: converting them for the panes is the window's.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace exec {

struct DebugLocation {
  std::string strPackage;  // "main", "Foo::Bar"
  std::string strSub;      // "" at the file's top level
  std::string strFile;     // as perl names the file
  int nLine = 0;
  bool operator==(const DebugLocation&) const = default;
};

struct DebugFrame {
  std::string strFile;
  int nLine = 0;
  std::string strSub;  // "main::foo"; "" for the top level
  bool operator==(const DebugFrame&) const = default;
};

// Where the prompt ("  DB<12> ", "[1->2]  DB<<3>> " for a forked child or a nested level)
// begins when `buffer` ends with one; npos otherwise.
size_t PromptStart(std::string_view buffer);

// The last location line of an answer. False when the answer has none (the script did not
// move, or it ended).
bool ParseLocation(std::string_view answer, DebugLocation& where);

// The frames of the stack, innermost first: where the script stands now, then each caller at
// the line it called from ("T" lists the calls; the debugger's own frame is left out).
std::vector<DebugFrame> ParseStack(std::string_view answer, const DebugLocation& where);

// The debugger's answer to "y" when PadWalker cannot be loaded.
bool NeedsPadWalker(std::string_view answer);

}  // namespace exec
