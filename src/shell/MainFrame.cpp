#include "shell/MainFrame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include "editor/PaneStrip.h"
#include "platform/CapsLock.h"
#include "platform/Prompts.h"
#include "platform/QtFsText.h"
#include "platform/ShellOpen.h"
#include "res/Config.h"
#include "res/Ids.h"
#include "res/StringTable.h"
#include "res/Texts.h"
#include "shell/BrowserPane.h"
#include "shell/BundledIcon.h"
#include "shell/CgiApp.h"
#include "shell/CookieDlg.h"
#include "shell/SettingDlg.h"
#include "shell/UiText.h"

// The bundled toolbar pictures live in a static library; this keeps them linked in.
static void InitIconResources() { Q_INIT_RESOURCE(Icons); }

namespace shell {
namespace {

using namespace ids;
using res::PANE_COMMAND;
using res::PANE_COUNT;
using res::PANE_EDIT;
using res::PANE_SERVER;
using res::PaneIndex;

// The web engine hands keys on to objects of its own (the page's item) whose type information
// it does not export: the sanitizer's type check cannot verify them, though they are sound
// QObjects, so it is left out here.
__attribute__((no_sanitize("vptr"))) QWidget* AsWidget(QObject* o) {
  // isWidgetType() reads a flag that QObject keeps itself, so the cast is decided without the
  // run-time type information. Null and non-widget objects give null.
  return o && o->isWidgetType() ? static_cast<QWidget*>(o) : nullptr;
}

// A widget counts as inside itself, and a null on either side gives false. isAncestorOf stops at
// window borders, so a separate window owned by `outer` is not inside it.
bool Contains(const QWidget* outer, const QWidget* w) {
  return w && outer && (w == outer || outer->isAncestorOf(w));
}

unsigned VirtualKey(int key) {
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<unsigned>(key);  // 'A'..'Z'
  if (key >= Qt::Key_1 && key <= Qt::Key_9) return static_cast<unsigned>(key);  // '1'..'9'
  switch (key) {
    case Qt::Key_Backspace: return res::VK_BACK;
    case Qt::Key_Escape: return res::VK_ESCAPE;
    case Qt::Key_Insert: return res::VK_INSERT;
    case Qt::Key_Delete: return res::VK_DELETE;
    case Qt::Key_F3: return res::VK_F3;
    case Qt::Key_F4: return res::VK_F4;
    case Qt::Key_F5: return res::VK_F5;
    case Qt::Key_F6: return res::VK_F6;
    case Qt::Key_F7: return res::VK_F7;
    case Qt::Key_F8: return res::VK_F8;
    case Qt::Key_F9: return res::VK_F9;
    case Qt::Key_F10: return res::VK_F10;
    case Qt::Key_F11: return res::VK_F11;
    default: return 0;
  }
}

// The text is looked up as UTF-8 here, while the caption has to be UTF-8 already; that is why
// callers pass BoxTitle() and not AppTitle().
int ShowMessage(res::TextId text, const std::string& utf8Caption, unsigned type) {
  return platform::Prompts().MessageBox(res::TextUtf8(text), utf8Caption, type);
}

const std::string& BoxTitle() { return res::LoadStringUtf8(IDS_TITLE); }

const std::string& AppTitle() { return res::LoadString(IDS_TITLE); }

}  // namespace

CMainFrame::CMainFrame(CCgiApp* app) : m_pApp(app), m_wndWorkspace(this, &m_panes, &m_wndClient) {
  InitIconResources();
  setAttribute(Qt::WA_DeleteOnClose, false);
}

CMainFrame::~CMainFrame() {
  // The parts go before this object does, and their last signals must not reach it.
  m_bCreated = false;
  for (const QMetaObject::Connection& link : m_stateLinks) disconnect(link);
  qApp->removeEventFilter(this);
}

bool CMainFrame::LoadFrame(const std::string& commandLine) {
  if (m_bCreated) return false;
  setWindowTitle(ToQString(AppTitle()));
  if (!CreateMenu()) return false;

  // Main toolbar, status bar, address bar, browser toolbar, tab bar, workspace, rebar bands.
  if (!CreateToolBar(m_wndToolBar, IDR_MAINFRAME, true)) return false;
  if (!CreateStatusBar()) return false;
  if (!m_wndAddressBar.Create(this, this, QRect(0, 0, 280, 28), IDC_ADDRESSBAR)) return false;
  if (!CreateToolBar(m_wndBrowserBar, IDR_BROWSERBAR, false)) return false;
  if (!m_wndTabBar.Create(this, &m_wndClient, IDC_TABBAR)) return false;
  m_wndTabBar.show();

  auto* layout = new QVBoxLayout(&m_wndClient);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(&m_wndWorkspace, 1);
  layout->addWidget(&m_wndTabBar, 0);
  setCentralWidget(&m_wndClient);
  SetControlId(&m_wndWorkspace, AFX_IDW_PANE_FIRST);
  m_wndWorkspace.show();
  if (!m_wndWorkspace.Create(commandLine)) return false;
  m_debug.Attach();
  // The text panes are named by their tabs.
  const res::TextId names[] = {res::TextId::TabEdit, res::TextId::TabRun, res::TextId::TabServer};
  for (int index = 0; index < static_cast<int>(std::size(names)); ++index)
    if (editor::CScriptEdit* text = m_wndWorkspace.Row(static_cast<PaneIndex>(index)).pText)
      text->setAccessibleName(ToQString(res::Text(names[index])));
  m_wndBrowserBar.addSeparator();
  m_wndBrowserBar.addWidget(&m_wndPresets);
  m_wndPresets.Attach(m_wndWorkspace, SettingPane());

  // The three bands in their order, each movable with its handle.
  m_wndAddressBand.setObjectName(QStringLiteral("AddressBand"));
  m_wndAddressBand.setMovable(true);
  // The bar was made hidden; as a band it is shown with its band.
  QAction* band = m_wndAddressBand.addWidget(&m_wndAddressBar);
  band->setVisible(true);
  band->setEnabled(true);
  addToolBar(Qt::TopToolBarArea, &m_wndToolBar);
  addToolBar(Qt::TopToolBarArea, &m_wndAddressBand);
  addToolBar(Qt::TopToolBarArea, &m_wndBrowserBar);
  for (QToolBar* band : {&m_wndToolBar, &m_wndAddressBand, &m_wndBrowserBar})
    band->setAllowedAreas(Qt::TopToolBarArea);

  // The search bar under the bands, top edge only, hidden at once.
  if (!m_wndSearchBar.Create(this, IDD_SEARCHBAR, [this](int id) { OnCommand(id); })) return false;
  addDockWidget(Qt::TopDockWidgetArea, &m_wndSearchBar);
  m_wndSearchBar.hide();

  // The workspace selected its first pane while the bars did not exist yet.
  OnPaneSelected();
  LoadBarVisibility();

  m_wndSearchBar.SearchField()->installEventFilter(this);
  SettingPane().SetAcceleratorHook([this](QKeyEvent* e) {
    if (e->type() != QEvent::KeyPress) return false;
    const int cmd = AcceleratorCommand(*e);
    if (cmd) OnCommand(cmd);
    return cmd != 0;
  });
  qApp->installEventFilter(this);
  ConnectStateSignals();
  m_bCreated = true;
  UpdateCommandUI();
  return true;
}

void CMainFrame::ConnectStateSignals() {
  workspace::CWorkspaceWnd& ws = m_wndWorkspace;
  auto link = [this](const auto* sender, auto signal) {
    m_stateLinks.push_back(connect(sender, signal, this, &CMainFrame::UpdateCommandUI));
  };
  // The script's path and code, runs, the browser's history (the pane change comes as
  // OnPaneSelected).
  link(&ws, &workspace::CWorkspaceWnd::FileChanged);
  link(&ws, &workspace::CWorkspaceWnd::RunStarted);
  link(&ws, &workspace::CWorkspaceWnd::RunEnded);
  link(&BrowserPane(), &CBrowserPane::HistoryChanged);
  link(&ws.EditPane(), &editor::CTextWidget::ModifyChanged);
  link(&m_debug, &CDebugController::StateChanged);
  // The position indicator follows the caret, the selection and the focus.
  for (int index = 0; index < PANE_COUNT; ++index) {
    if (editor::CScriptEdit* text = ws.Row(static_cast<PaneIndex>(index)).pText) {
      link(text, &QsciScintilla::cursorPositionChanged);
      link(text, &QsciScintilla::selectionChanged);
    }
  }
  link(qApp, &QApplication::focusChanged);
  // Bars hidden by other means than their commands (a band's own menu, a dock's close box).
  for (QToolBar* band : {&m_wndToolBar, &m_wndAddressBand, &m_wndBrowserBar})
    link(band, &QToolBar::visibilityChanged);
  link(&m_wndSearchBar, &QDockWidget::visibilityChanged);
}

// The id is stored twice: the lambda carries it to OnCommand, and the action's data lets
// MenuAction find recent-file entries, which are in no map. The owner deletes the action.
QAction* CMainFrame::MakeAction(int id, const QString& text, QObject* owner) {
  auto* a = new QAction(text, owner);
  a->setData(id);
  a->setCheckable(res::IsCommandCheckable(id));
  connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
  return a;
}

bool CMainFrame::CreateMenu() {
  QMenuBar* bar = menuBar();
  for (const res::MenuPopup& popup : res::MainMenu()) {
    QMenu* menu = bar->addMenu(ToQString(popup.strTitle));
    // The first popup in the table is taken as the File menu, so moving another one in front of it
    // would move the recent-file entries too.
    if (!m_pFileMenu) m_pFileMenu = menu;
    for (const res::MenuItem& item : popup.items) {
      if (item.nId == ID_SEPARATOR) {
        menu->addSeparator();
        continue;
      }
      QAction* a = MakeAction(item.nId, ToQString(item.strText), menu);
      a->setStatusTip(ToQString(res::CommandPrompt(item.nId)));
      menu->addAction(a);
      // The placeholder is kept out of m_menuActions so that UpdateCommandUI cannot enable it;
      // UpdateRecentFileMenu alone sets its state.
      if (item.nId == ID_FILE_MRU_FILE1) {
        m_pRecentPlaceholder = a;
      } else {
        // The map allows duplicate ids, so a command that appears in more than one menu has its
        // state updated in all of them.
        m_menuActions.emplace(item.nId, a);
      }
    }
    // States are refreshed directly here and not through the idle timer, so the menu opens with
    // current values.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
      if (menu == m_pFileMenu) UpdateRecentFileMenu();
      UpdateCommandUI();
    });
  }
  // Both pointers are required because UpdateRecentFileMenu uses them without a check.
  return m_pFileMenu && m_pRecentPlaceholder;
}

bool CMainFrame::CreateToolBar(QToolBar& bar, int resourceId, bool prompts) {
  const auto& buttons = res::ToolBarButtons(resourceId);
  if (buttons.empty()) return false;
  bar.setParent(this);
  bar.setObjectName(resourceId == IDR_MAINFRAME ? QStringLiteral("ToolBar")
                                                : QStringLiteral("BrowserBar"));
  SetControlId(&bar, AFX_IDW_TOOLBAR);
  bar.setMovable(true);
  bar.setFloatable(false);
  bar.setIconSize(QSize(16, 16));
  bar.setToolButtonStyle(Qt::ToolButtonIconOnly);
  std::vector<std::pair<QPointer<QAction>, const res::ToolButton*>> unlit;
  for (const res::ToolButton& b : buttons) {
    if (b.nId == ID_SEPARATOR) {
      bar.addSeparator();
      continue;
    }
    // Only the main toolbar shows tool tips and status-bar prompts.
    const QString tip = prompts ? ToQString(res::CommandToolTip(b.nId)) : QString();
    QAction* a = MakeAction(b.nId, tip, &bar);
    a->setToolTip(tip);
    if (prompts) a->setStatusTip(ToQString(res::CommandPrompt(b.nId)));
    if (prompts)
      a->setIcon(ToolIcon(b));
    else
      unlit.emplace_back(a, &b);
    bar.addAction(a);
    // Named for screen readers also where the button shows no tool tip.
    if (QWidget* button = bar.widgetForAction(a))
      button->setAccessibleName(ToQString(res::CommandName(b.nId)));
    m_toolActions.emplace(b.nId, a);
  }
  // The other bar is hidden at start: its icons come when it is first shown, so that a start
  // does not look them up in the icon theme (milliseconds each under X).
  if (!unlit.empty()) {
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(&bar, &QToolBar::visibilityChanged, this,
                          [unlit = std::move(unlit), connection](bool visible) {
                            if (!visible) return;
                            for (const auto& [action, button] : unlit)
                              if (action) action->setIcon(ToolIcon(*button));
                            QObject::disconnect(*connection);
                          });
  }
  return true;
}

// The desktop's icon theme comes first, and the bundled picture is used where the theme has no
// icon of that name.
QIcon CMainFrame::ToolIcon(const res::ToolButton& button) {
  return QIcon::fromTheme(QString::fromLatin1(button.szIcon),
                          BundledIcon(QString::fromLatin1(button.szPicture)));
}

bool CMainFrame::CreateStatusBar() {
  SetControlId(&m_wndStatusBar, AFX_IDW_STATUS_BAR);
  setStatusBar(&m_wndStatusBar);
  m_wndIdle.setText(ToQString(res::LoadString(AFX_IDS_IDLEMESSAGE)));
  // Stretch 1 gives the message label the width that is left over. The indicators are added as
  // permanent widgets, so temporary status tips do not cover them.
  m_wndStatusBar.addWidget(&m_wndIdle, 1);
  // Each indicator is as wide as its placeholder text.
  const std::pair<QLabel*, res::TextId> indicators[] = {
      {&m_wndPos, res::TextId::PosPlaceholder},
      {&m_wndCharSet, res::TextId::CharsetPlaceholder},
      {&m_wndCaps, res::TextId::CapsIndicator},
  };
  // Matched to `indicators` by position, so a new indicator needs an entry at the same place in
  // both arrays.
  const int ids[] = {ID_INDICATOR_POS, ID_INDICATOR_CHARSET, ID_INDICATOR_CAPS};
  int n = 0;
  for (auto [label, placeholder] : indicators) {
    const QString text = ToQString(res::Text(placeholder));
    label->setText(text);
    // The minimum width keeps neighbours from shifting when the text changes or goes blank. A
    // placeholder measuring 40 pixels gives a label at least 48 wide.
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(text) + 8);
    label->setAlignment(Qt::AlignCenter);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    SetControlId(label, ids[n++]);
    m_wndStatusBar.addPermanentWidget(label);
  }
  // The text was needed only to measure the label; it stays blank until UpdateIndicatorCaps finds
  // the lock on.
  m_wndCaps.setText(QString());
  return true;
}

// ID_SEPARATOR selects the message label here, unlike in the menu and toolbar tables, where it
// marks a gap. Unknown ids give null.
QLabel* CMainFrame::Indicator(int id) {
  switch (id) {
    case ID_SEPARATOR: return &m_wndIdle;
    case ID_INDICATOR_POS: return &m_wndPos;
    case ID_INDICATOR_CHARSET: return &m_wndCharSet;
    case ID_INDICATOR_CAPS: return &m_wndCaps;
    default: return nullptr;
  }
}

QAction* CMainFrame::MenuAction(int id) const {
  auto it = m_menuActions.find(id);
  if (it != m_menuActions.end()) return it->second;
  for (QAction* a : m_recentActions)
    if (a->data().toInt() == id) return a;
  // The first recent-file id has two possible owners. With entries in the list the loop above
  // finds the real one; with an empty list the disabled placeholder is returned.
  return id == ID_FILE_MRU_FILE1 ? m_pRecentPlaceholder : nullptr;
}

QAction* CMainFrame::ToolAction(int id) const {
  auto it = m_toolActions.find(id);
  return it == m_toolActions.end() ? nullptr : it->second;
}

// ---- Recent files

void CMainFrame::UpdateRecentFileMenu() {
  // The old entries are taken out of the menu at once but deleted later, so an action whose signal
  // is still being handled is not destroyed under it.
  for (QAction* a : m_recentActions) {
    m_pFileMenu->removeAction(a);
    a->deleteLater();
  }
  m_recentActions.clear();
  workspace::CRecentFileList* list = m_wndWorkspace.RecentFiles();
  std::vector<workspace::CRecentFileList::MenuItem> items;
  if (list) {
    std::error_code ec;
    const std::string cwd = std::filesystem::current_path(ec).string();
    // If the working directory cannot be read, an empty string is passed in its place and the menu
    // is still built.
    items = list->GetMenuItems(ec ? std::string() : cwd);
  }
  // With no entries the placeholder stays, disabled.
  m_pRecentPlaceholder->setVisible(items.empty());
  m_pRecentPlaceholder->setEnabled(false);
  for (const auto& item : items) {
    QAction* a = MakeAction(item.nId, platform::FsToQString(item.text), m_pFileMenu);
    // Inserting before the placeholder keeps the list order: with A and B the menu becomes A,
    // placeholder, then A, B, placeholder, where the placeholder is now hidden.
    m_pFileMenu->insertAction(m_pRecentPlaceholder, a);
    m_recentActions.push_back(a);
  }
}

void CMainFrame::OnOpenRecentFile(int index) {
  // Opening, the failure message naming the script that stays open, and the removal of the
  // entry are the workspace's.
  m_wndWorkspace.OpenRecentFile(index);
}

// ---- Routing

void CMainFrame::OnCommand(int id) {
  // A command that has become disabled is not carried out (menu, button or key alike).
  const res::CommandInfo* info = res::FindCommand(id);
  if (info && !res::IsCommandEnabled(id, GetCommandContext())) return;
  OnCmdMsg(id);
}

// The frame tries first and the application object gets what is left, so an id handled in both
// places never reaches the application. False means that neither took it.
bool CMainFrame::OnCmdMsg(int id) {
  // The workspace window takes only the recent-file menu update, which the File menu asks
  // for as it opens; no command is carried out there.
  if (OnFrameCommand(id)) return true;
  return m_pApp && m_pApp->OnCmdMsg(id);
}

bool CMainFrame::OnFrameCommand(int id) {
  workspace::CWorkspaceWnd& ws = m_wndWorkspace;
  if (id >= ID_FILE_MRU_FILE1 && id <= ID_FILE_MRU_FILE16) {
    OnOpenRecentFile(id - ID_FILE_MRU_FILE1);
    return true;
  }
  if (id >= ID_PRESET_1 && id <= ID_PRESET_9) {
    m_wndPresets.Pick(id - ID_PRESET_1);
    return true;
  }
  for (const res::CommandInfo& c : res::Commands()) {
    if (c.nId == id && c.nBar >= 0) {
      ShowControlBar(c.nBar, !IsBarVisible(c.nBar));
      return true;
    }
  }
  if (m_debug.OnCommand(id)) return true;
  for (int pane = 0; pane < PANE_COUNT && id != 0; ++pane) {
    if (ws.Row(static_cast<PaneIndex>(pane)).nSelectCommand == id) {
      SelectPaneIndex(static_cast<PaneIndex>(pane));
      return true;
    }
  }
  switch (id) {
    case ID_FILE_NEW: ws.NewFile(); return true;
    case ID_FILE_OPEN: ws.OpenFileWithDialog(); return true;
    case ID_FILE_SAVE: ws.SaveFile(); return true;
    case ID_FILE_SAVE_AS: ws.SaveFileAs(); return true;
    case ID_FILE_PRINT: ws.PrintPane(res::ToPaneIndex(m_wndTabBar.GetCurSel())); return true;
    case ID_EDIT_COPY:
    case ID_EDIT_CUT:
    case ID_EDIT_PASTE:
    case ID_EDIT_UNDO: OnEditCommand(id); return true;
    case ID_VIEW_ROOTDIR:
      OnShellOpenFolder(SettingPane().GetFieldNative(IDC_SET_ROOTDIR));
      return true;
    case ID_VIEW_CURRENTDIR: {
      std::error_code ec;
      const std::filesystem::path cwd = std::filesystem::current_path(ec);
      if (!ec) platform::ShellOpen(platform::LocalFileUrl(cwd.string()));
      return true;
    }
    case ID_VIEW_COOKIES: {
      CCookieDlg view(ws.Cookies(), this);
      view.DoModal();
      return true;
    }
    case ID_HELP_ONLINE:
      platform::ShellOpen(QUrl(QString::fromUtf8(config::kOnlineHelpUrl)));
      return true;
    case ID_HELP_PROJECT:
      platform::ShellOpen(QUrl(QString::fromUtf8(config::kProjectUrl)));
      return true;
    case ID_WINDOW_SPLIT: ws.ToggleSplit(); return true;
    case ID_VIEW_HISTORY: OnViewHistory(); return true;
    case ID_VIEW_KEEPHISTORY: ws.SetKeepHistory(!ws.KeepsHistory()); return true;
    case ID_VIEW_WHOLE_OUTPUT: ws.ShowWholeOutput(ws.CurrentPaneIndex()); return true;
    case ID_RERUN: OnAddressRun(); return true;
    case ID_BROWSER_BACK: BrowserPane().GoBack(); return true;
    case ID_BROWSER_FORWARD: BrowserPane().GoForward(); return true;
    case ID_BROWSER_STOP: BrowserPane().Stop(); return true;
    case ID_BROWSER_REFRESH: BrowserPane().Refresh(); return true;
    case ID_BROWSER_HOME: BrowserPane().GoHome(); return true;
    case ID_BREAK: OnBreak(); return true;
    case ID_EDIT_GOLINE: OnEditGoLine(); return true;
    case ID_EDIT_SEARCH: OnEditSearch(); return true;
    case ID_EDIT_FIND: OnEditFind(); return true;
    case ID_EDIT_REPEAT: OnEditRepeat(); return true;
    case IDC_SEARCH_FIRST: OnSearchFirst(false); return true;
    case IDC_SEARCH_NEXT: OnSearchFirst(true); return true;
    case IDC_REPLACE: OnReplace(); return true;
    case IDC_REPLACE_ALL: OnReplaceAll(); return true;
    default: return false;
  }
}

CHistoryWnd* CMainFrame::OnViewHistory() {
  if (!m_pHistoryWnd) {
    const auto& history = m_wndWorkspace.History();
    if (!history) return nullptr;
    m_pHistoryWnd = new CHistoryWnd(
        history->Path(), [this](const history::Entry& entry) { m_wndWorkspace.ReplayEntry(entry); },
        this);
  }
  m_pHistoryWnd->Reload();
  m_pHistoryWnd->show();
  m_pHistoryWnd->raise();
  m_pHistoryWnd->activateWindow();
  m_pHistoryWnd->List()->setFocus();  // Enter does the newest entry again
  return m_pHistoryWnd;
}

void CMainFrame::OnShellOpenFolder(const std::string& path) {
  if (path.empty()) return;
  platform::ShellOpen(platform::LocalFileUrl(path));
}

void CMainFrame::SelectPaneIndex(PaneIndex index) {
  if (QWidget* pane = m_wndWorkspace.Pane(index)) m_wndWorkspace.SelectPane(pane);
}

void CMainFrame::OnBreak() {
  // A debug run ends wherever the user is: its current line may be on any pane.
  if (m_debug.IsActive()) {
    m_debug.Stop();
    return;
  }
  const PaneIndex tab = res::ToPaneIndex(m_wndTabBar.GetCurSel());
  // On the Server tab it stops the requests under way; without one it breaks as anywhere else.
  if (tab == PANE_SERVER && m_wndWorkspace.ServerRequests().CancelAll()) return;
  if (tab == PANE_COMMAND && !m_wndWorkspace.CommandThread().IsBreak())
    m_wndWorkspace.CommandThread().Break();
}

// ---- Command states

res::CommandContext CMainFrame::GetCommandContext() const {
  auto& ws = const_cast<workspace::CWorkspaceWnd&>(m_wndWorkspace);
  res::CommandContext c;
  c.nCurrentPane = ws.CurrentPaneIndex();
  c.bHasPath = !ws.PathName().empty();
  if (const CBrowserPane* browser = m_panes.BrowserPane()) {
    c.bCanBack = browser->m_bCanBack != 0;
    c.bCanForward = browser->m_bCanForward != 0;
  }
  for (int bar = 0; bar < res::BAR_COUNT; ++bar) c.bBarVisible[bar] = IsBarVisible(bar);
  c.bKeepHistory = ws.KeepsHistory();
  c.bOutputCut = ws.OffersWholeOutput(c.nCurrentPane);
  c.bDebugging = m_debug.IsActive();
  c.bDebugStopped = m_debug.IsStopped();
  return c;
}

// One snapshot serves the whole pass, so menu items and toolbar buttons of the same command always
// agree.
void CMainFrame::UpdateCommandUI() {
  if (!m_bCreated) return;
  const res::CommandContext ctx = GetCommandContext();
  auto apply = [&ctx](int id, QAction* a) {
    a->setEnabled(res::IsCommandEnabled(id, ctx));
    // setChecked does not emit triggered(), the signal MakeAction connects to, so setting a check
    // mark here never runs the command.
    if (a->isCheckable()) a->setChecked(res::IsCommandChecked(id, ctx));
  };
  for (auto& [id, a] : m_menuActions) apply(id, a);
  for (auto& [id, a] : m_toolActions) apply(id, a);
  UpdateIndicatorPos();
  UpdateIndicatorCharSet();
  UpdateIndicatorCaps();
}

// ---- Bars

bool CMainFrame::IsBarVisible(int bar) const {
  // isVisibleTo asks whether a bar would show if the frame did. Plain isVisible would report every
  // bar as hidden while the frame itself is not on screen, and that wrong answer could then be
  // saved.
  switch (bar) {
    case res::BAR_SEARCH: return m_wndSearchBar.isVisibleTo(this);
    case res::BAR_TOOL: return m_wndToolBar.isVisibleTo(this);
    case res::BAR_STATUS: return m_wndStatusBar.isVisibleTo(this);
    case res::BAR_ADDRESS: return m_wndAddressBand.isVisibleTo(this);
    case res::BAR_TAB: return m_wndTabBar.isVisibleTo(this);
    case res::BAR_BROWSER: return m_wndBrowserBar.isVisibleTo(this);
    default: return false;
  }
}

void CMainFrame::ShowControlBar(int bar, bool show) {
  QWidget* w = nullptr;
  switch (bar) {
    case res::BAR_SEARCH: w = &m_wndSearchBar; break;
    case res::BAR_TOOL: w = &m_wndToolBar; break;
    case res::BAR_STATUS: w = &m_wndStatusBar; break;
    case res::BAR_ADDRESS: w = &m_wndAddressBand; break;
    case res::BAR_TAB: w = &m_wndTabBar; break;
    case res::BAR_BROWSER: w = &m_wndBrowserBar; break;
    default: return;
  }
  w->setVisible(show);
  UpdateCommandUI();
}

void CMainFrame::LoadBarVisibility() {
  workspace::BarVisibility bars;
  if (!workspace::LoadBarVisibility(m_wndWorkspace.Key(), m_wndWorkspace.RegKey(), bars)) return;
  m_loadedBars = bars;
  ShowControlBar(res::BAR_TOOL, bars.ShowToolBar);
  ShowControlBar(res::BAR_STATUS, bars.ShowStatusBar);
  ShowControlBar(res::BAR_ADDRESS, bars.ShowAddressBar);
  ShowControlBar(res::BAR_TAB, bars.ShowTabBar);
  ShowControlBar(res::BAR_BROWSER, bars.ShowBrowserBar);
}

bool CMainFrame::SaveBarVisibility() {
  workspace::BarVisibility bars;
  bars.ShowToolBar = IsBarVisible(res::BAR_TOOL);
  bars.ShowStatusBar = IsBarVisible(res::BAR_STATUS);
  bars.ShowAddressBar = IsBarVisible(res::BAR_ADDRESS);
  bars.ShowTabBar = IsBarVisible(res::BAR_TAB);
  bars.ShowBrowserBar = IsBarVisible(res::BAR_BROWSER);
  // Written now rather than when the key goes with the window, so that a failure can be told.
  return workspace::SaveBarVisibility(m_wndWorkspace.Key(), m_wndWorkspace.RegKey(), bars,
                                      &m_loadedBars) &&
         m_wndWorkspace.Key().Close();
}

// ---- Window placement

namespace {

// The screen that shows most of `r`, else the primary one.
QScreen* ScreenOf(const QRect& r) {
  if (QScreen* s = QGuiApplication::screenAt(r.center())) return s;
  return QGuiApplication::primaryScreen();
}

}  // namespace

void CMainFrame::PlaceWindow() {
  workspace::WindowPlacement stored;
  const bool known =
      workspace::LoadWindowPlacement(m_wndWorkspace.Key(), m_wndWorkspace.RegKey(), stored);
  QRect client(stored.Left, stored.Top, stored.Width, stored.Height);
  const QScreen* screen = known ? ScreenOf(client) : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  if (!known) {
    // A useful first size: two thirds of the screen, at least 800 by 600, and large enough to
    // show the whole Settings pane, as far as the screen has room; in its middle.
    client.setSize(QSize(std::max(800, area.width() * 2 / 3), std::max(600, area.height() * 2 / 3))
                       .expandedTo(sizeHint()));
    client.moveCenter(area.center());
  }
  // Until the window manager tells its frame, reckon with a title bar and thin borders.
  const int border = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this);
  const int title = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
  FitToScreen(client, QMargins(border, title + border, border, border));
  if (known && stored.Maximized) setWindowState(windowState() | Qt::WindowMaximized);
  m_bFitPending = true;
}

void CMainFrame::FitToScreen(QRect client, QMargins frame) {
  const QScreen* screen = ScreenOf(client);
  if (!screen) return;
  const QRect room = screen->availableGeometry().marginsRemoved(frame);
  client.setSize(client.size().boundedTo(room.size()));
  client.moveLeft(std::clamp(client.left(), room.left(), room.right() + 1 - client.width()));
  client.moveTop(std::clamp(client.top(), room.top(), room.bottom() + 1 - client.height()));
  if (client != geometry()) setGeometry(client);
}

void CMainFrame::SaveWindowPlacement() {
  const bool maximized = isMaximized();
  const QRect normal = maximized ? normalGeometry() : geometry();
  if (normal.isEmpty()) return;
  workspace::WindowPlacement p{normal.left(), normal.top(), normal.width(), normal.height(),
                               maximized};
  workspace::SaveWindowPlacement(m_wndWorkspace.Key(), m_wndWorkspace.RegKey(), p);
}

void CMainFrame::FitToFrame() {
  if (!m_bFitPending || !isVisible()) return;
  const QRect outer = frameGeometry();
  const QRect inner = geometry();
  if (outer == inner) return;  // not framed yet
  m_bFitPending = false;
  if (isMaximized() || isFullScreen()) return;
  FitToScreen(inner, QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                              outer.right() - inner.right(), outer.bottom() - inner.bottom()));
}

// ---- User messages

intptr_t CMainFrame::OnAddressRun() {
  const std::string text = m_wndAddressBar.GetEditText();
  workspace::CWorkspaceWnd& ws = m_wndWorkspace;
  const PaneIndex pane = ws.CurrentPaneIndex();
  // Only a pane whose address field the bar shows runs again: Run, Server, Browser.
  if (const int field = ws.Row(pane).nAddressField) {
    SettingPane().SetFieldNative(field, text);
    ws.RunPaneAction(pane);
  }
  return 0;
}

intptr_t CMainFrame::OnAddressFontSize(intptr_t points) {
  const PaneIndex pane = m_wndWorkspace.CurrentPaneIndex();
  if (m_wndWorkspace.Row(pane).pText) m_wndWorkspace.SetPointSize(pane, static_cast<int>(points));
  return 1;
}

intptr_t CMainFrame::OnTabSelChange() {
  const PaneIndex index = res::ToPaneIndex(m_wndTabBar.GetCurSel());
  if (index != res::PANE_NONE) SelectPaneIndex(index);
  return 1;
}

intptr_t CMainFrame::OnPaneSelected() {
  workspace::CWorkspaceWnd& ws = m_wndWorkspace;
  const PaneIndex pane = ws.CurrentPaneIndex();
  if (pane == res::PANE_NONE) {
    m_wndAddressBar.SetEditText(std::string());
    m_wndAddressBar.SetComboText(std::string());
    return 1;
  }
  const workspace::PaneRecord& row = ws.Row(pane);
  m_wndAddressBar.SetEditReadOnly(row.nAddressField == 0);
  m_wndAddressBar.SetComboEnabled(row.pText != nullptr);
  std::string edit;
  if (row.bAddressShowsPath)
    edit = ws.PathName().Bytes();
  else if (row.nAddressField)
    edit = SettingPane().GetFieldNative(row.nAddressField);
  const std::string combo = row.pText ? std::to_string(ws.GetPointSize(pane)) : std::string();
  m_wndTabBar.SetCurSel(pane);
  m_wndAddressBar.SetEditText(edit);
  m_wndAddressBar.SetComboText(combo);
  UpdateCommandUI();
  return 1;
}

void CMainFrame::SetWindowText(const std::string& text) {
  setWindowTitle(platform::FsToQString(text));
}

// ---- Clipboard routing, line jump, search

void CMainFrame::OnEditCommand(int id) {
  QWidget* focus = QApplication::focusWidget();
  workspace::CWorkspaceWnd& ws = m_wndWorkspace;
  if (Contains(&ws.EditPane(), focus)) {
    editor::CScriptEdit& t = ws.EditPane();
    switch (id) {
      case ID_EDIT_COPY: t.Copy(); break;
      case ID_EDIT_CUT: t.Cut(); break;
      case ID_EDIT_PASTE: t.PasteSpecialText(); break;  // plain text only reaches the script
      case ID_EDIT_UNDO: t.Undo(); break;
    }
    return;
  }
  if (id == ID_EDIT_COPY && m_debug.Panel().CopyIfFocused(focus)) return;
  // The Run and Server panes only give their text away.
  for (int index = PANE_COMMAND; index < PANE_COUNT; ++index) {
    editor::CScriptEdit* pane = ws.Row(static_cast<PaneIndex>(index)).pText;
    if (!pane || !Contains(pane, focus)) continue;
    // The strip gives away its line, the headers unfolded under it their own selection.
    if (id != ID_EDIT_COPY) return;
    if (!(pane->Strip() && pane->Strip()->CopyIfFocused(focus))) pane->Copy();
    return;
  }
  QLineEdit* fields[] = {&m_wndAddressBar.Edit(), m_wndSearchBar.SearchField(),
                         m_wndSearchBar.ReplaceField(), m_debug.Panel().WatchField(),
                         m_debug.Panel().ConsoleField()};
  for (QLineEdit* f : fields) {
    if (!f || focus != f) continue;
    switch (id) {
      case ID_EDIT_COPY: f->copy(); break;
      case ID_EDIT_CUT: f->cut(); break;
      case ID_EDIT_PASTE: f->paste(); break;
      default: break;  // no undo in the bars' fields
    }
    return;
  }
}

void CMainFrame::OnEditGoLine() { m_wndWorkspace.GoToLine(m_wndWorkspace.ContextLine()); }

void CMainFrame::OnEditSearch() {
  ShowControlBar(res::BAR_SEARCH, true);
  if (!TextBesideScript()) SelectPaneIndex(PANE_EDIT);
  m_wndSearchBar.SetSearchText(m_wndWorkspace.ContextText(), m_wndWorkspace.ContextCode());
}

void CMainFrame::OnEditFind() {
  ShowControlBar(res::BAR_SEARCH, true);
  QLineEdit* field = m_wndSearchBar.SearchField();
  field->setFocus(Qt::ShortcutFocusReason);
  field->selectAll();
}

void CMainFrame::OnEditRepeat() {
  // Nothing to search for yet: the search bar, to type it in. Otherwise the next match, or
  // the first while the target has no search going.
  if (m_wndSearchBar.SearchField()->text().isEmpty()) {
    OnEditFind();
    return;
  }
  const editor::CScriptEdit* target = FindTarget();
  OnSearchFirst(target && target->HasMatch());
}

bool CMainFrame::CloseSearchBarOnEscape(const QKeyEvent& key, const QWidget* origin) {
  if (key.key() != Qt::Key_Escape || key.modifiers() != Qt::NoModifier ||
      !Contains(&m_wndSearchBar, origin))
    return false;
  if (key.type() == QEvent::KeyPress) {
    ShowControlBar(res::BAR_SEARCH, false);
    m_wndWorkspace.setFocus(Qt::ShortcutFocusReason);  // its proxy: the current pane
  }
  return true;
}

bool CMainFrame::TextBesideScript() const {
  const PaneIndex pane = m_wndWorkspace.CurrentPaneIndex();
  return m_wndWorkspace.Row(pane).pText && m_wndWorkspace.IsSplit(pane);
}

editor::CScriptEdit* CMainFrame::FindTarget() {
  // The script while it is in view, otherwise the current text pane.
  if (TextBesideScript()) return &m_wndWorkspace.EditPane();
  return m_wndWorkspace.Row(m_wndWorkspace.CurrentPaneIndex()).pText;
}

editor::CScriptEdit* CMainFrame::ReplaceTarget() {
  // Only the script is ever replaced in.
  editor::CScriptEdit* target = FindTarget();
  return target == &m_wndWorkspace.EditPane() ? target : nullptr;
}

void CMainFrame::OnSearchFirst(bool next) {
  // The search bar's texts go to the pane in the pane's code.
  editor::CScriptEdit* target = FindTarget();
  const std::string text =
      target ? m_wndSearchBar.SearchText(target->GetTextCode()) : std::string();
  // The target is tested first, so a pane with nothing to search ends in the same message as a
  // search that found nothing.
  const bool found = target && (next ? target->FindNext(text) : target->FindFirst(text));
  if (!found) ShowMessage(res::TextId::SearchEnd, BoxTitle(), platform::MB_OK);
}

void CMainFrame::OnReplace() {
  editor::CScriptEdit* target = ReplaceTarget();
  // A missing target and a ReplaceMatch that returns false share one message. Both texts are
  // fetched in the target's own code so that they compare with its contents.
  if (!target || !target->ReplaceMatch(m_wndSearchBar.SearchText(target->GetTextCode()),
                                       m_wndSearchBar.ReplaceText(target->GetTextCode())))
    ShowMessage(res::TextId::ReplaceFailed, BoxTitle(), platform::MB_OK);
}

void CMainFrame::OnReplaceAll() {
  if (ShowMessage(res::TextId::ReplaceAllQuestion, res::TextUtf8(res::TextId::ConfirmCaption),
                  platform::MB_YESNO | platform::MB_ICONEXCLAMATION) != platform::IDYES)
    return;
  // Looked up after the question is answered, because the box runs its own event loop and the
  // choice should rest on the state at that moment.
  editor::CScriptEdit* target = ReplaceTarget();
  if (!target) {
    ShowMessage(res::TextId::ReplaceAllFailed, BoxTitle(), platform::MB_OK);
    return;
  }
  target->ReplaceAll(m_wndSearchBar.SearchText(target->GetTextCode()),
                     m_wndSearchBar.ReplaceText(target->GetTextCode()));
}

// ---- Status indicators

void CMainFrame::UpdateIndicatorPos() {
  QWidget* focus = QApplication::focusWidget();
  editor::CScriptEdit* pane = nullptr;
  for (int index = 0; index < PANE_COUNT && !pane; ++index) {
    editor::CScriptEdit* text = m_wndWorkspace.Row(static_cast<PaneIndex>(index)).pText;
    if (text && Contains(text, focus)) pane = text;
  }
  if (!pane) {
    m_wndPos.setText(QString());
    return;
  }
  int start = 0;
  int end = 0;
  pane->GetSel(start, end);
  const int line = pane->LineFromChar(start);
  const int column = start - pane->LineIndex(line);
  m_wndPos.setText(
      ToQString(res::Format(res::Text(res::TextId::PosFormat), std::to_string(line + 1),
                            std::to_string(column + 1), std::string(), std::string())));
}

void CMainFrame::UpdateIndicatorCharSet() {
  res::TextId name;
  switch (m_wndWorkspace.FileCharSet()) {
    case codec::CharSet::Euc: name = res::TextId::CharsetEuc; break;
    case codec::CharSet::Sjis: name = res::TextId::CharsetSjis; break;
    case codec::CharSet::Ascii: name = res::TextId::CharsetAscii; break;
    case codec::CharSet::Utf8: name = res::TextId::CharsetUtf8; break;
    default: return;  // stays as it was
  }
  m_wndCharSet.setText(ToQString(res::Text(name)));
}

void CMainFrame::UpdateIndicatorCaps() {
  // The platform's answer wins when there is one. Otherwise the value that eventFilter flips on
  // Caps Lock presses is kept.
  if (const auto state = platform::CapsLockState()) m_bCapsLock = *state;
  m_wndCaps.setText(m_bCapsLock ? ToQString(res::Text(res::TextId::CapsIndicator)) : QString());
}

// ---- Accelerators, activation, focus, close

int CMainFrame::AcceleratorCommand(const QKeyEvent& event) {
  const unsigned vk = VirtualKey(event.key());
  if (!vk) return 0;
  // Only Shift, Control and Alt are passed on, so other modifiers, such as the keypad flag, do not
  // keep a key from matching.
  unsigned mods = 0;
  const Qt::KeyboardModifiers m = event.modifiers();
  if (m & Qt::ShiftModifier) mods |= res::FSHIFT;
  if (m & Qt::ControlModifier) mods |= res::FCONTROL;
  if (m & Qt::AltModifier) mods |= res::FALT;
  return res::FindAccelerator(vk, mods);
}

bool CMainFrame::IsOwnWidget(const QWidget* w) const {
  // A floating dock widget is a window of its own, so window() would not lead from its fields to
  // the frame; the search bar is therefore tested separately. Widgets in dialogs are not counted
  // as the frame's own.
  return w && (w->window() == this || Contains(&m_wndSearchBar, w));
}

bool CMainFrame::InSettingsPane(const QWidget* w) {
  return m_panes.SettingPane() && Contains(m_panes.SettingPane(), w);
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // The window is first shown on the screen once the window manager has framed it.
  if (type == QEvent::Expose && m_bFitPending && watched == static_cast<QObject*>(windowHandle()))
    FitToFrame();
  if (type == QEvent::KeyPress || type == QEvent::ShortcutOverride) {
    QWidget* w = AsWidget(watched);
    auto* key = static_cast<QKeyEvent*>(event);
    // Counted once, where the key arrives first, not again as it travels up the parents.
    if (type == QEvent::KeyPress && key->key() == Qt::Key_CapsLock &&
        (w == QApplication::focusWidget() || !QApplication::focusWidget())) {
      m_bCapsLock = !m_bCapsLock;
      if (m_bCreated) UpdateIndicatorCaps();
    }
    if (m_bCreated && IsOwnWidget(w) && !QApplication::activeModalWidget()) {
      if (const int cmd = AcceleratorCommand(*key)) {
        // The key's origin is the focus widget while the event travels up its parents.
        QWidget* focus = QApplication::focusWidget();
        const QWidget* origin = Contains(w, focus) ? focus : w;
        // The Settings pane applies the table itself and lets the key reach its field.
        if (InSettingsPane(origin)) return false;
        // Esc in the search bar closes it instead of breaking a run.
        if (CloseSearchBarOnEscape(*key, origin)) {
          event->accept();
          return true;
        }
        if (type == QEvent::ShortcutOverride) {
          event->accept();
          return true;
        }
        OnCommand(cmd);
        return true;
      }
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && m_bCreated) {
    m_wndWorkspace.FileThread().SetActive(isActiveWindow());
    UpdateIndicatorCaps();  // the lock may have changed in another window meanwhile
  }
}

void CMainFrame::focusInEvent(QFocusEvent* event) {
  QMainWindow::focusInEvent(event);
  // The frame has no input of its own, so focus that lands on it is handed to the workspace.
  m_wndWorkspace.setFocus();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  if (!m_wndWorkspace.CanClose()) {
    event->ignore();
    return;
  }
  SaveWindowPlacement();  // before the bars' save closes the key
  m_wndWorkspace.NoteStoreWrite(SaveBarVisibility());
  event->accept();
}

}  // namespace shell
