#include "exec/ThreadCommand.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "exec/CharCode.h"
#include "platform/Process.h"
#include "platform/UniqueFd.h"
#include "platform/WaitList.h"
#include "res/Ids.h"
#include "res/Texts.h"

namespace exec {
namespace {

using Clock = std::chrono::steady_clock;
using res::Text;
using res::TextId;

constexpr uint32_t kNoLimit = 0xFFFFFFFF;
constexpr size_t kWriteChunk = 64 * 1024;

}  // namespace

// What the process wrote, up to kOutputKeep bytes.
struct CThreadCommand::Output {
  std::string bytes;
  bool bEnd = false;         // end of file seen
  bool bReadFailed = false;  // a read failed otherwise

  // One read of at most `limit` bytes; what goes beyond the kept head is dropped. Returns the
  // bytes taken from the pipe, 0 when nothing more comes now (no data, end, failure).
  size_t ReadOnce(int fd, size_t limit) {
    char scratch[64 * 1024];
    for (;;) {
      const ssize_t n = read(fd, scratch, std::min(limit, sizeof scratch));
      if (n > 0) {
        const size_t keep = std::min(static_cast<size_t>(n), kOutputKeep - bytes.size());
        bytes.append(scratch, keep);
        return static_cast<size_t>(n);
      }
      if (n == 0) {
        bEnd = true;
      } else if (errno == EINTR) {
        continue;
      } else if (errno != EAGAIN) {
        bReadFailed = true;
      }
      return 0;
    }
  }
};

CThreadCommand::CThreadCommand()
    : m_pEventQuit(std::make_unique<platform::CEvent>(true)),
      m_pEventStart(std::make_unique<platform::CEvent>(true)),
      m_pEventBreak(std::make_unique<platform::CEvent>(true)) {}

CThreadCommand::~CThreadCommand() {
  if (m_thread.joinable()) {
    Quit();
    m_thread.join();
  }
}

void CThreadCommand::SetOutput(editor::CPaneWriter runPane) { m_runPane = std::move(runPane); }

bool CThreadCommand::CreateThread() {
  if (m_thread.joinable()) return false;
  if (!m_pEventQuit->IsValid() || !m_pEventStart->IsValid() || !m_pEventBreak->IsValid())
    return false;
  try {
    m_thread = std::thread([this] { RunLoop(); });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void CThreadCommand::SetRequest(CommandRequest request) {
  std::lock_guard<std::mutex> lock(m_mutexRequest);
  m_request = std::move(request);
}

bool CThreadCommand::Start() {
  m_bBreak = false;
  m_pEventStart->Set();
  return true;
}

bool CThreadCommand::Break() {
  m_bBreak = true;
  m_pEventBreak->Set();
  return true;
}

bool CThreadCommand::Quit() {
  m_bBreak = true;
  m_pEventQuit->Set();
  return true;
}

void CThreadCommand::Join() {
  if (m_thread.joinable()) m_thread.join();
}

void CThreadCommand::RunLoop() {
  for (;;) {
    m_state = State::Idle;
    if (platform::WaitForAny({m_pEventQuit.get(), m_pEventStart.get()}, -1, -1) != 1) break;
    // A break asked while idle is forgotten.
    m_pEventStart->Reset();
    m_pEventBreak->Reset();
    CommandRequest request;
    {
      std::lock_guard<std::mutex> lock(m_mutexRequest);
      request = m_request;
    }
    m_state = State::Running;
    if (!Run(request)) break;
    m_state = State::Pausing;
    ++m_nCompletedRuns;
    // The pause waits for quit only; a start asked meanwhile stays set for the idle wait.
    if (platform::WaitForAny({m_pEventQuit.get()}, -1, request.dwPause) != platform::kWaitTimeout)
      break;
  }
  m_state = State::Ended;
}

bool CThreadCommand::Run(const CommandRequest& request) {
  // The process is started before the waiting line is shown, so that it does not wait for the
  // window thread; the pane shows the same lines in the same order.
  platform::CUniqueFd inRead, inWrite, outRead, outWrite;
  TextId failure = TextId::Count;
  platform::CProcess process;
  if (!platform::CreatePipe(inRead, inWrite) || !platform::SetNonBlocking(inWrite.Get()))
    failure = TextId::ErrInputPipe;
  else if (!platform::CreatePipe(outRead, outWrite) || !platform::SetNonBlocking(outRead.Get()))
    failure = TextId::ErrOutputPipe;
  else if (!process.Spawn(request.strCommandLine, request.environment, request.strDirectory,
                          inRead.Get(), outWrite.Get()))
    failure = TextId::ErrProcess;
  m_runPane.SetText(Text(TextId::MsgRunWait));
  if (failure != TextId::Count) {
    m_runPane.AppendText(Text(failure));
    return true;
  }
  inRead.Close();
  outWrite.Close();

  // While the process runs: write the stream as the pipe takes it and keep the head of the
  // output, so that neither a process that does not read nor one that writes much stalls
  // the wait; only an event, the process's end or the time limit ends it.
  Output output;
  const std::string& stream = request.strStream;
  size_t written = 0;
  if (stream.empty()) inWrite.Close();
  // The limit counts from the end of the input; while the stream is still being written it
  // counts from the start, so that it also ends a process that never reads.
  auto limitFrom = Clock::now();
  enum class Outcome { Ended, Restart, Break, Timeout, Failed } outcome;
  for (;;) {
    platform::CWaitList list;
    const int quit = list.AddEvent(*m_pEventQuit);
    const int start = list.AddEvent(*m_pEventStart);
    const int brk = list.AddEvent(*m_pEventBreak);
    const int end = list.AddProcess(process.PidFd());
    const int in = inWrite.IsOpen() ? list.AddWritable(inWrite.Get()) : -10;
    const int out = output.bEnd ? -10 : list.AddReadable(outRead.Get());
    int64_t left = -1;
    if (request.dwWaitTime != kNoLimit) {
      const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - limitFrom);
      left = std::max<int64_t>(0, static_cast<int64_t>(request.dwWaitTime) - spent.count());
    }
    const int r = list.Wait(left);
    if (r == quit) {
      // Ended as a break ends it, without a word: the window may be going and is not waited for.
      if (process.Terminate()) process.Reap();
      return false;
    }
    if (r == start) { outcome = Outcome::Restart; break; }
    if (r == brk) { outcome = Outcome::Break; break; }
    if (r == end) { outcome = Outcome::Ended; break; }
    if (r == platform::kWaitFailed) { outcome = Outcome::Failed; break; }
    // Ready output must not hold off the time limit; input the pipe takes at once is still
    // written, as a blocking write would have done.
    if (r == platform::kWaitTimeout || (left == 0 && r != in)) {
      outcome = Outcome::Timeout;
      break;
    }
    if (r == out) {
      output.ReadOnce(outRead.Get(), SIZE_MAX);  // one read, then the events again
    } else if (r == in) {
      const size_t chunk = std::min(kWriteChunk, stream.size() - written);
      const ssize_t n = platform::WriteWithoutSigpipe(inWrite.Get(), stream.data() + written, chunk);
      if (n > 0) written += static_cast<size_t>(n);
      const bool failed = n < 0 && errno != EAGAIN && errno != EINTR;
      if (failed) m_runPane.AppendText(Text(TextId::ErrStream));
      if (failed || written == stream.size()) {
        inWrite.Close();  // the process sees the end of its input
        limitFrom = Clock::now();
      }
    }
  }

  if (outcome != Outcome::Ended) {
    if (outcome == Outcome::Restart) m_runPane.AppendText(Text(TextId::MsgRestart));
    if (outcome == Outcome::Break) m_runPane.AppendText(Text(TextId::MsgBreak));
    if (outcome == Outcome::Timeout) m_runPane.AppendText(Text(TextId::MsgTimeout));
    if (process.Terminate()) {
      m_runPane.AppendText(Text(TextId::ErrTerminated));
      process.Reap();
    } else {
      m_runPane.AppendText(Text(TextId::ErrTerminateFailed));
    }
    return true;
  }

  m_state = State::Reading;
  inWrite.Close();
  // Only what is in the pipe now: a process it started may still hold the write end.
  int pending = 0;
  if (!output.bEnd && ioctl(outRead.Get(), FIONREAD, &pending) != 0) output.bReadFailed = true;
  for (size_t left = pending > 0 ? static_cast<size_t>(pending) : 0; left > 0 && !output.bEnd;) {
    const size_t took = output.ReadOnce(outRead.Get(), left);
    if (took == 0) break;
    left -= took;
  }
  process.Reap();
  outRead.Close();
  ShowOutput(output, request.nScriptCharSet);
  return true;
}

void CThreadCommand::ShowOutput(const Output& output, int charSet) {
  m_runPane.SetTextBytes("", 0);  // the waiting line goes
  char buffer[kBlockSize];
  size_t held = 0;
  size_t pos = 0;
  for (;;) {
    if (m_bBreak) {
      m_runPane.AppendText("\r\n");
      m_runPane.AppendText(Text(TextId::MsgReadBreak));
      return;
    }
    const size_t take = std::min(kBlockSize - held, output.bytes.size() - pos);
    if (take == 0) break;
    std::memcpy(buffer + held, output.bytes.data() + pos, take);
    pos += take;
    const size_t n = held + take;
    held = 0;
    size_t show = n;
    // A lead byte at the very end waits for its second byte in the next block.
    if (charSet == ids::CHARSET_EUC && EucToSjisBuffer(buffer, static_cast<int>(n)) != 0) show = n - 1;
    if (show > 0) m_runPane.AppendBytes(buffer, show);
    if (show < n) {
      buffer[0] = buffer[n - 1];
      held = 1;
    }
    if (n < kBlockSize) break;
  }
  if (output.bReadFailed) {
    m_runPane.AppendText("\r\n");
    m_runPane.AppendText(Text(TextId::ErrReadFailed));
  }
}

}  // namespace exec
