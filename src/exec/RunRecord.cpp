#include "exec/RunRecord.h"

#include <sys/wait.h>

#include <algorithm>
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
    case End::Break:
    case End::WaitFailed:
    case End::Quit: e.end = history::End::Break; break;
  }
}

}  // namespace

history::Entry RunEntry(const CommandRequest& request, RunOutcome outcome, history::Kind kind) {
  history::Entry e = request.record;
  e.kind = kind;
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
  e.nSize = outcome.output.nTotal;
  e.body = std::move(outcome.output.whole);
  for (const OutputSpan& s : outcome.output.wholeErrors) e.errors.push_back({s.nFrom, s.nTo});
  return e;
}

void KeepWhole(RunOutput& output, const char* bytes, size_t length, bool error) {
  const size_t from = output.whole.size();
  const size_t take = std::min<size_t>(length, history::kBodyLimit - from);
  if (take == 0) return;
  output.whole.append(bytes, take);
  if (!error) return;
  if (!output.wholeErrors.empty() && output.wholeErrors.back().nTo == from)
    output.wholeErrors.back().nTo = from + take;
  else
    output.wholeErrors.push_back({from, from + take});
}

}  // namespace exec
