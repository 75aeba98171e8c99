/*
 * Compares two lists of lines and reports runs that cover both in order. DiffLines strips the
 * equal head and tail, has Middle search what is left, and feeds the steps through Push, which
 * joins neighbours into runs. MarkChanged turns the runs into flags per line. Lines are views
 * throughout, so the texts behind them must outlive the lists.
 */
#include "history/LineDiff.h"

#include <cstdint>

namespace history {
namespace {

using Lines = std::vector<std::string_view>;

// Past this many edits the middle that differs is taken as removed and added whole: the walk
// back keeps O(D²) numbers.
constexpr int64_t kMaxEdits = 4096;

struct Step {
  DiffRun::Op op;
  size_t oldAt, newAt;
};

// Joins a step to the last run only if it carries on in both lists. A Remove at old 3, new 3 moves
// only the old side, so a Remove at old 4, new 3 extends it.
void Push(std::vector<DiffRun>& runs, DiffRun::Op op, size_t oldAt, size_t newAt, size_t count) {
  if (count == 0) return;
  if (!runs.empty() && runs.back().op == op &&
      runs.back().nOld + (op == DiffRun::Op::Add ? 0 : runs.back().nCount) == oldAt &&
      runs.back().nNew + (op == DiffRun::Op::Remove ? 0 : runs.back().nCount) == newAt) {
    runs.back().nCount += count;
    return;
  }
  runs.push_back({op, oldAt, newAt, count});
}

// Myers over a[lo..], b[lo..] of the given lengths; false past kMaxEdits.
bool Middle(const Lines& a, const Lines& b, size_t lo, int64_t n, int64_t m,
            std::vector<Step>& steps) {
  const int64_t max = std::min(n + m, kMaxEdits);
  // Diagonal k = x - y can be negative, so it is stored at k + off. With max 2 the indexes 0 to 6
  // hold diagonals -3 to 3, as far as the last round's saved slice reaches.
  const int64_t off = max + 1;
  std::vector<int64_t> v(static_cast<size_t>(2 * max + 3), 0);
  // trace[d]: v before round d, over the diagonals -d-1 .. d+1.
  std::vector<std::vector<int64_t>> trace;
  int64_t found = -1;
  for (int64_t d = 0; d <= max && found < 0; ++d) {
    trace.emplace_back(v.begin() + (off - d - 1), v.begin() + (off + d + 2));
    for (int64_t k = -d; k <= d; k += 2) {
      // Takes the neighbour that got further in a: from k + 1 x stays, adding a line of b; from k
      // - 1 x grows, removing one of a. A tie goes to the removal.
      int64_t x = (k == -d || (k != d && v[k - 1 + off] < v[k + 1 + off])) ? v[k + 1 + off]
                                                                           : v[k - 1 + off] + 1;
      int64_t y = x - k;
      while (x < n && y < m && a[lo + x] == b[lo + y]) ++x, ++y;
      v[k + off] = x;
      if (x >= n && y >= m) {
        found = d;
        break;
      }
    }
  }
  if (found < 0) return false;
  int64_t x = n, y = m;
  for (int64_t d = found; d > 0; --d) {
    // Round d writes only diagonals of its own parity, so this slice holds the very neighbours it
    // chose between, and the same test finds the way back.
    const std::vector<int64_t>& pv = trace[static_cast<size_t>(d)];
    auto at = [&](int64_t k) { return pv[static_cast<size_t>(k + d + 1)]; };
    const int64_t k = x - y;
    const bool down = k == -d || (k != d && at(k - 1) < at(k + 1));
    const int64_t prevK = down ? k + 1 : k - 1;
    const int64_t prevX = at(prevK);
    const int64_t prevY = prevX - prevK;
    while (x > prevX && y > prevY) {
      --x, --y;
      steps.push_back({DiffRun::Op::Keep, lo + size_t(x), lo + size_t(y)});
    }
    steps.push_back(down ? Step{DiffRun::Op::Add, lo + size_t(prevX), lo + size_t(prevY)}
                         : Step{DiffRun::Op::Remove, lo + size_t(prevX), lo + size_t(prevY)});
    x = prevX, y = prevY;
  }
  while (x > 0 && y > 0) {
    --x, --y;
    steps.push_back({DiffRun::Op::Keep, lo + size_t(x), lo + size_t(y)});
  }
  return true;
}

}  // namespace

std::vector<DiffRun> DiffLines(const Lines& a, const Lines& b) {
  // The common head and tail need no search.
  size_t head = 0;
  while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
  size_t tail = 0;
  // Leaving out the head keeps a line from matching twice: for {A} against {A, A} the head takes
  // the one A and the tail stays 0.
  while (tail < a.size() - head && tail < b.size() - head &&
         a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
    ++tail;
  const int64_t n = static_cast<int64_t>(a.size() - head - tail);
  const int64_t m = static_cast<int64_t>(b.size() - head - tail);
  std::vector<DiffRun> runs;
  Push(runs, DiffRun::Op::Keep, 0, 0, head);
  std::vector<Step> steps;
  // Steps come last first, hence the reverse walk. {A, B, C} to {A, X, C} gives Keep 0/0, Remove
  // 1/1, Add 2/1, Keep 2/2, one line each.
  if (Middle(a, b, head, n, m, steps)) {
    for (auto it = steps.rbegin(); it != steps.rend(); ++it)
      Push(runs, it->op, it->oldAt, it->newAt, 1);
  } else {
    Push(runs, DiffRun::Op::Remove, head, head, size_t(n));
    Push(runs, DiffRun::Op::Add, head + size_t(n), head, size_t(m));
  }
  Push(runs, DiffRun::Op::Keep, a.size() - tail, b.size() - tail, tail);
  return runs;
}

Lines SplitLines(std::string_view text) {
  Lines lines;
  size_t from = 0;
  while (from < text.size()) {
    const size_t lf = text.find('\n', from);
    if (lf == std::string_view::npos) {
      lines.push_back(text.substr(from));
      break;
    }
    lines.push_back(text.substr(from, lf - from));
    from = lf + 1;
  }
  return lines;
}

ChangedLines MarkChanged(const std::vector<DiffRun>& runs, size_t beforeLines, size_t afterLines) {
  ChangedLines c{std::vector<bool>(beforeLines), std::vector<bool>(afterLines)};
  for (const DiffRun& r : runs)
    for (size_t i = 0; i < r.nCount; ++i) {
      // A run reaching past the given counts is cut off there.
      if (r.op == DiffRun::Op::Remove && r.nOld + i < beforeLines) c.before[r.nOld + i] = true;
      if (r.op == DiffRun::Op::Add && r.nNew + i < afterLines) c.after[r.nNew + i] = true;
    }
  return c;
}

}  // namespace history
