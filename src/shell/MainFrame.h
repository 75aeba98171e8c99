// The main window: menu, the three rebar bands (main toolbar, address bar, browser toolbar),
// the search bar, the workspace window, the tab bar and the status bar. It routes every
// command, keeps the enable and check states, applies the accelerator table, handles the four
// user messages and runs the close sequence. The states are recomputed when a menu is about to
// show and at each signal of a change of what they read; nothing polls them.
#pragma once

#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QToolBar>

#include <QPointer>

#include <map>
#include <string>
#include <vector>

#include "res/Commands.h"
#include "shell/AddressBar.h"
#include "shell/DebugController.h"
#include "shell/HistoryWnd.h"
#include "shell/PaneFactory.h"
#include "shell/PresetBar.h"
#include "shell/SearchBar.h"
#include "shell/TabBar.h"
#include "workspace/IFrameWindow.h"
#include "workspace/WorkspaceWnd.h"

class QAction;
class QMenu;
class QKeyEvent;

namespace shell {

class CCgiApp;

class CMainFrame : public QMainWindow, public workspace::IFrameWindow {
  Q_OBJECT

 public:
  // `app` takes the commands the frame leaves (About, Exit); may be null.
  explicit CMainFrame(CCgiApp* app = nullptr);
  ~CMainFrame() override;

  // Builds the bars and the workspace window (which opens `commandLine`, UTF-8), then applies
  // the stored bar visibility. False when a step failed.
  bool LoadFrame(const std::string& commandLine);

  // workspace::IFrameWindow: the four user messages, the title, the command path.
  intptr_t OnAddressRun() override;
  intptr_t OnAddressFontSize(intptr_t points) override;
  intptr_t OnTabSelChange() override;
  intptr_t OnPaneSelected() override;
  void SetWindowText(const std::string& text) override;
  void OnCommand(int id) override;

  // Offers the command to the workspace window, then the frame, then the application object.
  // True when one of them handled it.
  bool OnCmdMsg(int id);
  // Recomputes every enable and check state and the status indicators.
  void UpdateCommandUI();
  res::CommandContext GetCommandContext() const;

  void LoadBarVisibility();
  bool SaveBarVisibility();  // false when the values did not reach the store
  // Before the first show: the stored place and size (and maximised state), or a useful first
  // size, fitted to the screen's available area. Fitted again once the window manager's frame
  // is known, so that the frame too lies on the screen.
  void PlaceWindow();
  void SaveWindowPlacement();
  bool IsBarVisible(int bar) const;
  void ShowControlBar(int bar, bool show);

  // The accelerator table's command for a key event, or 0.
  static int AcceleratorCommand(const QKeyEvent& event);

  // Parts, for the application object and tests.
  workspace::CWorkspaceWnd& Workspace() { return m_wndWorkspace; }
  // The workspace's Browser and Settings panes, made by the frame's factory; they exist once
  // the workspace window is created.
  CBrowserPane& BrowserPane() const { return *m_panes.BrowserPane(); }
  CSettingDlg& SettingPane() const { return *m_panes.SettingPane(); }
  CAddressBar& AddressBar() { return m_wndAddressBar; }
  CTabBar& TabBar() { return m_wndTabBar; }
  CSearchBar& SearchBar() { return m_wndSearchBar; }
  CDebugController& Debugger() { return m_debug; }
  QToolBar& ToolBar() { return m_wndToolBar; }
  QToolBar& AddressBand() { return m_wndAddressBand; }
  QToolBar& BrowserBar() { return m_wndBrowserBar; }
  CPresetBar& PresetBar() { return m_wndPresets; }  // in the browser toolbar's row
  QStatusBar& StatusBar() { return m_wndStatusBar; }
  // The menu item of command `id` (the first one), or null.
  QAction* MenuAction(int id) const;
  // The toolbar button's action of command `id`, or null.
  QAction* ToolAction(int id) const;
  QMenu* FileMenu() const { return m_pFileMenu; }
  // The status-bar pane 0 (message), 59143, 59144 or 59137.
  QLabel* Indicator(int id);
  // 表示 → 履歴: the history panel, made at its first use, its list read afresh.
  CHistoryWnd* OnViewHistory();
  CHistoryWnd* HistoryWindow() const { return m_pHistoryWnd; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool CreateMenu();
  bool CreateToolBar(QToolBar& bar, int resourceId, bool prompts);
  static QIcon ToolIcon(const res::ToolButton& button);
  bool CreateStatusBar();
  QAction* MakeAction(int id, const QString& text, QObject* owner);
  void UpdateRecentFileMenu();
  // Every change of a state the commands or indicators read calls UpdateCommandUI.
  void ConnectStateSignals();
  bool IsOwnWidget(const QWidget* w) const;
  bool InSettingsPane(const QWidget* w);
  // The window and its frame moved and shrunk as needed to lie inside its screen's area.
  void FitToScreen(QRect client, QMargins frame);
  // Once the window manager has framed the window, the fit with the frame's real size.
  void FitToFrame();
  // The focus went back to the current pane when Esc closed the search bar from inside it.
  bool CloseSearchBarOnEscape(const QKeyEvent& key, const QWidget* origin);

  // Handlers of the frame's table.
  bool OnFrameCommand(int id);
  void OnOpenRecentFile(int index);
  void OnBreak();
  void OnEditCommand(int id);
  void OnEditGoLine();
  void OnEditSearch();
  void OnEditFind();
  void OnEditRepeat();
  void OnSearchFirst(bool next);
  void OnReplace();
  void OnReplaceAll();
  void OnShellOpenFolder(const std::string& path);
  void UpdateIndicatorPos();
  void UpdateIndicatorCharSet();
  void UpdateIndicatorCaps();
  // The current pane is a text pane split with the script in view beside it.
  bool TextBesideScript() const;
  editor::CScriptEdit* FindTarget();
  editor::CScriptEdit* ReplaceTarget();
  void SelectPaneIndex(res::PaneIndex index);

  CCgiApp* m_pApp;

  QStatusBar m_wndStatusBar;
  QToolBar m_wndToolBar;
  QToolBar m_wndAddressBand;
  QToolBar m_wndBrowserBar;
  CAddressBar m_wndAddressBar;
  CSearchBar m_wndSearchBar;
  QWidget m_wndClient;  // the workspace window above the tab bar
  CTabBar m_wndTabBar;
  CPaneFactory m_panes;  // before the workspace window, which owns what it makes
  workspace::CWorkspaceWnd m_wndWorkspace;
  CPresetBar m_wndPresets;  // reads the workspace window: goes before it
  CDebugController m_debug{m_wndWorkspace, *this, m_wndStatusBar};  // goes before the workspace

  QMenu* m_pFileMenu = nullptr;
  QAction* m_pRecentPlaceholder = nullptr;
  std::vector<QAction*> m_recentActions;
  std::multimap<int, QAction*> m_menuActions;
  std::multimap<int, QAction*> m_toolActions;
  QLabel m_wndIdle;
  QLabel m_wndPos;
  QLabel m_wndCharSet;
  QLabel m_wndCaps;
  bool m_bCapsLock = false;
  bool m_bCreated = false;
  workspace::BarVisibility m_loadedBars;  // as read at start: a save writes the changes
  bool m_bFitPending = false;  // placed, but the window manager's frame was not known yet
  std::vector<QMetaObject::Connection> m_stateLinks;  // cut before the parts go
  QPointer<CHistoryWnd> m_pHistoryWnd;
};

}  // namespace shell
