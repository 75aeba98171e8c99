#include "exec/ThreadCommand.h"

#include <sched.h>

#include "exec/ProcessWatch.h"
#include "exec/RunRecord.h"
#include "platform/WaitList.h"
#include "res/Texts.h"

namespace exec {

using res::Text;
using res::TextId;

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
  // The command thread has a process to start: it goes first, instead of waiting for this
  // (the window) thread to finish handling the key and painting on the core they share.
  sched_yield();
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
    Closing closing;
    history::Entry entry;
    if (!Run(request, closing, entry)) break;
    // The run's last texts, its strip and what the window does once they are shown go in one
    // hand-off, after which the run counts as completed.
    m_runPane.Invoke([&](editor::IPaneText& pane) {
      if (closing) closing(pane);
      if (m_fnRunShown) m_fnRunShown();
    });
    // Remembered once the pane shows the run: the user waits for that, not for the history.
    if (request.recorder) request.recorder->Record(std::move(entry));
    m_state = State::Pausing;
    ++m_nCompletedRuns;
    // The pause waits for quit only; a start asked meanwhile stays set for the idle wait.
    if (platform::WaitForAny({m_pEventQuit.get()}, -1, request.dwPause) != platform::kWaitTimeout)
      break;
  }
  m_state = State::Ended;
}

bool CThreadCommand::Run(const CommandRequest& request, Closing& closing, history::Entry& entry) {
  CProcessWatch watch(request, {*m_pEventQuit, *m_pEventStart, *m_pEventBreak}, m_live, [this] {
    m_runPane.Post([](editor::IPaneText& pane) {
      pane.AppendTextIn(Text(TextId::ErrStream), codec::TextCode::Cp932);
    });
  });
  // The process is started before the waiting line is shown, so that it does not wait for the
  // window thread; the pane shows the same lines in the same order.
  const bool started = watch.Start();
  // Handed over without waiting for the window thread, which may still be busy with the key
  // that started the run: the worker goes on to watch the process meanwhile.
  m_runPane.Post([](editor::IPaneText& pane) {
    pane.SetTextIn(Text(TextId::MsgRunWait), codec::TextCode::Cp932);
    // The strip's last report is out of date from here on.
    pane.SetStrip(nullptr);
  });
  if (started) {
    const RunOutcome::End end = watch.Watch(m_bLiveOutput);
    if (end == RunOutcome::End::Quit) {
      watch.Finish();
      return false;
    }
    if (end == RunOutcome::End::Exited) m_state = State::Reading;
  }
  RunOutcome outcome = watch.Finish();
  closing = CRunPresenter(m_bBreak).Present(outcome, request.nScriptCharSet, request.bCheckOutput);
  if (request.recorder) entry = RunEntry(request, std::move(outcome));
  return true;
}

}  // namespace exec
