// What a run ends with in the Run pane: its outcome turned into the pane's last texts (the
// output in place of the waiting line, the lines of a run that was ended, the line that says
// what did not fit) and the strip's report, carried out on the window thread in one hand-off.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "codec/CharSet.h"
#include "editor/IPaneText.h"
#include "editor/StripReport.h"
#include "exec/RunOutcome.h"

namespace exec {

class CRunPresenter {
 public:
  using Closing = std::function<void(editor::IPaneText&)>;
  // Output is shown in blocks of this size.
  static constexpr size_t kBlockSize = 4096;

  // `breakFlag` (the command thread's, which outlives every closing) stops the output of a
  // run that ended by itself while the pane takes it in.
  explicit CRunPresenter(const std::atomic<bool>& breakFlag) : m_bBreak(breakFlag) {}

  // `checkOutput`: the strip also says why the output of a run that ended by itself is no
  // valid CGI response (not for a syntax check, whose output is no answer).
  Closing Present(const RunOutcome& outcome, codec::CharSet charSet,
                  bool checkOutput = false) const;

 private:
  // The output in the Run pane in place of the waiting line, then `closing` (the lines of a
  // run that was ended), saying so when not all of the output fits; then the strip's `report`.
  Closing ShowOutput(const RunOutput& output, codec::CharSet charSet,
                     const std::vector<std::string>& closing,
                     const editor::StripReport& report) const;

  const std::atomic<bool>& m_bBreak;
};

}  // namespace exec
