// A line diff by Myers' O(ND) algorithm: the shortest edit script that turns one list of lines
// into another, as runs of kept, removed and added lines.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace history {

struct DiffRun {
  enum class Op { Keep, Remove, Add };
  Op op = Op::Keep;
  size_t nOld = 0;  // the first line of the run in the old list (Keep, Remove)
  size_t nNew = 0;  // and in the new one (Keep, Add)
  size_t nCount = 0;
  bool operator==(const DiffRun&) const = default;
};

std::vector<DiffRun> DiffLines(const std::vector<std::string_view>& before,
                               const std::vector<std::string_view>& after);

// The lines of `text`, each without its LF (a CR before it stays); a last line without one
// counts, an empty text has none.
std::vector<std::string_view> SplitLines(std::string_view text);

// Which lines of each side the diff marks as changed.
struct ChangedLines {
  std::vector<bool> before, after;
};
ChangedLines MarkChanged(const std::vector<DiffRun>& runs, size_t beforeLines, size_t afterLines);

}  // namespace history
