// What watching one run's process came to: how it ended, how long it took and what it wrote.
// Made by CProcessWatch, turned into the Run pane's texts and strip by CRunPresenter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "editor/StripReport.h"

namespace exec {

// Bytes [nFrom, nTo) of a run's output.
struct OutputSpan {
  size_t nFrom = 0;
  size_t nTo = 0;
  bool operator==(const OutputSpan&) const = default;
};

// What the process wrote on its standard output and error: the head of both together as the
// pane shows them, and how much there was.
struct RunOutput {
  std::string bytes;               // at most CProcessWatch::kOutputKeep bytes, both streams
  std::vector<OutputSpan> errors;  // the parts of `bytes` that are standard error, in order
  std::string strStdout;           // the head of the standard output alone
  uint64_t nTotal = 0;             // bytes read from both pipes, kept or dropped
  bool bReadFailed = false;        // a read failed otherwise than at the end
  // For the history, beside the pane's head: all of both streams in the order they came, up
  // to history::kBodyLimit, when the run is remembered.
  std::string whole;
  std::vector<OutputSpan> wholeErrors;
};

struct RunOutcome {
  enum class End {
    NotStarted,  // a pipe or the process could not be made: `failure`
    Exited,      // the process ended by itself: `nStatus`
    Restart,     // a new run was asked for,
    Break,       // a break,
    Timeout,     // the time limit passed,
    WaitFailed,  // or the wait itself failed: the process was ended (`bTerminated`)
    Quit,        // the worker is to end: the process was ended, nothing more is shown
  };
  enum class Failure { None, InputPipe, OutputPipe, Process };

  End end = End::NotStarted;
  Failure failure = Failure::None;
  int nStatus = -1;          // the wait status of a process that exited
  bool bTerminated = false;  // the process was signalled when the program ended it
  int64_t nMillis = 0;       // from the start of the process to the end of the wait
  editor::RunTimes times;    // microseconds from asking for the process to its marks
  RunOutput output;
};

}  // namespace exec
