// One debug run: the script started as a run starts it (same command line, folder, environment
// block and stream on its standard input) but under perl's own debugger, whose talk goes over
// a loopback socket of its own so that the script's standard streams stay the run's.
//
// Driven from one worker thread: each call below blocks that thread until the debugger's
// prompt comes back, the script ends, the time limit passes or Stop is called. Stop and
// Interrupt may be called from any thread (the window thread) and never wait.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "exec/DebugListener.h"
#include "exec/DebugReply.h"
#include "exec/RunClock.h"
#include "platform/Event.h"
#include "platform/Process.h"
#include "platform/UniqueFd.h"

namespace exec {

struct DebugBreakpoint {
  std::string strFile;  // empty: the script itself
  int nLine = 0;
};

struct DebugRequest {
  std::string strCommandLine;  // the run's command line, as a run composes it
  std::string strFirstLine;    // line 1 of the saved script, for its "#!" switches
  std::string strStream;       // the script's standard input (the POST body); empty for GET
  std::string strDirectory;
  std::string environment;     // the run's environment block (BuildEnvironmentBlock)
  uint32_t dwWaitTime = 2000;  // CRunClock::kNoLimit: none; counts only while the script runs
  std::vector<DebugBreakpoint> breakpoints;
};

struct DebugAnswer {
  enum class Status {
    Stopped,   // at the debugger's prompt: `strText` is its answer
    Ended,     // the script ended: `nWaitStatus`
    TimedOut,  // the script ran past the time limit and was ended
    Aborted,   // Stop was called (or had been)
    Failed,    // see `failure`
  };
  enum class Failure { None, NotPerl, Listener, Pipe, Spawn, NotStarted };

  Status status = Status::Failed;
  Failure failure = Failure::None;
  std::string strText;  // the debugger's answer, without its prompt; bytes as perl sent them
  bool bMoved = false;  // the answer holds a new location (in `where`)
  DebugLocation where;  // where the script stands
  bool bNeedsPadWalker = false;
  int nWaitStatus = -1;

  bool IsStopped() const { return status == Status::Stopped; }
};

class CDebugSession {
 public:
  // Receives the script's standard output and (`error`) standard error as they are read, on
  // the driving thread; called with nothing new once the time `OutputDue` named has come.
  using OutputSink = std::function<void(const char* bytes, size_t length, bool error)>;
  // Milliseconds until the sink wants to be called again though nothing came; -1: never.
  using OutputDue = std::function<int64_t()>;

  explicit CDebugSession(OutputSink sink = {}, OutputDue due = {});
  // Ends the process group if it still runs.
  ~CDebugSession();
  CDebugSession(const CDebugSession&) = delete;
  CDebugSession& operator=(const CDebugSession&) = delete;

  // Starts the script and stops at the first breakpoint, or at the first statement when none
  // is given (or none could be set: the debugger's words for it are in the answer).
  DebugAnswer Start(const DebugRequest& request);

  DebugAnswer StepOver() { return Command("n"); }
  DebugAnswer StepInto() { return Command("s"); }
  DebugAnswer StepOut() { return Command("r"); }
  DebugAnswer Continue() { return Command("c"); }
  DebugAnswer SetBreakpoint(const DebugBreakpoint& point);
  DebugAnswer ClearBreakpoint(const DebugBreakpoint& point);
  // The frames, innermost first ("FILE line N  sub" is the window's to draw).
  DebugAnswer Stack(std::vector<DebugFrame>& frames);
  // The lexicals in scope ("y"); bNeedsPadWalker when perl has no PadWalker.
  DebugAnswer Lexicals() { return Command("y"); }
  // The package variables of `package` that the script made (perl's own are left out).
  DebugAnswer PackageVariables(const std::string& package);
  // `expression` evaluated in the script and dumped ("x").
  DebugAnswer Evaluate(std::string_view expression) {
    return Command("x " + std::string(expression));
  }
  // Any debugger command; a line break in it is sent as a blank (one command, one answer).
  // The time limit counts while "n", "s", "r" or "c" lets the script run.
  DebugAnswer Command(std::string_view line);

  // Between commands, while the script is stopped: serves what may still come (a forked
  // child's debugger and what it writes, another process's connection, which is refused)
  // until `wake` is set. False once the run is over (stopped, or its process ended): the next
  // command answers how.
  bool WaitIdle(platform::CEvent& wake);

  // Ends the run: the whole process group is killed now; a call in flight returns Aborted.
  void Stop();
  // Asks the debugger to stop at the script's next statement (SIGINT to perl): a Continue
  // that waits on a sleep or a loop then returns Stopped.
  void Interrupt();

  // The debugger's port while it listens (for tests and the status line).
  int Port() const { return m_listener.Port(); }
  pid_t Pid() const { return m_pid.load(); }
  // Milliseconds the script has run, its stops left out (driving thread).
  int64_t RunMillis() const { return m_clock.RunMs(); }
  const DebugLocation& Where() const { return m_where; }

 private:
  struct Child;

  DebugAnswer Fail(DebugAnswer::Failure failure);
  DebugAnswer::Failure Spawn(const DebugRequest& request, const std::string& commandLine);
  // Waits for the debugger's connection from the started process, refusing any other.
  DebugAnswer WaitForConnection();
  // Waits for the next prompt, serving the script's streams meanwhile; the time limit counts
  // only when the command `runs` the script (a step or a continue, not a question).
  DebugAnswer WaitForPrompt(bool runs);
  // One wait over everything the run has open.
  enum class Step { Again, Prompt, Over };
  // With `wake`, Prompt when it is set.
  Step WaitOnce(DebugAnswer& answer, platform::CEvent* wake = nullptr);
  void FeedInput();
  void ReadOutput();
  void ReadStream(platform::CUniqueFd& fd, bool error);
  void AcceptConnection();
  void ServeChild(size_t index);
  bool ReadDebugger();
  // Ends the run (the process group killed unless it ended) and says how in `answer`.
  void Finish(DebugAnswer& answer, DebugAnswer::Status status);
  // The answer of every call once the run is over.
  DebugAnswer Over();

  OutputSink m_sink;
  OutputDue m_due;
  CDebugListener m_listener;
  platform::CEvent m_eventStop{true};
  std::atomic<bool> m_bStopAsked{false};
  std::atomic<pid_t> m_pid{-1};
  std::mutex m_mutexProcess;  // the process is signalled from any thread, reaped by the driver
  platform::CProcess m_process;
  bool m_bOver = false;  // ended, timed out or aborted: every call answers so at once
  DebugAnswer::Status m_overStatus = DebugAnswer::Status::Failed;
  int m_nWaitStatus = -1;
  std::string m_strScript;  // the script as perl names it

  platform::CUniqueFd m_debugger, m_input, m_output, m_error;
  std::string m_strReceived;  // debugger bytes since the last prompt
  bool m_bDebuggerGone = false;
  std::string m_strStream;
  size_t m_nWritten = 0;
  CRunClock m_clock;
  DebugLocation m_where;
  std::vector<Child> m_children;
};

}  // namespace exec
