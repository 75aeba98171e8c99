// The head of a run's two output streams, kept as the Run pane shows them: in the order they
// came, a line of standard error at a time. A standard-error line waits for its line end (an
// unbuffered stream may bring it a character at a time), but goes in unfinished as soon as
// standard output comes, so that nothing is shown after what was written later, and at the
// end of the run. Shared by a run and a debug run, so that both show the same.
#pragma once

#include <cstddef>
#include <string>

#include "exec/RunOutcome.h"

namespace exec {

class COutputKeeper {
 public:
  // The Run pane shows at most 32767 characters of at most two bytes each; the rest is
  // counted and dropped.
  static constexpr size_t kKeep = 64 * 1024 + 4096;

  // `output` outlives the keeper.
  explicit COutputKeeper(RunOutput& output) : m_output(output) {}

  // Bytes read from standard output or (`error`) standard error.
  void Take(const char* bytes, size_t length, bool error);
  // The standard-error line still open goes in as it is (the run's end).
  void EndErrorLine() { FlushError(m_strErrorLine.size()); }

 private:
  void KeepOutput(const char* bytes, size_t length);
  void KeepError(const char* bytes, size_t length);
  // Moves the first `length` bytes of the open standard-error line into the output.
  void FlushError(size_t length);

  RunOutput& m_output;
  std::string m_strErrorLine;  // standard error since its last line end, not yet shown
};

}  // namespace exec
