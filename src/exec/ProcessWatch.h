// Watching one run's process: makes its pipes and starts it, then in one wait over quit,
// start, break, the process's end, its input, its output and its standard error writes the
// stream as the pipe takes it, keeps the head of both streams (offering it to the pane as it
// comes) and keeps the time limit, so that neither a process that does not read nor one that
// writes much on either stream stalls the wait. What it comes to is a RunOutcome; nothing here
// decides what the pane says.
//
// The two streams are kept as COutputKeeper keeps them. What both pipes hold at one
// moment is taken standard error first: a script's standard output is buffered until it ends
// or fills its buffer, its standard error is not, so the error was written first.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>

#include "exec/LiveOutput.h"
#include "exec/OutputKeeper.h"
#include "exec/RunOutcome.h"
#include "platform/Event.h"
#include "platform/Process.h"
#include "platform/UniqueFd.h"

namespace exec {

struct CommandRequest;

class CProcessWatch {
 public:
  using Clock = std::chrono::steady_clock;
  // Output kept from one run; the rest is read and dropped so that the process never stalls
  // on a full pipe.
  static constexpr size_t kOutputKeep = COutputKeeper::kKeep;

  // The command thread's events, in their order of precedence.
  struct Events {
    platform::CEvent& quit;
    platform::CEvent& start;
    platform::CEvent& brk;
  };

  // `request`, `live` and `streamFailed` (told, on the worker thread, when writing the stream
  // failed) outlive the watch.
  CProcessWatch(const CommandRequest& request, Events events, CLiveOutput& live,
                std::function<void()> streamFailed);

  // Makes the pipes and starts the process; false when one of them could not be made.
  bool Start();
  // Watches the started process until an event, its end or the time limit; with `liveOutput`
  // what it writes is offered to the pane as it comes.
  RunOutcome::End Watch(bool liveOutput);
  // After Watch: ends a process that did not end by itself, takes what is left in the output
  // pipe, and collects the process.
  RunOutcome Finish();

 private:
  // The read end of one of the two output pipes.
  struct Source {
    platform::CUniqueFd fd;
    bool bError = false;  // standard error
    bool bEnd = false;    // end of file seen
  };

  // One read of at most `limit` bytes; what goes beyond the kept head is dropped. Returns the
  // bytes taken from the pipe, 0 when nothing more comes now (no data, end, failure).
  size_t ReadOnce(Source& source, size_t limit);
  // Only what is in the pipe now: a process it started may still hold the write end.
  void ReadPending(Source& source);
  // Both pipes' pending bytes, then the standard-error line still open.
  void ReadAllPending();
  // All of it for the history, up to its bound, in the order it came.
  void Capture(const char* bytes, size_t length, bool error);
  // After standard output came: the times of its first byte and of the CGI headers' end.
  void MarkOutput();
  // Writes the next piece of the stream the pipe takes; closes the input at its end.
  void WriteStream();
  // Milliseconds left of the time limit, -1 without one.
  int64_t LimitLeft() const;

  const CommandRequest& m_request;
  Events m_events;
  CLiveOutput& m_live;
  std::function<void()> m_fnStreamFailed;
  platform::CUniqueFd m_inRead, m_inWrite, m_outWrite, m_errWrite;
  Source m_out, m_err;
  platform::CProcess m_process;
  Clock::time_point m_asked;  // when the process was asked for
  Clock::time_point m_started;
  size_t m_nHeaderScan = 0;  // the standard output up to here holds no end of the CGI headers
  // The limit counts from the end of the input; while the stream is still being written it
  // counts from the start, so that it also ends a process that never reads.
  Clock::time_point m_limitFrom;
  size_t m_nWritten = 0;
  bool m_bCapture = false;
  RunOutcome m_outcome;
  COutputKeeper m_keeper{m_outcome.output};
};

}  // namespace exec
