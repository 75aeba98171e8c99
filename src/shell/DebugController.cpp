/*
 * Ties the debug commands, the debug panel and the Edit pane to a debug runner. Start turns the
 * workspace's run request into a debug request, and the runner's OnDebug calls then update the
 * line mark, the panel and the status bar. m_bStopped is set by a reported stop and cleared when
 * the script is let go, and it decides whether a step is accepted. m_sentBreakpoints keeps what
 * the runner was last told, so later edits go out as differences. Attach has to come before the
 * first run, as it sets the runner's output and the links.
 */
#include "shell/DebugController.h"

#include <QMainWindow>
#include <QStatusBar>

#include <algorithm>
#include <fstream>

#include "exec/PerlCommandLine.h"
#include "platform/QtFsText.h"
#include "res/Ids.h"
#include "res/Texts.h"
#include "shell/UiText.h"
#include "workspace/WorkspaceWnd.h"

namespace shell {
namespace {

using namespace ids;
using res::Text;
using res::TextId;

// Line 1 of the saved script, for the switches of its "#!" line.
std::string FirstLine(const codec::FsPath& path) {
  // A file that cannot be opened gives an empty line. Binary mode can leave the '\r' of a "\r\n"
  // ending, which is removed below.
  std::ifstream file(path.Bytes(), std::ios::binary);
  std::string line;
  std::getline(file, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// Compares the first word only: "c 20" and " s" count, "step" and a blank line do not. Without a
// following blank, the length computed from npos exceeds the rest and substr stops at the end.
bool RunsScript(const std::string& line) {
  const size_t start = line.find_first_not_of(" \t");
  if (start == std::string::npos) return false;
  const std::string word = line.substr(start, line.find_first_of(" \t", start) - start);
  return word == "n" || word == "s" || word == "r" || word == "c";
}

// Both lists must be in ascending order, as set_difference requires. {3, 8, 12} without {3, 9}
// gives {8, 12}.
std::vector<int> Without(const std::vector<int>& from, const std::vector<int>& taken) {
  std::vector<int> out;
  std::set_difference(from.begin(), from.end(), taken.begin(), taken.end(),
                      std::back_inserter(out));
  return out;
}

}  // namespace

CDebugController::CDebugController(workspace::CWorkspaceWnd& workspace, QMainWindow& frame,
                                   QStatusBar& status)
    : m_workspace(workspace), m_frame(frame), m_status(status) {
  connect(&m_panel, &CDebugPanel::consoleEntered, this, [this](const std::string& line) {
    // The line goes to the runner whatever the state; below, only the flag is brought into step,
    // as Go would send a second command.
    m_runner.Console(line);
    // A step or continue typed there lets the script run as the keys do.
    if (m_bStopped && RunsScript(line)) {
      m_bStopped = false;
      emit StateChanged();
    }
  });
  connect(&m_panel, &CDebugPanel::watchesChanged, this,
          [this] { m_runner.SetWatches(m_panel.Watches()); });
}

CDebugController::~CDebugController() {
  // QObject would cut these links only in its own destructor, after the members that the slots use
  // are gone.
  disconnect(m_breakpointLink);
  disconnect(m_runLink);
}

void CDebugController::Attach() {
  m_runner.SetOutput(editor::CPaneWriter(m_workspace.Gate(), &m_workspace.CommandPane()), this);
  m_frame.addDockWidget(Qt::RightDockWidgetArea, &m_panel);
  m_panel.hide();
  m_breakpointLink = connect(&m_workspace.EditPane(), &editor::CScriptEdit::breakpointsChanged,
                             this, &CDebugController::SyncBreakpoints);
  // A run of the Run pane takes the pane: a debug run still going there ends.
  m_runLink = connect(&m_workspace, &workspace::CWorkspaceWnd::RunStarted, this, [this] {
    if (IsActive()) Stop();
  });
}

bool CDebugController::OnCommand(int id) {
  switch (id) {
    case ID_DEBUG_RUN: RunOrContinue(); return true;
    case ID_DEBUG_STEP_OVER: Go(&exec::CDebugRunner::StepOver); return true;
    case ID_DEBUG_STEP_INTO: Go(&exec::CDebugRunner::StepInto); return true;
    case ID_DEBUG_STEP_OUT: Go(&exec::CDebugRunner::StepOut); return true;
    case ID_DEBUG_STOP: Stop(); return true;
    case ID_DEBUG_BREAKPOINT: m_workspace.EditPane().ToggleBreakpointAtCaret(); return true;
    default: return false;
  }
}

void CDebugController::RunOrContinue() {
  if (!IsActive()) {
    Start();
    return;
  }
  // A script that runs is left to run: only a stopped one goes on.
  if (m_bStopped) Go(&exec::CDebugRunner::Continue);
}

void CDebugController::Go(void (exec::CDebugRunner::*command)()) {
  // Ignores a step key while the script runs or no run is active.
  if (!IsStopped()) return;
  m_bStopped = false;
  (m_runner.*command)();
  Say(ToQString(Text(TextId::DebugRunning)));
  emit StateChanged();
}

void CDebugController::Start() {
  exec::CommandRequest run;
  // Both early returns come before anything is changed, so a refused request or a command line
  // that is not Perl leaves a run in the Run pane going.
  if (!m_workspace.MakeRunRequest(run)) return;
  exec::CPerlCommandLine line;
  if (!line.Parse(run.strCommandLine)) {
    Say(ToQString(Text(TextId::DebugNotPerl)));
    return;
  }
  // The Run pane is the debug run's from here: a run still going there is broken off.
  exec::CThreadCommand& thread = m_workspace.CommandThread();
  if (!thread.IsBreak()) thread.Break();

  exec::DebugRunRequest request;
  request.request.strCommandLine = run.strCommandLine;
  // Read from the saved file, not from the text in the Edit pane.
  request.request.strFirstLine = FirstLine(m_workspace.PathName());
  request.request.strStream = run.strStream;
  request.request.strDirectory = run.strDirectory.Bytes();
  request.request.environment = run.environment;
  request.request.dwWaitTime = run.dwWaitTime;
  // Remembered as sent, so that SyncBreakpoints later passes on only what differs from this list.
  m_sentBreakpoints = m_workspace.EditPane().Breakpoints();
  for (int n : m_sentBreakpoints) request.request.breakpoints.push_back({"", n});
  request.nScriptCharSet = run.nScriptCharSet;
  m_panel.Begin(run.nScriptCharSet);
  request.watches = m_panel.Watches();
  // A failed start returns before the panel is shown, the pane is switched or the status bar
  // changes.
  if (!m_runner.Start(std::move(request))) return;
  m_bStopped = false;
  // The current line is drawn in the Edit pane.
  const res::PaneIndex pane = m_workspace.CurrentPaneIndex();
  if (pane != res::PANE_EDIT && !m_workspace.IsSplit(pane))
    m_workspace.SelectPane(&m_workspace.EditPane());
  m_panel.show();
  // Done for the first run only. A frame 1000 wide gives the panel 400; at 800 two fifths would be
  // 320, so the minimum of 340 applies.
  if (!m_bPanelPlaced) {
    // Room for a frame's "FILE line N  sub" and a value beside its name; the user's own width
    // is kept from then on.
    m_frame.resizeDocks({&m_panel}, {std::max(340, m_frame.width() * 2 / 5)}, Qt::Horizontal);
    m_bPanelPlaced = true;
  }
  Say(ToQString(Text(TextId::DebugRunning)));
  emit StateChanged();
}

void CDebugController::SyncBreakpoints() {
  // Without a run there is nobody to tell; Start reads the full list itself.
  if (!IsActive()) return;
  const std::vector<int> now = m_workspace.EditPane().Breakpoints();
  for (int n : Without(now, m_sentBreakpoints)) m_runner.SetBreakpoint(n);
  for (int n : Without(m_sentBreakpoints, now)) m_runner.ClearBreakpoint(n);
  m_sentBreakpoints = now;
}

void CDebugController::Say(const QString& text) { m_status.showMessage(text); }

void CDebugController::OnDebugStopped(const exec::DebugStop& stop) {
  m_bStopped = true;
  const QString number = QString::number(stop.where.nLine);
  if (stop.bInScript) {
    m_workspace.EditPane().SetDebugLine(stop.where.nLine);
    Say(ToQString(Text(TextId::DebugStoppedLine)).replace(QStringLiteral("%d"), number));
  } else {
    // A module's line: nothing is opened, the status bar tells where.
    m_workspace.EditPane().SetDebugLine(0);
    // Filled in as QString, not through Format: the file name holds the file system's bytes and
    // the text is CP932, and Format needs both in one encoding.
    Say(ToQString(Text(TextId::DebugStoppedModule))
            .replace(QStringLiteral("%s"), platform::FsToQString(stop.where.strFile))
            .replace(QStringLiteral("%d"), number));
  }
  emit StateChanged();
}

void CDebugController::OnDebugView(const exec::DebugView& view) {
  m_panel.ShowView(view);
  emit ViewShown();
}

void CDebugController::OnDebugAnswer(const std::string& command, const std::string& answer) {
  m_panel.ShowAnswer(command, answer);
}

void CDebugController::OnDebugRefused(const std::string& answer) {
  // Keeps the status bar to one line; an answer without a line feed is taken whole.
  const std::string first = answer.substr(0, answer.find('\n'));
  Say(ToQString(res::Format(Text(TextId::DebugRefused), first)));
}

void CDebugController::OnDebugEnded(const exec::CRunPresenter::Closing& closing) {
  // The closing step is optional, so an empty one is skipped. The rest returns the window to its
  // state without a run: no line mark, panel hidden, message cleared.
  if (closing) closing(m_workspace.CommandPane());
  m_bStopped = false;
  m_workspace.EditPane().SetDebugLine(0);
  m_panel.hide();
  m_status.clearMessage();
  emit StateChanged();
}

}  // namespace shell
