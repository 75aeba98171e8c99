// The main frame's client window: owns the five panes, the current script, the settings, the
// recent-file list and the two long-lived worker threads.
//
// One class over five source files, each named in the sections below:
//   WorkspaceWnd.cpp      creation, destruction, the close protocol, loading and saving the
//                         settings, the Settings pane's fields (the settings holder), message
//                         boxes, printing and point sizes
//   WorkspaceLayout.cpp   the table of pane records, pane selection and placement, the
//                         splitter bar and its dragging, the focus across layout changes
//   WorkspaceFiles.cpp    the script: new, open, read, save (with the loss question), reload,
//                         the panes' code, the title, recent files, drops
//   WorkspaceRun.cpp      the derived command line and address, the fields in the script's
//                         code, runs, server requests, browser navigation, the line jump and
//                         the lines a run names, the panes' double-clicks and context-menu
//                         requests
//   WorkspaceContext.cpp  the pane context menu
//   WorkspaceHistory.cpp  the history: its writer, what a run or request records, replays
#pragma once

#include <QWidget>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "codec/CharSet.h"
#include "codec/FsPath.h"
#include "codec/ScriptText.h"
#include "editor/ScriptEdit.h"
#include "exec/ExtraEnvironment.h"
#include "exec/MultipartForm.h"
#include "exec/ThreadCommand.h"
#include "history/HistoryRecorder.h"
#include "net/BrowserNavigation.h"
#include "net/HttpRequest.h"
#include "platform/DesktopRecent.h"
#include "platform/UserStore.h"
#include "platform/WindowGate.h"
#include "res/PaneIndex.h"
#include "workspace/CookieStore.h"
#include "workspace/IBrowserPane.h"
#include "workspace/IFrameWindow.h"
#include "workspace/IPaneFactory.h"
#include "workspace/ISettingPane.h"
#include "workspace/PaneRecord.h"
#include "workspace/RecentFileList.h"
#include "workspace/SettingsStore.h"
#include "workspace/ThreadFile.h"
#include "workspace/TypingCheck.h"
#include "workspace/WorkspaceSettings.h"

namespace workspace {

// Pane indices, the same as the tab order.
using res::PaneIndex;
using enum res::PaneIndex;

class CWorkspaceWnd : public QWidget,
                      public ISettingsHolder,
                      public net::IServerRequestHost,
                      public editor::IScriptEditHost {
  Q_OBJECT

 public:
  // ---- WorkspaceWnd.cpp
  // `panes` makes the Browser and Settings panes during Create.
  CWorkspaceWnd(IFrameWindow* frame, IPaneFactory* panes, QWidget* parent = nullptr);
  ~CWorkspaceWnd() override;

  // The creation sequence; false when a step failed. `commandLine` is the program's
  // command-line text after the program name, as the system gives it (its bytes).
  bool Create(const std::string& commandLine);

  bool CanClose();
  void LoadSettings();
  bool SaveSettings();  // false when the values did not reach the store
  // Says once a session that the store could not be written; nothing when `written`.
  void NoteStoreWrite(bool written);
  // Prints the Edit, Run or Server pane; nothing for the others.
  void PrintPane(PaneIndex index);

  // ---- WorkspaceLayout.cpp
  void SelectPane(QWidget* pane);
  void LayoutPane(QWidget* pane);
  QWidget* Pane(PaneIndex index) const { return Row(index).pWidget; }
  PaneIndex PaneIndexOf(const QWidget* pane) const;
  QWidget* CurrentPane() const { return m_pCurrentPane; }
  PaneIndex CurrentPaneIndex() const { return PaneIndexOf(m_pCurrentPane); }
  // The pane's record; an empty one for PANE_NONE and before Create.
  const PaneRecord& Row(PaneIndex index) const;
  // Does what making the pane current does besides showing it (run, request, navigate);
  // false when the pane has nothing to do or it did not start.
  bool RunPaneAction(PaneIndex index);
  bool IsSplit(PaneIndex index) const;  // an output pane sharing the area with the Edit pane
  // Room for the largest pane, the Settings pane, without scrolling.
  QSize sizeHint() const override;
  void ToggleSplit();  // ID_WINDOW_SPLIT
  int PaneHeight(PaneIndex index) const;

  // ---- WorkspaceFiles.cpp
  bool NewFile();
  bool OpenFile(const codec::FsPath& path);
  bool OpenFileWithDialog();
  bool SaveFile();
  bool SaveFileAs();
  bool SaveModified();
  bool ReloadFile();
  bool ReadScript(const codec::FsPath& path, codec::CharSet code);
  bool WriteScript(const codec::FsPath& path, codec::CharSet code);
  void UpdateTitle();
  void OpenRecentFile(int index);  // ID_FILE_MRU_FILE1 + index
  void PromptReload();

  // ---- WorkspaceRun.cpp
  void UpdateCommandLine();
  void UpdateServerUrl();
  bool RunCommand();
  // The request a run of the script makes now (a debug run too): the script saved first, the
  // command line, stream, folder and environment block of the Settings pane. False when the
  // script has no path or command line (the Run pane says so) or its save did not happen.
  bool MakeRunRequest(exec::CommandRequest& request);
  codec::FsPath ScriptFolder() const;
  bool RequestServer();
  // The Server pane's requests go with these limits (tests name their own server's port).
  void SetServerRequestLimits(const net::ServerRequestLimits& limits) { m_requestLimits = limits; }
  // The Server pane's requests under way (Esc stops them).
  net::CServerRequests& ServerRequests() { return m_serverRequests; }
  bool NavigateBrowser();
  void GoToLine(int line);
  // The environment block a run of the script gets for `method` and its encoded stream (the
  // CGI box, the extra variables and the carried cookies included); `contentType` in place of
  // the stream's own type, for a form with files.
  std::string RunEnvironment(const std::string& method, const std::string& encoded,
                             const std::string* contentType = nullptr);
  // The syntax check while typing: the Settings pane's box and the View menu's item.
  CTypingCheck& TypingCheck() { return *m_pTypingCheck; }
  void ToggleCheckWhileTyping();
  // The cookies carried over from one run or request to the next (while the Settings pane's
  // IDC_SET_CARRYCOOKIES box is on).
  CCookieStore& Cookies() { return m_cookies; }

  // ---- WorkspaceContext.cpp
  void ShowContextMenu();  // right-button release

  // ---- WorkspaceHistory.cpp
  // The history's writer; made by Create.
  const std::shared_ptr<history::CHistoryRecorder>& History() const { return m_pHistory; }
  // The KeepHistory setting, as the menu turns it on and off.
  bool KeepsHistory() const { return m_settings.KeepHistory != 0; }
  void SetKeepHistory(bool keep);
  // Does an entry again with its own settings, not the Settings pane's, as a new entry: a run
  // in the Run pane, a request in the Server pane, a navigation in the Browser pane.
  bool ReplayEntry(const history::Entry& entry);
  // Names where a run (or debug run) of `request` is remembered and the settings its entry
  // keeps; no recorder while the history is off.
  void AddRecording(exec::CommandRequest& request);
  // The newest entry this window remembered for the Run pane (runs and debug runs) or the
  // Server pane, written out first; 0 for none.
  int64_t LastEntryOf(PaneIndex pane);
  // The whole output or answer of the pane's last run or request, from the history, in a
  // read-only window of its own with the pane's code, font and colours; null when the history
  // does not have it (the user has been told).
  editor::CScriptEdit* ShowWholeOutput(PaneIndex pane);
  // Opens `entry`'s whole output so; `like` gives the font.
  editor::CScriptEdit* OpenWholeOutput(const history::Entry& entry,
                                       const editor::CScriptEdit& like);
  // Whether the pane's strip offers the whole output.
  bool OffersWholeOutput(PaneIndex pane) const;

  // ---- Accessors for the frame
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
  const codec::FsPath& PathName() const { return m_strPathName; }
  codec::CharSet FileCharSet() const { return m_nFileCharSet; }
  const std::string& RegKey() const { return m_strRegKey; }
  platform::CStoreKey& Key() { return m_hKey; }
  // The text the pane context menu took from its pane, in that pane's code.
  const std::string& ContextText() const { return m_strContextText; }
  codec::TextCode ContextCode() const { return m_contextCode; }
  int ContextLine() const { return m_nContextLine; }
  const std::shared_ptr<platform::CWindowGate>& Gate() const { return m_gate; }

  // ---- WorkspaceWnd.cpp
  // The Settings pane's fields as CP932 text (the option and stream of a CP932 script).
  std::string GetFieldText(int id);
  void SetFieldText(int id, const std::string& text);
  // ISettingsHolder: the fields as native text (paths, command lines, addresses).
  std::string GetFieldNative(int id) override;
  void SetFieldNative(int id, const std::string& text) override;
  int GetPointSize(PaneIndex pane) override;
  void SetPointSize(PaneIndex pane, int points) override;
  // ---- WorkspaceRun.cpp
  // net::IServerRequestHost
  net::ServerRequestFields ReadServerRequestFields() override;
  void OnAnswerHeaders(const net::ServerRequestFields& fields, const std::string& block) override;
  // editor::IScriptEditHost
  void OnPaneDoubleClick(editor::CScriptEdit& pane) override;
  void OnPaneContextMenu(editor::CScriptEdit& pane) override;
  // ---- WorkspaceFiles.cpp
  void OnPaneDropFiles(const std::vector<std::string>& paths) override;
  // ---- WorkspaceHistory.cpp
  void OnPaneShowWhole(editor::CScriptEdit& pane) override;

 signals:
  // The states the frame's commands and indicators read, as they change (the pane change
  // reaches the frame as IFrameWindow::OnPaneSelected).
  // WorkspaceFiles.cpp: the script's path or code after a new, open, save or reload.
  void FileChanged();
  // WorkspaceRun.cpp: a run handed to the command thread; a run that has shown all its output
  // (emitted while the command thread waits for the window: a receiver must not wait for it).
  void RunStarted();
  void RunEnded();

 protected:
  // ---- WorkspaceLayout.cpp
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  // ---- WorkspaceFiles.cpp
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // ---- WorkspaceWnd.cpp
  // A message box of caption "Morvane" that names `path` (the script's path) in place of %s.
  int ShowMessage(res::TextId id, const std::string& path, unsigned type);

  // ---- WorkspaceLayout.cpp
  // One row per pane, once the Browser and Settings panes are made.
  void MakePaneRecords();
  void HidePane(QWidget* pane);
  // The Run pane, hidden, stops its run.
  void BreakRun();
  // The widget with this window's keyboard focus, when it lies in this window.
  QWidget* FocusInside() const;
  // After a layout change: the focus goes back to `before` if that is still on screen, and
  // to the current pane if it is not.
  void KeepFocusShown(QWidget* before);
  void Place(QWidget* w, int x, int y, int width, int height);

  // ---- WorkspaceFiles.cpp
  void AfterPathChange();
  // Before a save of the text in `code` to `path`: true when nothing would be lost, or when the
  // user agrees that what `code` cannot hold becomes '?'; `lost` counts those characters.
  bool ConfirmLoss(const codec::FsPath& path, codec::CharSet code, size_t& lost);
  // WriteScript, told whether the text holds characters `code` cannot hold.
  bool WriteScript(const codec::FsPath& path, codec::CharSet code, bool lossy);
  // The Edit, Run and Server panes speak the script's code: UTF-8 for a UTF-8 script.
  void SetPaneCodes();

  // ---- WorkspaceHistory.cpp
  void CreateHistory();
  // The writer when entries are kept, null when not.
  std::shared_ptr<history::IRecorder> Recorder() const;
  // The Settings pane's values as an entry names them.
  history::Entry CurrentSettings();
  // A run of a replayed entry: its command line, stream, folder, environment block, code and
  // time limit; false (said in the Run pane) when it has no command line or a save failed.
  bool MakeReplayRequest(const history::Entry& entry, exec::CommandRequest& request);
  // The settings a run, request or navigation goes with: the entry replayed, or the pane's.
  history::Entry SettingsInUse();
  // Remembers a navigation handed to the browser.
  // `headers`: the extra header lines it was given, each ended by CR LF.
  void RecordNavigation(const history::Entry& settings, const net::BrowserNavigation& nav,
                        const std::string& headers);

  // ---- WorkspaceRun.cpp
  // A field in the script's code with the script's set: UTF-8 for a UTF-8 script, CP932
  // otherwise.
  codec::ScriptText FieldInScriptCode(int id);
  // A run or request saves a modified script first; false when that save did not happen.
  bool SaveBeforeUse();
  // A run has shown its output: the script's lines it names are marked in the Edit pane.
  void OnRunShown();
  // The lines of the script that a line or more of the Run pane's text names.
  std::vector<int> ScriptLinesNamedIn(const std::string& runText) const;
  // What a check of the script runs with; false for a text that is no Perl script.
  bool CheckContext(CTypingCheck::Context& context);
  // Cookies: whether they carry over now, and the Cookie header for `url` with the cookies of
  // `extraEnvironment`'s HTTP_COOKIE line among them.
  bool CarriesCookies();
  std::string CarriedCookieHeader(const std::string& url, const std::string& extraEnvironment);
  // A run's HTTP_COOKIE with the carried cookies in it, when they carry over.
  void AddCarriedCookies(std::vector<exec::EnvEntry>& entries);
  // Uploads: with the IDC_SET_MULTIPART box on and the method POST, the stream as a multipart
  // form in `form`. False when a file of it cannot be read: `refusal` then holds the message
  // that names it (CP932), and nothing is to be sent.
  bool UploadForm(const std::string& method, std::optional<exec::MultipartForm>& form,
                  std::string& refusal);
  // What the Server pane sends: the option text, or with the IDC_SET_SERVERSTREAM box on the
  // stream as F7 sends it, and the strip's line that says which.
  void SetServerBody(net::ServerRequestFields& fields);
  // Hands the browser the cookies for `url` (or none, and its own, when they do not carry over);
  // a typed Cookie header then goes through its store rather than among `headers`.
  void SetBrowserCookies(const std::string& url, const std::string& typed,
                         std::vector<std::pair<std::string, std::string>>& headers);

  IFrameWindow* m_pFrame;
  IPaneFactory* m_pPaneFactory;
  std::shared_ptr<platform::CWindowGate> m_gate;
  net::ServerRequestLimits m_requestLimits;
  net::CServerRequests m_serverRequests;

  editor::CScriptEdit m_wndEdit;
  editor::CScriptEdit m_wndCommand;
  editor::CScriptEdit m_wndServer;
  std::unique_ptr<IBrowserPane> m_wndBrowser;
  std::unique_ptr<ISettingPane> m_dlgSetting;
  std::array<PaneRecord, res::PANE_COUNT> m_paneRecords;  // in tab order
  platform::CStoreKey m_hKey;
  std::unique_ptr<CRecentFileList> m_pRecentFileList;
  platform::CDesktopRecent m_desktopRecent;  // the desktop's list, beside the program's own
  int m_bDragging = 0;
  int m_nCommandHeight = 100;
  int m_nServerHeight = 100;
  int m_nBrowserHeight = 100;
  std::string m_pEnvBlock;  // the last run's environment block (the thread keeps its own copy)
  codec::CharSet m_nFileCharSet = codec::CharSet::Sjis;
  bool m_bStoreFailureTold = false;
  bool m_bCrLf = false;  // the script was read with CR LF line ends and is written with them
  // Bytes of the EUC-JP file last read that the pane holds as '?': every save asks for them.
  size_t m_nUnreadBytes = 0;
  WorkspaceSettings m_settings;
  WorkspaceSettings m_loadedSettings;  // as held right after the load: a save writes the changes
  codec::FsPath m_strPathName;
  // The breakpoints of each script the Edit pane held this session, by path, as it left them.
  std::map<std::string, std::vector<int>> m_breakpointsByPath;
  std::string m_strFilter;
  std::string m_strRegKey;
  std::string m_strContextText;
  codec::TextCode m_contextCode = codec::TextCode::Cp932;
  int m_nContextLine = 0;
  QWidget* m_pCurrentPane = nullptr;
  CCookieStore m_cookies;
  // The last run's address, whose server its Set-Cookie lines are taken for; none when the run
  // carried no cookies.
  std::optional<net::CookieOrigin> m_runCookieOrigin;
  exec::CThreadCommand m_threadCommand;
  CThreadFile m_threadFile;
  std::unique_ptr<CTypingCheck> m_pTypingCheck;  // made with the panes
  std::shared_ptr<history::CHistoryRecorder> m_pHistory;
  const history::Entry* m_pReplay = nullptr;  // while ReplayEntry does its entry again
};

}  // namespace workspace
