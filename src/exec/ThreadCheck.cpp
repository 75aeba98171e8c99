#include "exec/ThreadCheck.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "codec/EucConverter.h"
#include "codec/WidgetText.h"
#include "platform/Process.h"
#include "platform/UniqueFd.h"
#include "platform/WaitList.h"

namespace exec {
namespace {

constexpr size_t kWriteChunk = 64 * 1024;
constexpr int kCheckNice = 19;

// The text as the script's file would hold it: its code, its line ends. A UTF-8 script with
// LF line ends is the widget's text itself.
const std::string& ScriptBytes(const CheckRequest& r, std::string& converted) {
  if (r.nTextCode == codec::TextCode::Utf8 && !r.bCrLf) return *r.text;
  codec::FromWidget(*r.text, converted, r.nTextCode);
  if (!r.bCrLf) {
    // Only the CR of each CR LF is the conversion's.
    size_t o = 0;
    for (size_t i = 0; i < converted.size(); ++i)
      if (!(converted[i] == '\r' && i + 1 < converted.size() && converted[i + 1] == '\n'))
        converted[o++] = converted[i];
    converted.resize(o);
  }
  if (r.nCharSet == codec::CharSet::Euc) converted = codec::SjisToEuc(converted);
  return converted;
}

int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Reads what is there without waiting; false at the end of the stream or an error.
bool ReadSome(int fd, std::string& out) {
  char buf[16 * 1024];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      if (out.size() < CThreadCheck::kOutputMax)
        out.append(buf, std::min(static_cast<size_t>(n), CThreadCheck::kOutputMax - out.size()));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && errno == EAGAIN;
  }
}

}  // namespace

CThreadCheck::~CThreadCheck() {
  Quit();
  Join();
}

bool CThreadCheck::CreateThread() {
  if (m_thread.joinable() || !m_cancel.IsValid()) return false;
  m_thread = std::thread([this] { RunLoop(); });
  return true;
}

void CThreadCheck::Submit(CheckRequest request) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pending = std::make_unique<CheckRequest>(std::move(request));
    m_bBusy = true;
    m_cancel.Set();
  }
  m_cv.notify_one();
}

void CThreadCheck::Cancel() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_pending.reset();
  m_cancel.Set();
}

void CThreadCheck::Quit() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bQuit = true;
    m_pending.reset();
    m_cancel.Set();
  }
  m_cv.notify_one();
}

void CThreadCheck::Join() {
  if (m_thread.joinable()) m_thread.join();
}

void CThreadCheck::RunLoop() {
  // This thread's own work (the text's conversion) gives way to the window thread as perl does.
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kCheckNice);
  for (;;) {
    std::unique_ptr<CheckRequest> request;
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      if (!m_pending) m_bBusy = false;
      m_cv.wait(lock, [this] { return m_bQuit || m_pending; });
      if (m_bQuit) return;
      request = std::move(m_pending);
      // A cancel meant for an earlier check is spent; one that comes from now on is this one's.
      m_cancel.Reset();
    }
    CheckOutcome outcome;
    outcome.nGeneration = request->nGeneration;
    if (Check(*request, outcome) && m_deliver) m_deliver(std::move(outcome));
  }
}

bool CThreadCheck::Check(const CheckRequest& request, CheckOutcome& outcome) {
  std::string converted;
  const std::string& bytes = ScriptBytes(request, converted);
  if (m_cancel.IsSet()) return false;

  platform::CUniqueFd inRead, inWrite, errRead, errWrite;
  platform::CUniqueFd devNull(open("/dev/null", O_WRONLY | O_CLOEXEC));
  platform::CProcess process;
  platform::ProcessLimits limits;
  limits.nAddressSpace = request.nMemoryLimit;
  limits.bNoNetwork = true;
  // Typing goes first: perl takes what CPU time the window thread leaves.
  limits.nNice = kCheckNice;
  if (!platform::CreatePipe(inRead, inWrite) || !platform::CreatePipe(errRead, errWrite) ||
      !devNull.IsOpen() ||
      !process.Spawn(request.strCommandLine, request.strEnvironment, request.strDirectory,
                     inRead.Get(), devNull.Get(), errWrite.Get(), limits)) {
    outcome.end = CheckOutcome::End::NotStarted;
    return true;
  }
  outcome.bIsolated = process.IsIsolated();
  inRead.Reset();
  errWrite.Reset();
  devNull.Reset();
  platform::SetNonBlocking(inWrite.Get());
  platform::SetNonBlocking(errRead.Get());

  const int64_t deadline = NowMs() + request.nTimeLimitMs;
  size_t written = 0;
  if (bytes.empty()) inWrite.Reset();
  for (;;) {
    platform::CWaitList wait;
    const int cancel = wait.AddEvent(m_cancel);
    const int err = errRead.IsOpen() ? wait.AddReadable(errRead.Get()) : -10;
    const int in = inWrite.IsOpen() ? wait.AddWritable(inWrite.Get()) : -10;
    const int ended = wait.AddProcess(process.PidFd());
    const int64_t left = deadline - NowMs();
    const int r = left > 0 ? wait.Wait(left) : platform::kWaitTimeout;
    if (r == cancel || r == platform::kWaitFailed) {
      process.Terminate();
      process.Reap();
      return false;
    }
    if (r == platform::kWaitTimeout) {
      process.Terminate();
      process.Reap();
      outcome.end = CheckOutcome::End::TimedOut;
      return true;
    }
    if (r == err) {
      if (!ReadSome(errRead.Get(), outcome.strOutput)) errRead.Reset();
    } else if (r == in) {
      const size_t n = std::min(kWriteChunk, bytes.size() - written);
      const ssize_t w = platform::WriteWithoutSigpipe(inWrite.Get(), bytes.data() + written, n);
      if (w > 0) written += static_cast<size_t>(w);
      // perl that stops reading (it ended, or a BEGIN block keeps it) needs no more.
      if ((w < 0 && errno != EAGAIN && errno != EINTR) || written == bytes.size()) inWrite.Reset();
    } else if (r == ended) {
      if (errRead.IsOpen()) ReadSome(errRead.Get(), outcome.strOutput);
      process.Reap();
      break;
    }
  }
  if (outcome.strOutput.find("Out of memory") != std::string::npos)
    outcome.end = CheckOutcome::End::OutOfMemory;
  return true;
}

}  // namespace exec
