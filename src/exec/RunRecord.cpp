/*
 * Builds a history entry by starting from the record in the request, then overwriting it with the
 * request's settings and the outcome's results. The outcome is taken by value so that its captured
 * output can be moved into the entry.
 */
#include "exec/RunRecord.h"

#include <sys/wait.h>

#include <chrono>

namespace exec {
namespace {

void TakeEnd(const RunOutcome& outcome, history::Entry& e) {
  using End = RunOutcome::End;
  switch (outcome.end) {
    case End::NotStarted: e.end = history::End::NotStarted; break;
    case End::Exited:
      if (WIFSIGNALED(outcome.nStatus)) {
        e.end = history::End::Signalled;
        e.nStatus = WTERMSIG(outcome.nStatus);
      } else {
        e.end = history::End::Exited;
        e.nStatus = WEXITSTATUS(outcome.nStatus);
      }
      break;
    case End::Restart: e.end = history::End::Restart; break;
    case End::Timeout: e.end = history::End::Timeout; break;
    // The history keeps no separate end for a failed wait or a quit; both are stored as a break.
    case End::Break:
    case End::WaitFailed:
    case End::Quit: e.end = history::End::Break; break;
  }
}

}  // namespace

history::Entry RunEntry(const CommandRequest& request, RunOutcome outcome, history::Kind kind) {
  history::Entry e = request.record;
  e.kind = kind;
  // The start is reckoned back from the wall clock, as the watch's steady clock gives no date.
  e.nWhenMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count() -
              outcome.nMillis;
  e.strCommandLine = request.strCommandLine;
  e.strDirectory = request.strDirectory.Bytes();
  e.environment = request.environment;
  e.nCharSet = static_cast<int>(request.nScriptCharSet);
  e.dwWaitTime = request.dwWaitTime;
  TakeEnd(outcome, e);
  e.nMillis = outcome.nMillis;
  // Counts all bytes read, so it can exceed the bounded body.
  e.nSize = outcome.output.nTotal;
  e.body = std::move(outcome.output.whole);
  for (const OutputSpan& s : outcome.output.wholeErrors) e.errors.push_back({s.nFrom, s.nTo});
  return e;
}

}  // namespace exec
