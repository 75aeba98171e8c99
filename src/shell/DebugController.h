// The window's side of a debug run: it starts one with the request a run of the script makes,
// carries the debugger's commands, keys and breakpoints to the run's worker, and shows what
// comes back: the Edit pane's current line, the status bar, the debugger panel and, at the
// end, the Run pane's last texts and strip. Lives on the window thread.
#pragma once

#include <QObject>

#include <string>
#include <vector>

#include "exec/DebugRunner.h"
#include "shell/DebugPanel.h"

class QMainWindow;
class QStatusBar;

namespace workspace {
class CWorkspaceWnd;
}

namespace shell {

class CDebugController : public QObject, public exec::IDebugRunHost {
  Q_OBJECT

 public:
  CDebugController(workspace::CWorkspaceWnd& workspace, QMainWindow& frame, QStatusBar& status);
  ~CDebugController() override;

  // Once the workspace window is created: the panel joins the frame, hidden.
  void Attach();
  // ID_DEBUG_RUN and the other debugger commands; false for any other id.
  bool OnCommand(int id);
  // Esc: ends the run as a break ends a run.
  void Stop() { m_runner.Stop(); }

  bool IsActive() const { return m_runner.IsActive(); }
  bool IsStopped() const { return IsActive() && m_bStopped; }
  CDebugPanel& Panel() { return m_panel; }

  // exec::IDebugRunHost
  void OnDebugStopped(const exec::DebugStop& stop) override;
  void OnDebugView(const exec::DebugView& view) override;
  void OnDebugAnswer(const std::string& command, const std::string& answer) override;
  void OnDebugRefused(const std::string& answer) override;
  void OnDebugEnded(const exec::CRunPresenter::Closing& closing) override;

 signals:
  // A run began or ended, stopped or went on: the commands' states follow.
  void StateChanged();
  // The view of a stop is shown (the panel is up to date).
  void ViewShown();

 private:
  void RunOrContinue();
  void Start();
  // A step or a continue: the script runs until its next stop.
  void Go(void (exec::CDebugRunner::*command)());
  // The breakpoints the user set or cleared while the run goes, told to the debugger.
  void SyncBreakpoints();
  void Say(const QString& text);

  workspace::CWorkspaceWnd& m_workspace;
  QMainWindow& m_frame;
  QStatusBar& m_status;
  CDebugPanel m_panel;
  bool m_bStopped = false;
  bool m_bPanelPlaced = false;
  std::vector<int> m_sentBreakpoints;
  QMetaObject::Connection m_breakpointLink, m_runLink;
  exec::CDebugRunner m_runner;  // last: its worker goes before the rest
};

}  // namespace shell
