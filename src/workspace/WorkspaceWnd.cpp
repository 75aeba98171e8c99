// Creation, destruction, the close protocol and the settings holder of the workspace window.
#include "workspace/WorkspaceWnd.h"

#include <QPainter>

#include <unistd.h>

#include <climits>
#include <ctime>

#include "codec/TextCodec.h"
#include "exec/RunRequest.h"
#include "platform/Prompts.h"
#include "platform/QtGate.h"
#include "platform/UserStore.h"
#include "res/Ids.h"
#include "res/StringTable.h"
#include "res/Texts.h"

namespace workspace {
namespace {

// The file named at start exactly as the file system spells it (blanks are part of a name),
// without a pair of enclosing quotes, made absolute against the current directory now.
// Only white space is no name at all.
std::string StartFileName(const std::string& commandLine) {
  if (exec::TrimWhite(commandLine).empty()) return std::string();
  std::string name = commandLine;
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
    name = name.substr(1, name.size() - 2);
  if (name.empty() || name.front() == '/') return name;
  // A current folder that has been removed holds no file and has no name: left as given.
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) return name;
  const std::string folder = cwd;
  return folder + (folder.back() == '/' ? "" : "/") + name;
}

}  // namespace

// The gate is made here because Create hands it to both worker threads. The Browser and Settings
// panes stay null until Create has made them, so their accessors must not be used before that.
CWorkspaceWnd::CWorkspaceWnd(IFrameWindow* frame, IPaneFactory* panes, QWidget* parent)
    : QWidget(parent),
      m_pFrame(frame),
      m_pPaneFactory(panes),
      m_gate(platform::MakeQtWindowGate()) {
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  setAcceptDrops(true);
  setCursor(Qt::SizeVerCursor);  // only the splitter bar is left uncovered by the panes
  setObjectName("workspace");
}

CWorkspaceWnd::~CWorkspaceWnd() {
  // Workers that wait for a delivery are released first, then told to end, then joined.
  m_gate->Close();
  if (m_pTypingCheck) m_pTypingCheck->Quit();
  m_threadCommand.Quit();
  m_threadFile.QuitWatcher();
  m_threadCommand.Join();
  m_threadFile.Join();
}

bool CWorkspaceWnd::Create(const std::string& commandLine) {
  using namespace ids;
  // Named relative to the folder the program was started in, not the one the settings restore.
  const std::string name = StartFileName(commandLine);
  // The three text panes, hidden, with their capacities and roles.
  if (!m_wndEdit.Create(IDC_EDITER, this, this)) return false;
  if (!m_wndCommand.Create(IDC_COMMAND, this, this)) return false;
  if (!m_wndServer.Create(IDC_SERVER, this, this)) return false;
  if (!m_pPaneFactory) return false;
  m_wndBrowser = m_pPaneFactory->CreateBrowserPane(QRect(), this, IDC_BROWSER);
  if (!m_wndBrowser) return false;
  m_wndBrowser->SetRightButtonUpHook([this](const QPoint&) { ShowContextMenu(); });
  m_wndBrowser->SetCookieHandler([this](const std::string& setCookie, const std::string& url) {
    if (CarriesCookies())
      m_cookies.Jar().SetCookie(setCookie, net::CookieOriginOf(url), time(nullptr));
  });
  m_dlgSetting = m_pPaneFactory->CreateSettingPane(IDD_SETTING, this);
  if (!m_dlgSetting) return false;
  m_dlgSetting->Widget()->hide();
  MakePaneRecords();
  m_dlgSetting->SetRecomposeCallback([this] {
    UpdateCommandLine();
    UpdateServerUrl();
  });
  m_dlgSetting->SetScriptUtf8Query([this] { return m_nFileCharSet == codec::CharSet::Utf8; });
  m_pTypingCheck = std::make_unique<CTypingCheck>(
      m_wndEdit, m_gate, [this](CTypingCheck::Context& c) { return CheckContext(c); });
  m_dlgSetting->SetCheckBoxCallback([this](int id) {
    if (id == IDC_SET_CHECKTYPING)
      m_pTypingCheck->SetEnabled(GetFieldNative(IDC_SET_CHECKTYPING) == "1");
  });
  connect(this, &CWorkspaceWnd::FileChanged, m_pTypingCheck.get(), &CTypingCheck::Schedule);

  m_threadCommand.SetOutput(editor::CPaneWriter(m_gate, &m_wndCommand));
  m_threadCommand.SetRunShown([this] { OnRunShown(); });
  if (!m_threadCommand.CreateThread()) return false;
  m_threadFile.SetWorkspace(
      m_gate, [this] { PromptReload(); },
      [] {
        platform::Prompts().MessageBox(res::TextUtf8(res::TextId::WatchError),
                                       res::LoadStringUtf8(IDS_TITLE), platform::MB_OK);
      });
  if (!m_threadFile.CreateThread()) return false;

  m_strRegKey = res::LoadString(IDS_REGKEY);
  LoadSettings();
  CreateHistory();
  m_cookies.Load(time(nullptr));
  m_wndEdit.SetLeftMargin(m_settings.LeftMargin);
  for (editor::CScriptEdit* pane : {&m_wndEdit, &m_wndCommand, &m_wndServer})
    pane->SetFaceName(m_settings.FontName);

  m_pRecentFileList =
      std::make_unique<CRecentFileList>(0, "Recent", "file%d", m_settings.RecentFiles, 30);
  m_pRecentFileList->ReadList();
  m_strFilter = res::TextUtf8(res::TextId::FileFilter);

  if (!OpenFile(codec::FsPath(name))) NewFile();
  return true;
}

bool CWorkspaceWnd::CanClose() {
  if (!SaveModified()) return false;
  m_threadCommand.Quit();
  m_threadFile.QuitWatcher();
  NoteStoreWrite(SaveSettings());
  m_cookies.Save(time(nullptr));  // a cookie file that cannot be written costs only cookies
  if (m_pRecentFileList) NoteStoreWrite(m_pRecentFileList->WriteList());
  return true;
}

void CWorkspaceWnd::LoadSettings() {
  workspace::LoadSettings(m_hKey, m_strRegKey, m_settings, *this);
  m_loadedSettings = workspace::HeldSettings(m_settings, *this);
}

bool CWorkspaceWnd::SaveSettings() {
  return workspace::SaveSettings(m_hKey, m_strRegKey, m_settings, *this, &m_loadedSettings);
}

void CWorkspaceWnd::NoteStoreWrite(bool written) {
  // The file keeps what it held; one word is enough for all the session's changes it lost.
  if (written || m_bStoreFailureTold) return;
  m_bStoreFailureTold = true;
  ShowMessage(res::TextId::CannotSaveSettings, platform::StoreFilePath(),
              platform::MB_OK | platform::MB_ICONEXCLAMATION);
}

void CWorkspaceWnd::PrintPane(PaneIndex index) {
  if (editor::CScriptEdit* text = Row(index).pText) text->PrintText(m_strPathName.Bytes());
}

// This and the three field methods below dereference the Settings pane unchecked, so they are
// valid only once Create has made it.
std::string CWorkspaceWnd::GetFieldText(int id) { return m_dlgSetting->GetFieldText(id); }

void CWorkspaceWnd::SetFieldText(int id, const std::string& text) {
  m_dlgSetting->SetFieldText(id, text);
}

std::string CWorkspaceWnd::GetFieldNative(int id) { return m_dlgSetting->GetFieldNative(id); }

void CWorkspaceWnd::SetFieldNative(int id, const std::string& text) {
  m_dlgSetting->SetFieldNative(id, text);
}

int CWorkspaceWnd::GetPointSize(PaneIndex pane) {
  const editor::CScriptEdit* text = Row(pane).pText;
  return text ? text->GetPointSize() : 0;
}

void CWorkspaceWnd::SetPointSize(PaneIndex pane, int points) {
  if (editor::CScriptEdit* text = Row(pane).pText) text->SetPointSize(points);
}

// Returns the message box's answer, so callers can act on the button chosen.
int CWorkspaceWnd::ShowMessage(res::TextId id, const std::string& path, unsigned type) {
  return platform::Prompts().MessageBox(res::Format(res::TextUtf8(id), path),
                                        res::LoadStringUtf8(ids::IDS_TITLE), type);
}

}  // namespace workspace
