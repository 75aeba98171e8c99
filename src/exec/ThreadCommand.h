// The command thread: runs one script process at a time with the CGI environment, feeds it
// the stream, waits for its end within the time limit and shows its output in the Run pane.
// Woken by three manual-reset events (quit, start, break); lives as long as the program.
// Watching a process is CProcessWatch's, what the pane then says CRunPresenter's.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "codec/CharSet.h"
#include "codec/FsPath.h"
#include "editor/PaneWriter.h"
#include "exec/LiveOutput.h"
#include "exec/RunPresenter.h"
#include "history/IRecorder.h"
#include "platform/Event.h"

namespace exec {

// One run, handed over whole.
struct CommandRequest {
  std::string strCommandLine;
  std::string strStream;  // the encoded form data (EncodeStream), POST only
  codec::FsPath strDirectory;
  std::string environment;  // the block of BuildEnvironmentBlock
  codec::CharSet nScriptCharSet = codec::CharSet::Ascii;
  uint32_t dwWaitTime = 2000;  // 0xFFFFFFFF: no limit
  uint32_t dwPause = 1000;
  bool bCheckOutput = false;  // the strip says why the output is no valid CGI response
  // Where the run is remembered, and the settings its entry names that the request does not
  // carry (script, method, stream, address, the CGI/1.1 box, extra variables); no recorder:
  // the run is not remembered.
  std::shared_ptr<history::IRecorder> recorder = nullptr;
  history::Entry record = {};
};

class CThreadCommand {
 public:
  enum class State { Idle, Running, Reading, Pausing, Ended };

  CThreadCommand();
  // Quits and joins a worker still running: close the gate (or keep pumping it) first.
  ~CThreadCommand();
  CThreadCommand(const CThreadCommand&) = delete;
  CThreadCommand& operator=(const CThreadCommand&) = delete;

  void SetOutput(editor::CPaneWriter runPane);  // before CreateThread
  // `shown` runs on the window thread, through the Run pane's gate, each time a run has put
  // all it shows into the Run pane, before the run counts as completed. Before CreateThread.
  void SetRunShown(std::function<void()> shown) { m_fnRunShown = std::move(shown); }
  bool CreateThread();                      // starts the worker (it waits idle)
  void SetRequest(CommandRequest request);  // taken whole when a run begins

  bool Start();  // clears the break flag, then signals start
  bool Break();  // sets the break flag, then signals break
  bool Quit();   // sets the break flag, then signals quit
  bool IsBreak() const { return m_bBreak.load(); }
  // A start signalled and not yet taken by the worker: another run is on its way.
  bool IsStartPending() const { return m_pEventStart->IsSet(); }
  // Whether the output is shown as it comes while the process runs (on) or only at its end;
  // taken when a run begins. Off stands for the first build's way in the benchmarks.
  void SetLiveOutput(bool live) { m_bLiveOutput = live; }

  // After Quit and after the gate was closed (a worker blocked delivering output is released
  // by the gate's Close).
  void Join();

  State GetState() const { return m_state.load(); }
  // Runs that have reached their pause, all of their output delivered.
  uint64_t CompletedRuns() const { return m_nCompletedRuns.load(); }

 private:
  // What a run ends with in the Run pane: its last texts and its strip, carried out on the
  // window thread in one hand-off.
  using Closing = CRunPresenter::Closing;

  void RunLoop();
  // One run up to its pause, its last texts left in `closing`; false when quit was asked while
  // the process ran (it is ended, and nothing more is shown).
  bool Run(const CommandRequest& request, Closing& closing, history::Entry& entry);

  std::unique_ptr<platform::CEvent> m_pEventQuit;
  std::unique_ptr<platform::CEvent> m_pEventStart;
  std::unique_ptr<platform::CEvent> m_pEventBreak;
  std::atomic<bool> m_bBreak{false};
  std::atomic<bool> m_bLiveOutput{true};

  std::mutex m_mutexRequest;
  CommandRequest m_request;

  editor::CPaneWriter m_runPane;
  std::function<void()> m_fnRunShown;
  CLiveOutput m_live{m_runPane};
  std::thread m_thread;
  std::atomic<State> m_state{State::Idle};
  std::atomic<uint64_t> m_nCompletedRuns{0};
};

}  // namespace exec
