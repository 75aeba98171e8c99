/*
 * Runs one child process from its pipes to its exit status. Start makes the pipes and spawns,
 * Watch loops over a single wait until something ends the run, and Finish drains what is left,
 * reaps the process and gives the result away, so they are called once each, in that order. Bytes
 * from both output pipes pass through ReadOnce, which feeds the history capture, the keeper and
 * the time marks, and the results gather in m_outcome. A failed Start leaves the end at NotStarted
 * with its failure set.
 */
#include "exec/ProcessWatch.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>

#include "exec/ThreadCommand.h"
#include "platform/WaitList.h"

namespace exec {
namespace {

using Clock = CProcessWatch::Clock;

constexpr uint32_t kNoLimit = 0xFFFFFFFF;
constexpr size_t kWriteChunk = 64 * 1024;
constexpr int kAbsent = -10;  // a source left out of a wait: no index equals it

int64_t MillisSince(Clock::time_point from) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - from).count();
}

int64_t MicrosSince(Clock::time_point from) {
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - from).count();
}

// Where the blank line that ends a CGI header block ends in `out`, looked for from `from`;
// npos when it has not come.
size_t HeadersEnd(const std::string& out, size_t from) {
  // Both "\n\n" and "\n\r\n" count. In "A: b\r\n\r\nX" the first line feed is at 5, a carriage
  // return and line feed follow, and the result is 8, the index of X.
  for (size_t at = out.find('\n', from); at != std::string::npos; at = out.find('\n', at + 1)) {
    if (at + 1 < out.size() && out[at + 1] == '\n') return at + 2;
    if (at + 2 < out.size() && out[at + 1] == '\r' && out[at + 2] == '\n') return at + 3;
  }
  return std::string::npos;
}

}  // namespace

CProcessWatch::CProcessWatch(const CommandRequest& request, Events events, CLiveOutput& live,
                             std::function<void()> streamFailed)
    : m_request(request),
      m_events(events),
      m_live(live),
      m_fnStreamFailed(std::move(streamFailed)) {
  m_err.bError = true;
  m_bCapture = request.recorder && request.recorder->IsKeeping();
}

bool CProcessWatch::Start() {
  using Failure = RunOutcome::Failure;
  m_asked = Clock::now();
  if (!platform::CreatePipe(m_inRead, m_inWrite) || !platform::SetNonBlocking(m_inWrite.Get()))
    m_outcome.failure = Failure::InputPipe;
  else if (!platform::CreatePipe(m_out.fd, m_outWrite) ||
           !platform::SetNonBlocking(m_out.fd.Get()) ||
           !platform::CreatePipe(m_err.fd, m_errWrite) || !platform::SetNonBlocking(m_err.fd.Get()))
    m_outcome.failure = Failure::OutputPipe;
  else if (!m_process.Spawn(m_request.strCommandLine, m_request.environment,
                            m_request.strDirectory.Bytes(), m_inRead.Get(), m_outWrite.Get(),
                            m_errWrite.Get()))
    m_outcome.failure = Failure::Process;
  m_started = Clock::now();
  m_outcome.times.nStart = MicrosSince(m_asked);
  m_outcome.times.bMeasured = true;
  if (m_outcome.failure != Failure::None) return false;
  // The child has its own copies of these ends. If ours stayed open, the output pipes would never
  // reach end of file.
  m_inRead.Close();
  m_outWrite.Close();
  m_errWrite.Close();
  return true;
}

int64_t CProcessWatch::LimitLeft() const {
  if (m_request.dwWaitTime == kNoLimit) return -1;
  // Clamped at 0 because a negative result means no limit: 5200 ms into a limit of 5000 gives 0,
  // not -200.
  return std::max<int64_t>(0,
                           static_cast<int64_t>(m_request.dwWaitTime) - MillisSince(m_limitFrom));
}

RunOutcome::End CProcessWatch::Watch(bool liveOutput) {
  using End = RunOutcome::End;
  RunOutput& output = m_outcome.output;
  m_live.Begin(liveOutput, m_request.nScriptCharSet, m_started);
  // With nothing to send, the process must see the end of its input at once, or one that reads
  // would wait for it.
  if (m_request.strStream.empty()) m_inWrite.Close();
  m_limitFrom = Clock::now();
  End end;
  for (;;) {
    platform::CWaitList list;
    const int quit = list.AddEvent(m_events.quit);
    const int start = list.AddEvent(m_events.start);
    const int brk = list.AddEvent(m_events.brk);
    const int exited = list.AddProcess(m_process.PidFd());
    const int in = m_inWrite.IsOpen() ? list.AddWritable(m_inWrite.Get()) : kAbsent;
    // A pipe at end of file stays readable, so an ended source left in the list would wake every
    // wait with nothing to read.
    const int err = m_err.bEnd ? kAbsent : list.AddReadable(m_err.fd.Get());
    const int out = m_out.bEnd ? kAbsent : list.AddReadable(m_out.fd.Get());
    const int64_t left = LimitLeft();
    // Kept output that waits for the pane wakes the worker when its time has come.
    const int64_t due = m_live.DueIn(output);
    const bool liveWaiting = due >= 0;
    // The earlier of the two deadlines: with 5000 ms left and the pane due in 40 the wait is 40;
    // without a limit it is also 40.
    const int64_t wait = !liveWaiting ? left : left < 0 ? due : std::min(left, due);
    const int r = list.Wait(wait);
    if (r == quit) {
      end = End::Quit;
      break;
    }
    if (r == start) {
      end = End::Restart;
      break;
    }
    if (r == brk) {
      end = End::Break;
      break;
    }
    if (r == exited) {
      end = End::Exited;
      break;
    }
    if (r == platform::kWaitFailed) {
      end = End::WaitFailed;
      break;
    }
    // Ready output must not hold off the time limit; input the pipe takes at once is still
    // written, as a blocking write would have done.
    const bool limitPassed =
        left == 0 ||
        (left > 0 && MillisSince(m_limitFrom) >= static_cast<int64_t>(m_request.dwWaitTime));
    // A wait that ran out only for the pane is no timeout: with 30 ms left and the pane due in 10,
    // the loop goes on to Offer. When the limit had passed before the wait, even ready output ends
    // the run, and only a writable input gets its turn.
    if ((r == platform::kWaitTimeout && (limitPassed || !liveWaiting)) || (left == 0 && r != in)) {
      end = End::Timeout;
      break;
    }
    if (r == err)
      ReadOnce(m_err, SIZE_MAX);  // one read, then the events again
    else if (r == out)
      ReadOnce(m_out, SIZE_MAX);
    else if (r == in)
      WriteStream();
    m_live.Offer(output);
  }
  // Closed before Finish, so what Finish still reads goes into the outcome but is not offered
  // live.
  m_live.End();
  m_outcome.end = end;
  m_outcome.nMillis = MillisSince(m_started);
  m_outcome.times.nExit = MicrosSince(m_asked);
  return end;
}

void CProcessWatch::WriteStream() {
  const std::string& stream = m_request.strStream;
  // A write may take less than the chunk, so m_nWritten moves by what was taken and the next round
  // resumes there. A stream of 100000 bytes is offered as 65536, then 34464 if the first went
  // whole.
  const size_t chunk = std::min(kWriteChunk, stream.size() - m_nWritten);
  const ssize_t n =
      platform::WriteWithoutSigpipe(m_inWrite.Get(), stream.data() + m_nWritten, chunk);
  if (n > 0) m_nWritten += static_cast<size_t>(n);
  // A full pipe or an interrupted call is no failure: the input stays open and the next round
  // waits for it again. A real failure gives up the rest of the stream but not the run.
  const bool failed = n < 0 && errno != EAGAIN && errno != EINTR;
  if (failed && m_fnStreamFailed) m_fnStreamFailed();
  if (failed || m_nWritten == stream.size()) {
    m_inWrite.Close();  // the process sees the end of its input
    m_limitFrom = Clock::now();
  }
}

RunOutcome CProcessWatch::Finish() {
  using End = RunOutcome::End;
  switch (m_outcome.end) {
    case End::NotStarted: break;
    case End::Exited:
      m_inWrite.Close();
      // The exit can be seen while the last output still sits in the pipes, so they are drained
      // before they are closed.
      ReadAllPending();
      m_outcome.nStatus = m_process.Reap();
      m_out.fd.Close();
      m_err.fd.Close();
      break;
    case End::Quit:
      // Ended as a break ends it; its output is of no use to a window that may be going.
      if (m_process.Terminate()) m_process.Reap();
      break;
    case End::Restart:
    case End::Break:
    case End::Timeout:
    case End::WaitFailed:
      // CRunPresenter chooses between its terminated and its terminate-failed line by this flag.
      m_outcome.bTerminated = m_process.Terminate();
      if (m_outcome.bTerminated) m_process.Reap();
      // What it printed before it was ended is what a user debugging a hang needs.
      ReadAllPending();
      break;
  }
  // Output read after the end was written before it: its marks do not come after the exit.
  editor::RunTimes& times = m_outcome.times;
  if (times.nExit > 0) {
    // With the exit at 8500 and output read at 9000 the mark becomes 8500; a negative mark, one
    // never set, stays.
    if (times.nFirstOutput > times.nExit) times.nFirstOutput = times.nExit;
    if (times.nHeadersEnd > times.nExit) times.nHeadersEnd = times.nExit;
  }
  // A member is not moved implicitly on return; after this m_outcome is spent.
  return std::move(m_outcome);
}

size_t CProcessWatch::ReadOnce(Source& source, size_t limit) {
  char scratch[64 * 1024];
  for (;;) {
    const ssize_t n = read(source.fd.Get(), scratch, std::min(limit, sizeof scratch));
    if (n > 0) {
      if (m_bCapture) Capture(scratch, static_cast<size_t>(n), source.bError);
      // The keeper comes before MarkOutput, which searches the kept standard output and would
      // otherwise miss the bytes just read.
      m_keeper.Take(scratch, static_cast<size_t>(n), source.bError);
      if (!source.bError) MarkOutput();
      return static_cast<size_t>(n);
    }
    if (n == 0) {
      source.bEnd = true;
    } else if (errno == EINTR) {
      continue;
    } else if (errno != EAGAIN) {
      m_outcome.output.bReadFailed = true;
    }
    return 0;
  }
}

void CProcessWatch::ReadPending(Source& source) {
  int pending = 0;
  if (!source.bEnd && ioctl(source.fd.Get(), FIONREAD, &pending) != 0)
    m_outcome.output.bReadFailed = true;
  // The count taken above is a fixed budget, so a writer that is still busy cannot prolong the
  // loop. A read that brings nothing ends it early.
  for (size_t left = pending > 0 ? static_cast<size_t>(pending) : 0; left > 0 && !source.bEnd;) {
    const size_t took = ReadOnce(source, left);
    if (took == 0) break;
    left -= took;
  }
}

void CProcessWatch::ReadAllPending() {
  ReadPending(m_err);
  ReadPending(m_out);
  m_keeper.EndErrorLine();
}

void CProcessWatch::Capture(const char* bytes, size_t length, bool error) {
  RunOutput& output = m_outcome.output;
  const size_t from = output.whole.size();
  // Cannot wrap around, since `whole` never grows past the limit; once it is full, `take` is 0.
  const size_t take = std::min<size_t>(length, history::kBodyLimit - from);
  if (take == 0) return;
  output.whole.append(bytes, take);
  if (!error) return;
  // Adjoining error pieces share a span: 20 bytes at 100 give {100, 120}, and 5 more make it {100,
  // 125}. After 10 bytes of standard output the next error starts a new span at 135.
  if (!output.wholeErrors.empty() && output.wholeErrors.back().nTo == from)
    output.wholeErrors.back().nTo = from + take;
  else
    output.wholeErrors.push_back({from, from + take});
}

void CProcessWatch::MarkOutput() {
  editor::RunTimes& times = m_outcome.times;
  const std::string& out = m_outcome.output.strStdout;
  if (times.nFirstOutput < 0) times.nFirstOutput = MicrosSince(m_asked);
  if (times.nHeadersEnd >= 0 || m_nHeaderScan >= out.size()) return;
  // The search resumes two bytes back. If 40 bytes end in "\n\r", it restarts at 38 and finds the
  // blank line once the next read begins with "\n".
  if (HeadersEnd(out, m_nHeaderScan) != std::string::npos)
    times.nHeadersEnd = MicrosSince(m_asked);
  else  // a line end just before the next bytes may begin the blank line
    m_nHeaderScan = out.size() > 2 ? out.size() - 2 : 0;
}

}  // namespace exec
