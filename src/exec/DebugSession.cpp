#include "exec/DebugSession.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>

#include "exec/PerlCommandLine.h"
#include "platform/WaitList.h"

namespace exec {
namespace {

using Status = DebugAnswer::Status;
using Failure = DebugAnswer::Failure;

// The variables that choose or steer the debugger: a run's own would take it away from us.
bool IsDebuggerVariable(std::string_view entry) {
  for (std::string_view name : {"PERLDB_OPTS=", "PERL5DB=", "PERL5DB_THREADED="})
    if (entry.substr(0, name.size()) == name) return true;
  return false;
}

// The run's block with PERLDB_OPTS naming our port: the plain line reader (no terminal, no
// ornaments), no stop after the script's end so that its end is the process's end, and no
// handler of the script's warnings, which would send them to the debugger's socket in place
// of its standard error.
std::string DebugEnvironment(const std::string& block, const std::string& address) {
  std::string out;
  for (size_t i = 0; i < block.size() && block[i] != '\0';) {
    size_t end = block.find('\0', i);
    if (end == std::string::npos) end = block.size();
    const std::string_view entry(block.data() + i, end - i);
    if (!IsDebuggerVariable(entry)) out.append(entry).push_back('\0');
    i = end + 1;
  }
  out += "PERLDB_OPTS=RemotePort=" + address + " ReadLine=0 inhibit_exit=0 warnLevel=0";
  out.push_back('\0');
  out.push_back('\0');
  return out;
}

bool SendLine(int fd, std::string_view line) {
  std::string bytes(line);
  std::replace(bytes.begin(), bytes.end(), '\n', ' ');
  std::replace(bytes.begin(), bytes.end(), '\r', ' ');
  bytes += '\n';
  for (size_t sent = 0; sent < bytes.size();) {
    const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// perl writes an answer and its prompt in small pieces: without an acknowledgement at once,
// each piece after the first waits for the delayed one (some 40 ms a piece on loopback).
void AckAtOnce(int fd) {
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
}

// The commands that let the script run; the rest only ask the debugger.
bool RunsScript(std::string_view line) {
  const size_t start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos) return false;
  const std::string_view word = line.substr(start, line.find_first_of(" \t", start) - start);
  return word == "n" || word == "s" || word == "r" || word == "c";
}

// Appends what can be read now; false at the end or on a failure.
bool ReadAvailable(int fd, std::string& into) {
  char buffer[16 * 1024];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      into.append(buffer, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && errno == EAGAIN;
  }
}

}  // namespace

// A forked child's debugger: it connects on its own, and is let run to its end so that it
// neither waits for an answer nor takes the run's prompt.
struct CDebugSession::Child {
  platform::CUniqueFd fd;
  std::string received;
  bool bCleared = false;  // its breakpoints are deleted
};

CDebugSession::CDebugSession(OutputSink sink, OutputDue due)
    : m_sink(std::move(sink)), m_due(std::move(due)) {}

CDebugSession::~CDebugSession() {
  std::lock_guard<std::mutex> lock(m_mutexProcess);
  if (m_process.Terminate()) m_process.Reap();
}

void CDebugSession::Stop() {
  m_bStopAsked = true;
  m_eventStop.Set();
  std::lock_guard<std::mutex> lock(m_mutexProcess);
  m_process.Terminate();
}

void CDebugSession::Interrupt() {
  std::lock_guard<std::mutex> lock(m_mutexProcess);
  // Only perl itself, not its group: the debugger's handler turns the signal into a stop.
  if (m_process.IsStarted() && !m_bStopAsked) kill(m_process.Pid(), SIGINT);
}

DebugAnswer CDebugSession::Fail(Failure failure) {
  DebugAnswer answer;
  answer.failure = failure;
  // A call out of turn changes nothing; a start that failed ends the session.
  if (failure == Failure::NotStarted) return answer;
  Finish(answer, Status::Failed);
  answer.failure = failure;
  return answer;
}

DebugAnswer CDebugSession::Start(const DebugRequest& request) {
  if (m_process.IsStarted() || m_bOver) return Fail(Failure::NotStarted);
  CPerlCommandLine line;
  if (!line.Parse(request.strCommandLine)) return Fail(Failure::NotPerl);
  if (!m_listener.Open()) return Fail(Failure::Listener);
  m_clock = CRunClock(request.dwWaitTime);
  m_strStream = request.strStream;
  m_strScript = line.ScriptPath();
  const Failure spawned = Spawn(request, line.DebugCommandLine(request.strFirstLine));
  if (spawned != Failure::None) return Fail(spawned);
  DebugAnswer answer = WaitForConnection();
  if (answer.IsStopped()) answer = WaitForPrompt(true);
  if (!answer.IsStopped()) return answer;
  // The debugger takes breakpoints only once it is up and the script is loaded.
  std::string said;
  bool anySet = false;
  for (const DebugBreakpoint& point : request.breakpoints) {
    DebugAnswer set = SetBreakpoint(point);
    if (!set.IsStopped()) return set;
    // Perl's function says nothing when the breakpoint is set, the reason when not.
    const bool set_ = set.strText.find_first_not_of(" \t\r\n") == std::string::npos;
    if (!set_) said += set.strText;
    anySet = anySet || set_;
  }
  if (anySet) {
    answer = Continue();
    answer.strText = said + answer.strText;
    return answer;
  }
  answer.strText = said + answer.strText;
  return answer;
}

Failure CDebugSession::Spawn(const DebugRequest& request, const std::string& commandLine) {
  // Standard error has a pipe of its own, as in a run, so that the pane can draw it apart.
  platform::CUniqueFd inRead, outWrite, errWrite;
  if (!platform::CreatePipe(inRead, m_input) || !platform::SetNonBlocking(m_input.Get()) ||
      !platform::CreatePipe(m_output, outWrite) || !platform::SetNonBlocking(m_output.Get()) ||
      !platform::CreatePipe(m_error, errWrite) || !platform::SetNonBlocking(m_error.Get()))
    return Failure::Pipe;
  const std::string environment = DebugEnvironment(request.environment, m_listener.Address());
  std::lock_guard<std::mutex> lock(m_mutexProcess);
  if (m_bStopAsked) return Failure::Spawn;
  if (!m_process.Spawn(commandLine, environment, request.strDirectory, inRead.Get(), outWrite.Get(),
                       errWrite.Get()))
    return Failure::Spawn;
  m_pid = m_process.Pid();
  if (m_strStream.empty()) m_input.Close();  // a GET run reads nothing
  return Failure::None;
}

DebugAnswer CDebugSession::WaitForConnection() {
  DebugAnswer answer;
  m_clock.Resume();
  while (!m_debugger.IsOpen())
    if (WaitOnce(answer) == Step::Over) return answer;
  answer.status = Status::Stopped;
  return answer;
}

DebugAnswer CDebugSession::WaitForPrompt(bool runs) {
  DebugAnswer answer;
  if (runs) m_clock.Resume();
  Step step;
  while ((step = WaitOnce(answer)) == Step::Again) {
  }
  if (step == Step::Over) return answer;
  m_clock.Pause();
  const size_t prompt = PromptStart(m_strReceived);
  answer.status = Status::Stopped;
  answer.strText = m_strReceived.substr(0, prompt);
  m_strReceived.clear();
  answer.bMoved = ParseLocation(answer.strText, answer.where);
  if (answer.bMoved) m_where = answer.where;
  answer.where = m_where;
  answer.bNeedsPadWalker = NeedsPadWalker(answer.strText);
  // What the script wrote before it stopped is in the pipe by now.
  ReadOutput();
  return answer;
}

bool CDebugSession::WaitIdle(platform::CEvent& wake) {
  if (m_bOver || !m_debugger.IsOpen()) return false;
  DebugAnswer answer;
  Step step;
  while ((step = WaitOnce(answer, &wake)) == Step::Again) {
  }
  return step == Step::Prompt;
}

CDebugSession::Step CDebugSession::WaitOnce(DebugAnswer& answer, platform::CEvent* wake) {
  constexpr int kNone = -10;
  platform::CWaitList list;
  const int stop = list.AddEvent(m_eventStop);
  const int woken = wake ? list.AddEvent(*wake) : kNone;
  // Before the debugger: a stranger's connection is refused even while answers keep coming.
  const int listener = m_listener.IsOpen() ? list.AddReadable(m_listener.Fd()) : kNone;
  const int debugger =
      m_debugger.IsOpen() && !m_bDebuggerGone ? list.AddReadable(m_debugger.Get()) : kNone;
  // Standard error first: what both pipes hold at once was written there first, as a run
  // takes it.
  const int error = m_error.IsOpen() ? list.AddReadable(m_error.Get()) : kNone;
  const int output = m_output.IsOpen() ? list.AddReadable(m_output.Get()) : kNone;
  const int input = m_input.IsOpen() ? list.AddWritable(m_input.Get()) : kNone;
  const int end = list.AddProcess(m_process.PidFd());
  std::vector<int> children;
  for (const Child& child : m_children) children.push_back(list.AddReadable(child.fd.Get()));
  // A stopped script's clock does not run: only the output's pace times the wait.
  const int64_t left = wake ? -1 : m_clock.LeftMs();
  const int64_t due = m_due ? m_due() : -1;
  const int r = list.Wait(due < 0 ? left : left < 0 ? due : std::min(left, due));
  if (r == stop || m_bStopAsked) {
    Finish(answer, Status::Aborted);
    return Step::Over;
  }
  if (r == woken) return Step::Prompt;
  if (r == platform::kWaitTimeout && !wake && m_clock.LeftMs() == 0) {
    Finish(answer, Status::TimedOut);
    return Step::Over;
  }
  if (r == end || r == platform::kWaitFailed) {
    Finish(answer, Status::Ended);
    return Step::Over;
  }
  if (r == platform::kWaitTimeout && m_sink) m_sink(nullptr, 0, false);
  if (r == debugger) return ReadDebugger() && !wake ? Step::Prompt : Step::Again;
  if (r == error) ReadStream(m_error, true);
  if (r == output) ReadStream(m_output, false);
  if (r == input) FeedInput();
  if (r == listener) AcceptConnection();
  for (size_t k = 0; k < children.size(); ++k)
    if (r == children[k]) ServeChild(k);
  return Step::Again;
}

bool CDebugSession::ReadDebugger() {
  AckAtOnce(m_debugger.Get());
  const bool open = ReadAvailable(m_debugger.Get(), m_strReceived);
  AckAtOnce(m_debugger.Get());
  if (!open) {
    // The debugger is gone (the script ended, or closed it): the process's end says the rest.
    m_bDebuggerGone = true;
    return false;
  }
  return PromptStart(m_strReceived) != std::string::npos;
}

void CDebugSession::ReadOutput() {
  ReadStream(m_error, true);
  ReadStream(m_output, false);
}

void CDebugSession::ReadStream(platform::CUniqueFd& fd, bool error) {
  if (!fd.IsOpen()) return;
  std::string bytes;
  const bool open = ReadAvailable(fd.Get(), bytes);
  if (!bytes.empty() && m_sink) m_sink(bytes.data(), bytes.size(), error);
  if (!open) fd.Close();
}

void CDebugSession::FeedInput() {
  const ssize_t n = platform::WriteWithoutSigpipe(m_input.Get(), m_strStream.data() + m_nWritten,
                                                  m_strStream.size() - m_nWritten);
  if (n > 0) m_nWritten += static_cast<size_t>(n);
  const bool failed = n < 0 && errno != EAGAIN && errno != EINTR;
  // The script sees the end of its input once all of the stream is written, as in a run.
  if (failed || m_nWritten == m_strStream.size()) m_input.Close();
}

void CDebugSession::AcceptConnection() {
  platform::CUniqueFd fd;
  // The first connection must come from perl itself; later ones from a child it forked.
  const bool first = !m_debugger.IsOpen();
  if (m_listener.Accept(m_process.Pid(), !first, fd) != CDebugListener::Accepted::Taken) return;
  platform::SetNonBlocking(fd.Get());
  const int on = 1;
  setsockopt(fd.Get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  if (first) {
    m_debugger = std::move(fd);
    return;
  }
  m_children.push_back(Child{std::move(fd), {}, false});
}

void CDebugSession::ServeChild(size_t index) {
  Child& child = m_children[index];
  AckAtOnce(child.fd.Get());
  if (!ReadAvailable(child.fd.Get(), child.received)) {
    m_children.erase(m_children.begin() + static_cast<std::ptrdiff_t>(index));
    return;
  }
  if (PromptStart(child.received) == std::string::npos) return;
  child.received.clear();
  // Its breakpoints (inherited from the parent) go first, then it runs on.
  SendLine(child.fd.Get(), child.bCleared ? "c" : "B *");
  child.bCleared = true;
}

void CDebugSession::Finish(DebugAnswer& answer, Status status) {
  answer.status = status;
  answer.where = m_where;
  if (m_bOver) {
    answer.status = m_overStatus;
    return;
  }
  m_bOver = true;
  m_overStatus = status;
  m_clock.Pause();
  if (status == Status::Ended) ReadOutput();  // what the script left in the pipe
  {
    std::lock_guard<std::mutex> lock(m_mutexProcess);
    if (status != Status::Ended) m_process.Terminate();
    if (m_process.IsStarted()) answer.nWaitStatus = m_process.Reap();
  }
  m_nWaitStatus = answer.nWaitStatus;
  if (status != Status::Ended) ReadOutput();
  m_debugger.Close();
  m_input.Close();
  m_output.Close();
  m_error.Close();
  m_children.clear();
  m_listener.Close();
}

DebugAnswer CDebugSession::Over() {
  DebugAnswer answer;
  answer.status = m_overStatus;
  answer.where = m_where;
  answer.nWaitStatus = m_nWaitStatus;
  return answer;
}

DebugAnswer CDebugSession::Command(std::string_view line) {
  if (m_bOver) return Over();
  if (m_bStopAsked) {
    DebugAnswer answer;
    Finish(answer, Status::Aborted);
    return answer;
  }
  if (!m_debugger.IsOpen()) return Fail(Failure::NotStarted);
  // A debugger that is gone cannot take it; its process's end is the answer.
  if (!m_bDebuggerGone && !SendLine(m_debugger.Get(), line)) m_bDebuggerGone = true;
  return WaitForPrompt(RunsScript(line));
}

namespace {

std::string PerlQuoted(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\\' || c == '\'') out += '\\';
    out += c;
  }
  return out + "'";
}

}  // namespace

DebugAnswer CDebugSession::SetBreakpoint(const DebugBreakpoint& point) {
  const std::string& file = point.strFile.empty() ? m_strScript : point.strFile;
  // perl5db's own "b FILE:LINE" takes no blank in the name; its function takes any.
  return Command("DB::break_on_filename_line(" + PerlQuoted(file) + ", " +
                 std::to_string(point.nLine) + ")");
}

DebugAnswer CDebugSession::ClearBreakpoint(const DebugBreakpoint& point) {
  const std::string& file = point.strFile.empty() ? m_strScript : point.strFile;
  // "B LINE" deletes in the file shown now: the file's own line table is put in its place
  // ("do": a line that starts with "{" is a debugger command of its own).
  return Command("do { local *DB::dbline = $main::{'_<' . " + PerlQuoted(file) +
                 "}; DB::delete_breakpoint(" + std::to_string(point.nLine) + ") }");
}

DebugAnswer CDebugSession::Stack(std::vector<DebugFrame>& frames) {
  DebugAnswer answer = Command("T");
  frames.clear();
  if (answer.IsStopped()) frames = ParseStack(answer.strText, m_where);
  return answer;
}

DebugAnswer CDebugSession::PackageVariables(const std::string& package) {
  // Perl's own names (punctuation, control characters, the standard handles and tables, the
  // symbol tables of other packages and of files) are left out.
  // dumpvar matches the pattern against "PACKAGE::NAME".
  return Command("V " + package +
                 " ~::(?!(?:ENV|INC|ARGV|ARGVOUT|SIG|STDIN|STDOUT|STDERR|stdin|stdout|stderr|_|a|b|"
                 "DB|BEGIN|END|INIT|CHECK|UNITCHECK|__ANON__)$)[A-Za-z_]\\w*$");
}

}  // namespace exec
