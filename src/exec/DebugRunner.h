// The worker thread of debug runs: it drives one CDebugSession at a time with the commands the
// window queues, and tells the window what came of them through the window gate without ever
// waiting for it. The script's output goes to the Run pane as a run's does (kept by
// COutputKeeper, shown as it comes by CLiveOutput, closed by CRunPresenter), so that a debug
// run's pane and strip are those of a run of the same request.
//
// At each stop the window first hears where the script stands (the marker moves at once),
// then, unless another command is already waiting, what it shows beside it: the stack, the
// lexical and package variables and the watch expressions.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "codec/CharSet.h"
#include "editor/PaneWriter.h"
#include "exec/DebugReply.h"
#include "exec/DebugSession.h"
#include "exec/DebugValue.h"
#include "exec/LiveOutput.h"
#include "exec/OutputKeeper.h"
#include "exec/RunPresenter.h"
#include "platform/Event.h"

namespace exec {

// Where a debug run stopped.
struct DebugStop {
  DebugLocation where;
  bool bInScript = true;  // the line is the script's own (not a module's)
  std::string strText;    // the debugger's answer, as perl sent it
};

// What the window shows of a stop beside the marker.
struct DebugView {
  std::vector<DebugFrame> frames;
  std::vector<DebugValue> lexicals;
  bool bNeedsPadWalker = false;
  std::string strPackage;
  std::vector<DebugValue> packageVariables;
  std::vector<std::string> watchExpressions;
  std::vector<DebugValue> watches;  // one per expression, in their order
};

// The window side. Every call comes on the window thread, through the gate.
class IDebugRunHost {
 public:
  virtual ~IDebugRunHost() = default;
  virtual void OnDebugStopped(const DebugStop& stop) = 0;
  virtual void OnDebugView(const DebugView& view) = 0;
  // The answer to a console line, as perl sent it.
  virtual void OnDebugAnswer(const std::string& command, const std::string& answer) = 0;
  // What the debugger said to a breakpoint it could not set.
  virtual void OnDebugRefused(const std::string& answer) = 0;
  // The run is over: its last texts and strip go into the Run pane with `closing`.
  virtual void OnDebugEnded(const CRunPresenter::Closing& closing) = 0;
};

struct DebugRunRequest {
  DebugRequest request;
  codec::CharSet nScriptCharSet = codec::CharSet::Ascii;
  std::vector<std::string> watches;
};

class CDebugRunner {
 public:
  CDebugRunner();
  // Ends a run still going and joins the worker.
  ~CDebugRunner();
  CDebugRunner(const CDebugRunner&) = delete;
  CDebugRunner& operator=(const CDebugRunner&) = delete;

  // Before the first Start: the Run pane and the host's gate (the same window's).
  void SetOutput(editor::CPaneWriter runPane, IDebugRunHost* host);

  // Window thread; none of these waits for perl. Start is taken only while no run exists.
  bool Start(DebugRunRequest request);
  void StepOver() { Queue({Op::StepOver, {}, 0}); }
  void StepInto() { Queue({Op::StepInto, {}, 0}); }
  void StepOut() { Queue({Op::StepOut, {}, 0}); }
  void Continue() { Queue({Op::Continue, {}, 0}); }
  void Console(const std::string& line) { Queue({Op::Console, line, 0}); }
  void SetBreakpoint(int line) { Queue({Op::SetBreakpoint, {}, line}); }
  void ClearBreakpoint(int line) { Queue({Op::ClearBreakpoint, {}, line}); }
  // The watch list changed: evaluated now if the script is stopped, and at every stop.
  void SetWatches(std::vector<std::string> expressions);
  // Ends the run now (its process group killed); the Run pane says so as a break does.
  void Stop();

  // A run exists from Start until the window has been told of its end.
  bool IsActive() const { return m_bActive.load(); }

 private:
  enum class Op {
    StepOver,
    StepInto,
    StepOut,
    Continue,
    Console,
    SetBreakpoint,
    ClearBreakpoint,
    Watches,
  };
  struct Job {
    Op op;
    std::string strText;
    int nLine = 0;
  };

  void Queue(Job job);
  void ThreadMain();
  void RunSession(const DebugRunRequest& request);
  // Carries out one job; false once the run is over.
  bool Do(CDebugSession& session, const Job& job);
  // Tells the window of a stop (not of a console line's answer that did not move); false once
  // the run is over, `m_last` saying how.
  bool Answered(CDebugSession& session, const DebugAnswer& answer, const std::string& console);
  // Keeps the answer that ended the run; false.
  bool Over(const DebugAnswer& answer);
  // The stack, variables and watches of the stop; false once the run is over.
  bool PostView(CDebugSession& session);
  void Ended(CDebugSession& session);
  bool HasJob();
  void Output(const char* bytes, size_t length, bool error);
  void Post(std::function<void(IDebugRunHost&)> fn);

  editor::CPaneWriter m_runPane;
  IDebugRunHost* m_pHost = nullptr;
  std::shared_ptr<bool> m_alive;  // window thread: false once the runner goes
  CLiveOutput m_live{m_runPane};
  std::atomic<bool> m_bBreak{false};  // the presenter's: a debug run's output is never cut

  std::mutex m_mutex;
  std::condition_variable m_cv;       // a run to start, or the end
  platform::CEvent m_eventJob{true};  // a job queued, a stop or the end during a run
  std::deque<Job> m_jobs;
  std::unique_ptr<DebugRunRequest> m_pStart;  // a run to start
  std::vector<std::string> m_watches;
  bool m_bQuit = false;
  std::shared_ptr<CDebugSession> m_session;  // the run's, while it goes
  std::atomic<bool> m_bActive{false};
  std::atomic<bool> m_bStopAsked{false};
  std::thread m_thread;

  // Worker thread only.
  RunOutcome m_outcome;
  DebugAnswer m_last;  // the answer that ended the run
  std::unique_ptr<COutputKeeper> m_keeper;
  std::string m_strScript;
  codec::CharSet m_nCharSet = codec::CharSet::Ascii;
};

}  // namespace exec
