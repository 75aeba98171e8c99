/*
 * Hands the window's debugger orders to one worker thread and posts the results back. Orders wait
 * in m_jobs under m_mutex; m_cv wakes the worker between runs, m_eventJob while perl stands at a
 * prompt. RunSession passes jobs one at a time to Do until one returns false, then Ended reports
 * the answer kept in m_last. Results return through Post, as does the clearing of m_bActive, so
 * SetOutput must come before Start.
 */
#include "exec/DebugRunner.h"

#include "exec/OutputKeeper.h"
#include "exec/PerlCommandLine.h"
#include "res/Texts.h"

namespace exec {
namespace {

using Status = DebugAnswer::Status;

// Only a pipe failure keeps its own kind; the others, such as a listener that would not open,
// count as Process.
RunOutcome::Failure FailureOf(DebugAnswer::Failure failure) {
  return failure == DebugAnswer::Failure::Pipe ? RunOutcome::Failure::OutputPipe
                                               : RunOutcome::Failure::Process;
}

bool IsBlank(const std::string& text) {
  return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

}  // namespace

// The thread starts in the body because m_outcome and the other worker members are declared after
// m_thread and would not exist yet in the initializer list.
CDebugRunner::CDebugRunner() : m_alive(std::make_shared<bool>(true)) {
  m_thread = std::thread([this] { ThreadMain(); });
}

CDebugRunner::~CDebugRunner() {
  *m_alive = false;  // what is still on its way to the window finds no one
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bQuit = true;
    if (m_session) m_session->Stop();
  }
  // The worker sleeps either on m_cv between runs or on m_eventJob inside WaitIdle, so both are
  // signalled before the join.
  m_cv.notify_all();
  m_eventJob.Set();
  m_thread.join();
}

void CDebugRunner::SetOutput(editor::CPaneWriter runPane, IDebugRunHost* host) {
  m_runPane = std::move(runPane);
  m_pHost = host;
}

bool CDebugRunner::Start(DebugRunRequest request) {
  if (m_bActive) return false;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Copied before the request is moved away below.
    m_watches = request.watches;
    m_jobs.clear();
    m_bStopAsked = false;
    m_pStart = std::make_unique<DebugRunRequest>(std::move(request));
  }
  m_bActive = true;
  m_cv.notify_all();
  return true;
}

void CDebugRunner::Queue(Job job) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_bActive || m_bStopAsked) return;
    m_jobs.push_back(std::move(job));
  }
  m_eventJob.Set();
}

void CDebugRunner::SetWatches(std::vector<std::string> expressions) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_watches = std::move(expressions);
  }
  Queue({Op::Watches, {}, 0});
}

void CDebugRunner::Stop() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_bActive) return;
    m_bStopAsked = true;
    m_jobs.clear();
    // A call in flight returns at once; one not yet made finds the session stopped.
    if (m_session) m_session->Stop();
  }
  m_eventJob.Set();
}

bool CDebugRunner::HasJob() {
  std::lock_guard<std::mutex> lock(m_mutex);
  // A stop or the destructor counts as a job, so callers skip the slow view and return to the loop
  // that ends the run.
  return !m_jobs.empty() || m_bStopAsked || m_bQuit;
}

void CDebugRunner::Post(std::function<void(IDebugRunHost&)> fn) {
  const std::shared_ptr<platform::CWindowGate>& gate = m_runPane.Gate();
  if (!gate || !m_pHost) return;
  // The closure shares m_alive, so it can test the flag even after the runner is gone, before it
  // touches the host.
  gate->Post([alive = m_alive, host = m_pHost, fn = std::move(fn)] {
    if (*alive) fn(*host);
  });
}

void CDebugRunner::ThreadMain() {
  for (;;) {
    std::unique_ptr<DebugRunRequest> start;
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      m_cv.wait(lock, [this] { return m_bQuit || m_pStart; });
      if (m_bQuit) return;
      start = std::move(m_pStart);
    }
    RunSession(*start);
  }
}

void CDebugRunner::RunSession(const DebugRunRequest& request) {
  m_outcome = RunOutcome();
  m_keeper = std::make_unique<COutputKeeper>(m_outcome.output);
  m_nCharSet = request.nScriptCharSet;
  CPerlCommandLine line;
  line.Parse(request.request.strCommandLine);
  m_strScript = line.ScriptPath();
  auto session = std::make_shared<CDebugSession>(
      [this](const char* bytes, size_t length, bool error) { Output(bytes, length, error); },
      [this] { return m_live.DueIn(m_outcome.output); });
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_session = session;
    // A Stop that came before m_session was set had no session to act on, so its flag is honoured
    // here.
    if (m_bStopAsked || m_bQuit) session->Stop();
  }
  // The pane says what a run says while it waits for the script.
  m_runPane.Post([](editor::IPaneText& pane) {
    pane.SetTextIn(res::Text(res::TextId::MsgRunWait), codec::TextCode::Cp932);
    pane.SetStrip(nullptr);
  });
  m_live.Begin(true, m_nCharSet, CLiveOutput::Clock::now());
  bool going = Answered(*session, session->Start(request.request), "");
  while (going) {
    // A stopped session answers any command with its end.
    Job job{Op::Continue, {}, 0};
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bQuit || m_bStopAsked) break;
        if (!m_jobs.empty()) {
          job = std::move(m_jobs.front());
          m_jobs.pop_front();
          break;
        }
        // Reset with the queue seen empty: a job queued from here on sets it again.
        m_eventJob.Reset();
      }
      // True means look at the queue again; false means the session is over, and the Continue set
      // above then fetches its ending answer.
      if (!session->WaitIdle(m_eventJob)) break;
    }
    going = Do(*session, job);
  }
  {
    // From here Stop finds no session; the local pointer keeps it alive for Ended, which still
    // asks for its running time.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_session.reset();
    m_jobs.clear();
  }
  Ended(*session);
}

bool CDebugRunner::Do(CDebugSession& session, const Job& job) {
  switch (job.op) {
    case Op::StepOver: return Answered(session, session.StepOver(), "");
    case Op::StepInto: return Answered(session, session.StepInto(), "");
    case Op::StepOut: return Answered(session, session.StepOut(), "");
    case Op::Continue: return Answered(session, session.Continue(), "");
    // After "p $x" bMoved is false: Answered returns true at once and the view is refreshed here.
    // After "s" that stops at a new line bMoved is true, and Answered has already dealt with stop
    // and view.
    case Op::Console: {
      const DebugAnswer answer = session.Command(job.strText);
      Post([command = job.strText, text = answer.strText](IDebugRunHost& host) {
        host.OnDebugAnswer(command, text);
      });
      // What the line changed shows in the variables and watches.
      return Answered(session, answer, job.strText) &&
             (answer.bMoved || HasJob() || PostView(session));
    }
    case Op::SetBreakpoint:
    case Op::ClearBreakpoint: {
      const DebugBreakpoint point{"", job.nLine};
      const DebugAnswer answer = job.op == Op::SetBreakpoint ? session.SetBreakpoint(point)
                                                             : session.ClearBreakpoint(point);
      if (!answer.IsStopped()) return Over(answer);
      // Blank text means the debugger had no objection; anything else goes to the window as a
      // refusal.
      if (!IsBlank(answer.strText))
        Post([text = answer.strText](IDebugRunHost& host) { host.OnDebugRefused(text); });
      return true;
    }
    case Op::Watches: return HasJob() || PostView(session);
  }
  return true;
}

// Each false that ends RunSession's loop comes from here, so m_last is filled by the time Ended
// reads it.
bool CDebugRunner::Over(const DebugAnswer& answer) {
  m_last = answer;
  return false;
}

bool CDebugRunner::Answered(CDebugSession& session, const DebugAnswer& answer,
                            const std::string& console) {
  if (!answer.IsStopped()) return Over(answer);
  // What the script wrote before it stopped is shown with the stop.
  m_live.Offer(m_outcome.output, true);
  // A step whose answer has no location line still counts as a stop; answer.where then holds the
  // last known place.
  if (!answer.bMoved && !console.empty()) return true;
  DebugStop stop;
  stop.where = answer.where;
  // Compared as text, so perl must name the file just as the command line does.
  stop.bInScript = answer.where.strFile == m_strScript;
  stop.strText = answer.strText;
  Post([stop](IDebugRunHost& host) { host.OnDebugStopped(stop); });
  // The next command goes first when the user is already on; its stop shows the view.
  return HasJob() || PostView(session);
}

// Each query is a round trip that may find the session ended, so every answer is checked and a
// half-filled view is never posted.
bool CDebugRunner::PostView(CDebugSession& session) {
  DebugView view;
  DebugAnswer answer = session.Stack(view.frames);
  if (!answer.IsStopped()) return Over(answer);
  answer = session.Lexicals();
  if (!answer.IsStopped()) return Over(answer);
  view.bNeedsPadWalker = answer.bNeedsPadWalker;
  // Without PadWalker the answer is an error text, so lexicals stays empty while the rest of the
  // view is still gathered.
  if (!view.bNeedsPadWalker) view.lexicals = ParseDebugValues(answer.strText);
  view.strPackage = session.Where().strPackage.empty() ? "main" : session.Where().strPackage;
  answer = session.PackageVariables(view.strPackage);
  if (!answer.IsStopped()) return Over(answer);
  view.packageVariables = ParseDebugValues(answer.strText);
  {
    // Copied so that the lock is free while perl evaluates; otherwise the window thread could
    // block in Stop or Queue.
    std::lock_guard<std::mutex> lock(m_mutex);
    view.watchExpressions = m_watches;
  }
  for (const std::string& expression : view.watchExpressions) {
    answer = session.Evaluate(expression);
    if (!answer.IsStopped()) return Over(answer);
    view.watches.push_back(ParseEvaluation(answer.strText));
  }
  Post([view = std::move(view)](IDebugRunHost& host) { host.OnDebugView(view); });
  return true;
}

void CDebugRunner::Ended(CDebugSession& session) {
  const DebugAnswer& answer = m_last;
  m_keeper->EndErrorLine();
  m_live.End();
  RunOutcome& outcome = m_outcome;
  switch (answer.status) {
    case Status::Ended:
      outcome.end = RunOutcome::End::Exited;
      outcome.nStatus = answer.nWaitStatus;
      break;
    case Status::TimedOut:
      outcome.end = RunOutcome::End::Timeout;
      outcome.bTerminated = true;
      break;
    case Status::Aborted:
    case Status::Stopped:
      outcome.end = RunOutcome::End::Break;
      outcome.bTerminated = true;
      break;
    case Status::Failed:
      outcome.end = RunOutcome::End::NotStarted;
      outcome.failure = FailureOf(answer.failure);
      break;
  }
  outcome.nMillis = session.RunMillis();
  // A debug run always runs the script (never only checks it): its output is an answer.
  CRunPresenter::Closing closing =
      CRunPresenter(m_bBreak).Present(outcome, m_nCharSet, /*checkOutput=*/true);
  m_keeper.reset();
  Post([this, closing = std::move(closing)](IDebugRunHost& host) {
    // Cleared before the host is told, so that OnDebugEnded may itself call Start.
    m_bActive = false;
    host.OnDebugEnded(closing);
  });
}

void CDebugRunner::Output(const char* bytes, size_t length, bool error) {
  // The session also calls with length 0 when a wait times out: nothing is kept then, but Offer
  // still gets its turn to show earlier output.
  if (length > 0) m_keeper->Take(bytes, length, error);
  m_live.Offer(m_outcome.output);
}

}  // namespace exec
