// The main frame's client window: owns the five panes, the current script, the settings, the
// recent-file list and the two long-lived worker threads.
#pragma once

#include <QWidget>

#include <memory>
#include <string>

#include "editor/ScriptEdit.h"
#include "exec/ThreadCommand.h"
#include "net/HttpRequest.h"
#include "platform/DesktopRecent.h"
#include "platform/UserStore.h"
#include "platform/WindowGate.h"
#include "workspace/IBrowserPane.h"
#include "workspace/IFrameWindow.h"
#include "workspace/IPaneFactory.h"
#include "workspace/ISettingPane.h"
#include "workspace/RecentFileList.h"
#include "workspace/SettingsStore.h"
#include "workspace/ThreadFile.h"
#include "workspace/WorkspaceSettings.h"

namespace workspace {

// Pane indices, the same as the tab order.
enum PaneIndex { PANE_EDIT = 0, PANE_COMMAND = 1, PANE_SERVER = 2, PANE_BROWSER = 3,
                 PANE_SETTING = 4, PANE_NONE = -1 };

class CWorkspaceWnd : public QWidget,
                      public ISettingsHolder,
                      public net::IServerRequestHost,
                      public editor::IScriptEditHost {
  Q_OBJECT

 public:
  // `panes` makes the Browser and Settings panes during Create.
  CWorkspaceWnd(IFrameWindow* frame, IPaneFactory* panes, QWidget* parent = nullptr);
  ~CWorkspaceWnd() override;

  // The creation sequence; false when a step failed. `commandLine` is the program's
  // command-line text after the program name, as the system gives it (its bytes).
  bool Create(const std::string& commandLine);

  // Panes
  void SelectPane(QWidget* pane);
  void LayoutPane(QWidget* pane);
  QWidget* Pane(int index);
  int PaneIndexOf(const QWidget* pane) const;
  QWidget* CurrentPane() const { return m_pCurrentPane; }
  int CurrentPaneIndex() const { return PaneIndexOf(m_pCurrentPane); }
  bool IsSplit(int paneIndex) const;     // output pane shares the area with the Edit pane
  // Room for the largest pane, the Settings pane, without scrolling.
  QSize sizeHint() const override;
  void ToggleSplit();                    // ID_WINDOW_SPLIT
  int PaneHeight(int paneIndex) const;

  // Script files
  bool NewFile();
  bool OpenFile(const std::string& path);
  bool OpenFileWithDialog();
  bool SaveFile();
  bool SaveFileAs();
  bool SaveModified();
  bool ReloadFile();
  bool ReadScript(const std::string& path, int code);
  bool WriteScript(const std::string& path, int code);
  void UpdateTitle();
  void OpenRecentFile(int index);        // ID_FILE_MRU_FILE1 + index
  void PromptReload();

  // Runs and requests
  void UpdateCommandLine();
  void UpdateServerUrl();
  bool RunCommand();
  std::string ScriptFolder() const;
  bool RequestServer();
  // The Server pane's requests go with these limits (tests name their own server's port).
  void SetServerRequestLimits(const net::ServerRequestLimits& limits) { m_requestLimits = limits; }
  bool NavigateBrowser();

  // Close and settings
  bool CanClose();
  void LoadSettings();
  void SaveSettings();
  void PrintPane(int index);
  void GoToLine(int line);
  void ShowContextMenu();                // right-button release

  // Accessors for the frame
  editor::CScriptEdit& EditPane() { return m_wndEdit; }
  editor::CScriptEdit& CommandPane() { return m_wndCommand; }
  editor::CScriptEdit& ServerPane() override { return m_wndServer; }
  // The Browser and Settings panes exist once Create has made them.
  IBrowserPane& BrowserPane() { return *m_wndBrowser; }
  ISettingPane& SettingPane() { return *m_dlgSetting; }
  exec::CThreadCommand& CommandThread() { return m_threadCommand; }
  CThreadFile& FileThread() { return m_threadFile; }
  CRecentFileList* RecentFiles() { return m_pRecentFileList.get(); }
  WorkspaceSettings& Settings() { return m_settings; }
  const std::string& PathName() const { return m_strPathName; }
  int FileCharSet() const { return m_nFileCharSet; }
  const std::string& RegKey() const { return m_strRegKey; }
  platform::CStoreKey& Key() { return m_hKey; }
  // The text the pane context menu took from its pane, in that pane's code.
  const std::string& ContextText() const { return m_strContextText; }
  editor::TextCode ContextCode() const { return m_contextCode; }
  int ContextLine() const { return m_nContextLine; }
  const std::shared_ptr<platform::CWindowGate>& Gate() const { return m_gate; }

  // The Settings pane's fields as CP932 text (the option and stream of a CP932 script).
  std::string GetFieldText(int id);
  void SetFieldText(int id, const std::string& text);
  // ISettingsHolder: the fields as native text (paths, command lines, addresses).
  std::string GetFieldNative(int id) override;
  void SetFieldNative(int id, const std::string& text) override;
  int GetPointSize(int pane) override;
  void SetPointSize(int pane, int points) override;
  // net::IServerRequestHost
  net::ServerRequestFields ReadServerRequestFields() override;
  // editor::IScriptEditHost
  void OnPaneDoubleClick(editor::CScriptEdit& pane) override;
  void OnPaneContextMenu(editor::CScriptEdit& pane) override;
  void OnPaneDropFiles(const std::vector<std::string>& paths) override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void AfterPathChange();
  // Before a save of the text in `code` to `path`: true when nothing would be lost, or when the
  // user agrees that what `code` cannot hold becomes '?'; `lost` counts those characters.
  bool ConfirmLoss(const std::string& path, int code, size_t& lost);
  // WriteScript, told whether the text holds characters `code` cannot hold.
  bool WriteScript(const std::string& path, int code, bool lossy);
  // The Edit, Run and Server panes speak the script's code: UTF-8 for a UTF-8 script.
  void SetPaneCodes();
  // A field in the script's code: UTF-8 for a UTF-8 script, CP932 otherwise.
  std::string FieldInScriptCode(int id);
  // A run has shown its output: the script's lines it names are marked in the Edit pane.
  void OnRunShown();
  // The lines of the script that a line or more of the Run pane's text names.
  std::vector<int> ScriptLinesNamedIn(const std::string& runText) const;
  void HidePane(QWidget* pane);
  // Where the keyboard focus goes when the pane is made current and the focus was hidden.
  QWidget* FocusTarget(int paneIndex);
  // The widget with this window's keyboard focus, when it lies in this window.
  QWidget* FocusInside() const;
  // After a layout change: the focus goes back to `before` if that is still on screen, and
  // to the current pane if it is not.
  void KeepFocusShown(QWidget* before);
  void Place(QWidget* w, int x, int y, int width, int height);
  int* HeightField(int paneIndex);
  int SplitFlag(int paneIndex) const;
  void SendPaneSelected();
  // A message box of caption "Morvane" that names `path` (the script's path) in place of %s.
  int ShowMessage(res::TextId id, const std::string& path, unsigned type);

  IFrameWindow* m_pFrame;
  IPaneFactory* m_pPaneFactory;
  std::shared_ptr<platform::CWindowGate> m_gate;
  net::ServerRequestLimits m_requestLimits;

  editor::CScriptEdit m_wndEdit;
  editor::CScriptEdit m_wndCommand;
  editor::CScriptEdit m_wndServer;
  std::unique_ptr<IBrowserPane> m_wndBrowser;
  std::unique_ptr<ISettingPane> m_dlgSetting;
  platform::CStoreKey m_hKey;
  std::unique_ptr<CRecentFileList> m_pRecentFileList;
  platform::CDesktopRecent m_desktopRecent;  // the desktop's list, beside the program's own
  int m_bDragging = 0;
  int m_nCommandHeight = 100;
  int m_nServerHeight = 100;
  int m_nBrowserHeight = 100;
  std::string m_pEnvBlock;  // the last run's environment block (the thread keeps its own copy)
  int m_nFileCharSet = 3;
  bool m_bCrLf = false;  // the script was read with CR LF line ends and is written with them
  WorkspaceSettings m_settings;
  std::string m_strPathName;  // the file system's bytes
  std::string m_strFilter;
  std::string m_strRegKey;
  std::string m_strContextText;
  editor::TextCode m_contextCode = editor::TextCode::Cp932;
  int m_nContextLine = 0;
  QWidget* m_pCurrentPane = nullptr;
  exec::CThreadCommand m_threadCommand;
  CThreadFile m_threadFile;
};

}  // namespace workspace
