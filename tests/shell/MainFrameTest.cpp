// The real main frame around the real workspace window: bars, command states, accelerators,
// the four user messages, the store, the close sequence, search, status and clipboard.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

#include "codec/TextCodec.h"
#include "editor/PaneStrip.h"
#include "platform/ShellOpen.h"
#include "platform/UserStore.h"
#include "res/Commands.h"
#include "res/Config.h"
#include "res/Ids.h"
#include "shell/BrowserPane.h"
#include "shell/CgiApp.h"
#include "shell/MainFrame.h"
#include "shell/SettingDlg.h"
#include "shell/UiText.h"
#include "support/Lighttpd.h"
#include "support/ScriptedPrompts.h"
#include "support/TempDir.h"

namespace {

using namespace ids;
using namespace workspace;  // pane indices

constexpr int kSelect[] = {ID_SELECT_EDITER, ID_SELECT_COMMAND, ID_SELECT_SERVER, ID_SELECT_BROWSER,
                           ID_SELECT_SETTING};
using shell::FromQString;
using shell::ToQString;

std::string ReadStore() {
  std::ifstream in(platform::StoreFilePath(), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Lets the event loop run until `done` holds, for at most `seconds`.
bool WaitFor(const std::function<bool()>& done, int seconds = 5) {
  for (int i = 0; i < seconds * 100 && !done(); ++i) QTest::qWait(10);
  return done();
}

class MainFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::remove(platform::StoreFilePath());
    test::Prompts().Clear();
    platform::SetShellOpener([this](const QUrl& url) { opened.push_back(url); });
    Start();
  }
  void TearDown() override {
    app.reset();
    platform::SetShellOpener(nullptr);
    test::Prompts().Clear();
  }

  void Start(const std::string& commandLine = std::string()) {
    app = std::make_unique<shell::CCgiApp>();
    ASSERT_TRUE(app->InitInstance(commandLine));
    frame = app->MainFrame();
    frame->resize(800, 600);
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
  }
  // Ends the program as its close box does; true when the window went.
  bool Close() {
    const bool closed = frame->close();
    if (closed) {
      app.reset();
      frame = nullptr;
    }
    return closed;
  }

  workspace::CWorkspaceWnd& Ws() { return frame->Workspace(); }
  int Pane() { return Ws().CurrentPaneIndex(); }
  void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget();
    QTest::keyClick(target ? target : frame, key, mods);
  }
  std::string Field(int id) { return frame->SettingPane().GetFieldText(id); }
  std::string EditText() { return Ws().EditPane().GetWholeText(); }
  void TypeInEdit(const char* text) {
    Ws().EditPane().setFocus();
    QTest::keyClicks(&Ws().EditPane(), text);
  }
  std::vector<test::ShownMessage> Messages() { return test::Prompts().Messages(); }
  std::string SavedScript(const test::TempDir& dir) {
    const std::string path = dir.Write("s.cgi", "print 1;\r\n");
    EXPECT_TRUE(Ws().OpenFile(codec::FsPath(path)));
    return path;
  }

  std::unique_ptr<shell::CCgiApp> app;
  shell::CMainFrame* frame = nullptr;
  std::vector<QUrl> opened;
};

TEST_F(MainFrameTest, FirstStartShowsTheBarsOfTheDefaultRecord) {
  EXPECT_EQ(FromQString(frame->windowTitle()).find("Morvane") != std::string::npos, true);
  EXPECT_TRUE(frame->ToolBar().isVisible());
  EXPECT_TRUE(frame->StatusBar().isVisible());
  EXPECT_TRUE(frame->AddressBand().isVisible());
  EXPECT_TRUE(frame->TabBar().isVisible());
  EXPECT_FALSE(frame->BrowserBar().isVisible());
  EXPECT_FALSE(frame->SearchBar().isVisible());
  EXPECT_EQ(frame->TabBar().GetCurSel(), 0);
  EXPECT_EQ(frame->TabBar().height(), 25);
  EXPECT_EQ(frame->AddressBar().height(), 28);
  EXPECT_EQ(frame->Indicator(ID_INDICATOR_CHARSET)->text(), "SJIS");  // a new script
  EXPECT_EQ(frame->Indicator(0)->text(), " ");
  // The tab bar sits under the workspace window, above the status bar.
  const QPoint tabs = frame->TabBar().mapTo(frame, QPoint(0, 0));
  EXPECT_GT(tabs.y(), Ws().mapTo(frame, QPoint(0, 0)).y());
  EXPECT_LT(tabs.y(), frame->StatusBar().mapTo(frame, QPoint(0, 0)).y());
}

// What a screen reader calls a widget. A combo box's accessible name on Linux is its value
// (its label comes as a relation): for one, the name it was given.
std::string AccessibleName(QWidget* w) {
  if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->accessibleName().toStdString();
  QAccessibleInterface* a = w ? QAccessible::queryAccessibleInterface(w) : nullptr;
  return a ? a->text(QAccessible::Name).toStdString() : std::string("(no widget)");
}

// The text panes by their tabs, the address bar's two fields, every Settings field by its
// label (its buddy) or the group around it, and every main toolbar button by its tool tip,
// menu label or prompt, while the buttons' tool tips stay as they were.
TEST_F(MainFrameTest, ScreenReadersFindANameForEveryPaneFieldAndButton) {
  const std::pair<int, const char*> panes[] = {
      {PANE_EDIT, "編集"}, {PANE_COMMAND, "実行"}, {PANE_SERVER, "サーバー"}};
  for (const auto& [pane, name] : panes)
    EXPECT_EQ(AccessibleName(Ws().Row(static_cast<res::PaneIndex>(pane)).pText), name);
  EXPECT_EQ(AccessibleName(&frame->AddressBar().Edit()), "アドレス");
  EXPECT_EQ(AccessibleName(&frame->AddressBar().Combo()), "文字サイズ");

  struct Field {
    int id;
    const char* name;
    bool byLabel;  // else by its group box, or its own text
  };
  const Field fields[] = {
      {IDC_SET_COMMAND, "実行するコマンドライン　（編集するファイル名は除く）", true},
      {IDC_SET_ROOTDIR, "WEBサーバーのルートディレクトリ", true},
      {IDC_SET_SERVER, "サーバー名", true},
      {IDC_SET_RUNLINE, "実行される コマンドライン", true},
      {IDC_SET_URL, "実行される WEBサーバーのＵＲＬ", true},
      {IDC_SET_OPTION, "オプション　（メソッドがＨＥＡＤの場合に有効）", true},
      {IDC_SET_METHOD, "メソッド", true},
      {IDC_SET_STREAM, "ストリーム   (メソッドがGET、POSTの場合に有効)", false},
      {IDC_SET_CGIENV, "CGI/1.1 の環境変数をすべて渡す", false},
      {IDC_SET_CARRYCOOKIES, "クッキーを引き継ぐ", false},
      {IDC_SET_EXTRAENV, "追加の環境変数　（名前=値、HTTP_～ はヘッダーにも）", false},
  };
  const shell::CSettingDlg& settings = frame->SettingPane();
  for (const Field& f : fields) {
    SCOPED_TRACE(f.name);
    QWidget* field = settings.Control(f.id);
    EXPECT_EQ(AccessibleName(field), f.name);
    QLabel* buddyOf = nullptr;
    for (QWidget* w : settings.Builder().Controls())
      if (auto* label = qobject_cast<QLabel*>(w); label && label->buddy() == field) buddyOf = label;
    EXPECT_EQ(buddyOf != nullptr, f.byLabel);
    if (buddyOf) {
      EXPECT_EQ(buddyOf->text().toStdString(), f.name);
    }
  }

  const std::pair<int, const char*> buttons[] = {
      {ID_FILE_NEW, "新規作成"},
      {ID_FILE_OPEN, "開く"},
      {ID_FILE_SAVE, "上書き保存"},
      {ID_EDIT_UNDO, "元に戻す"},
      {ID_EDIT_CUT, "切り取り"},
      {ID_EDIT_COPY, "ｺﾋﾟｰ"},
      {ID_EDIT_PASTE, "貼り付け"},
      {ID_FILE_PRINT, "印刷"},
      {ID_WINDOW_SPLIT, "分割ウインドウにします。"},
      {ID_RERUN, "再度、実行します。"},
  };
  for (const auto& [id, name] : buttons) {
    SCOPED_TRACE(name);
    QAction* action = frame->ToolAction(id);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(AccessibleName(frame->ToolBar().widgetForAction(action)), name);
  }
  for (int id : {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, ID_FILE_PRINT, ID_WINDOW_SPLIT, ID_RERUN})
    EXPECT_TRUE(frame->ToolAction(id)->toolTip().isEmpty()) << id;
}

TEST_F(MainFrameTest, EveryEnableAndCheckRuleOnTheFrame) {
  test::TempDir dir;
  struct Case {
    int pane;
    bool path;
    bool back, forward;
    // split/rerun, back, forward, stop/refresh/home
    bool split, bBack, bForward, bOthers;
  } cases[] = {
      {PANE_EDIT, false, true, true, false, false, false, false},
      {PANE_COMMAND, false, true, true, true, false, false, false},
      {PANE_SERVER, false, false, false, true, false, false, false},
      {PANE_BROWSER, false, true, true, true, true, false, false},
      {PANE_BROWSER, true, false, true, true, false, true, true},
      {PANE_BROWSER, true, true, false, true, true, false, true},
      {PANE_SETTING, true, true, true, false, false, false, false},
  };
  for (const Case& c : cases) {
    if (c.path && Ws().PathName().empty()) SavedScript(dir);
    frame->OnCommand(kSelect[c.pane]);
    ASSERT_EQ(Pane(), c.pane);
    frame->BrowserPane().m_bCanBack = c.back;
    frame->BrowserPane().m_bCanForward = c.forward;
    frame->UpdateCommandUI();
    auto enabled = [&](int id) { return frame->ToolAction(id)->isEnabled(); };
    EXPECT_EQ(enabled(ID_WINDOW_SPLIT), c.split) << c.pane;
    EXPECT_EQ(enabled(ID_RERUN), c.split) << c.pane;
    EXPECT_EQ(enabled(ID_BROWSER_BACK), c.bBack) << c.pane << c.path;
    EXPECT_EQ(enabled(ID_BROWSER_FORWARD), c.bForward) << c.pane << c.path;
    for (int id : {ID_BROWSER_STOP, ID_BROWSER_REFRESH, ID_BROWSER_HOME})
      EXPECT_EQ(enabled(id), c.bOthers) << id << " pane " << c.pane;
    for (int id :
         {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, ID_EDIT_UNDO, ID_EDIT_COPY, ID_FILE_PRINT})
      EXPECT_TRUE(enabled(id)) << id;
    for (int id : {ID_FILE_SAVE_AS, ID_APP_EXIT, ID_VIEW_ROOTDIR, ID_HELP_ONLINE, ID_APP_ABOUT})
      EXPECT_TRUE(frame->MenuAction(id)->isEnabled()) << id;
  }

  // The View menu checks follow the bars, shown when the menu opens.
  QMenu* view = nullptr;
  for (QAction* a : frame->menuBar()->actions())
    if (a->menu() && a->menu()->actions().contains(frame->MenuAction(ID_VIEW_TABBAR)))
      view = a->menu();
  ASSERT_NE(view, nullptr);
  frame->OnCommand(ID_VIEW_TABBAR);
  frame->OnCommand(ID_VIEW_BROWSERBAR);
  emit view->aboutToShow();
  EXPECT_FALSE(frame->MenuAction(ID_VIEW_TABBAR)->isChecked());
  EXPECT_TRUE(frame->MenuAction(ID_VIEW_BROWSERBAR)->isChecked());
  EXPECT_TRUE(frame->MenuAction(ID_VIEW_TOOLBAR)->isChecked());
  EXPECT_FALSE(frame->MenuAction(ID_VIEW_SEARCHBAR)->isChecked());
  // The toolbar command hides the main toolbar, never the browser toolbar.
  frame->OnCommand(ID_VIEW_TOOLBAR);
  EXPECT_FALSE(frame->ToolBar().isVisible());
  EXPECT_TRUE(frame->BrowserBar().isVisible());
}

// Both toolbars show their pictures (the theme's, else the program's own) once shown, the
// browser toolbar, hidden at start, included.
TEST_F(MainFrameTest, EveryToolButtonShowsItsPictureOnceItsBarIsShown) {
  frame->ShowControlBar(res::BAR_BROWSER, true);
  ASSERT_TRUE(frame->BrowserBar().isVisible());
  for (auto [bar, id] : {std::pair<QToolBar*, int>{&frame->ToolBar(), IDR_MAINFRAME},
                         {&frame->BrowserBar(), IDR_BROWSERBAR}}) {
    const QList<QAction*> actions = bar->actions();
    const std::vector<res::ToolButton>& buttons = res::ToolBarButtons(id);
    // The browser toolbar ends with the named request sets: a separator and their list.
    const qsizetype sets = id == IDR_BROWSERBAR ? 2 : 0;
    ASSERT_EQ(actions.size(), static_cast<qsizetype>(buttons.size()) + sets);
    for (size_t i = 0; i < buttons.size(); ++i) {
      if (buttons[i].nId == ID_SEPARATOR) continue;
      SCOPED_TRACE(buttons[i].szPicture);
      const QIcon expected = QIcon::fromTheme(QString::fromLatin1(buttons[i].szIcon),
                                              QIcon(QString::fromLatin1(buttons[i].szPicture)));
      const QImage shown = actions[static_cast<qsizetype>(i)]->icon().pixmap(16).toImage();
      EXPECT_FALSE(shown.isNull());
      EXPECT_EQ(shown, expected.pixmap(16).toImage());
    }
  }
}

TEST_F(MainFrameTest, AcceleratorsCutNeverExitAndTheFileMenuKeysWork) {
  TypeInEdit("hello");
  Ws().EditPane().selectAll();
  QApplication::clipboard()->clear();
  Key(Qt::Key_X, Qt::ControlModifier);
  EXPECT_TRUE(frame->isVisible());
  EXPECT_EQ(EditText(), "");
  EXPECT_EQ(QApplication::clipboard()->text(), "hello");

  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(EditText(), "hello");
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(EditText(), "");

  // The keys the File menu shows.
  Ws().EditPane().SetModify(false);
  test::TempDir dir;
  const std::string path = SavedScript(dir);
  Key(Qt::Key_O, Qt::ControlModifier);  // the open dialog (cancelled)
  ASSERT_EQ(test::Prompts().FileRequests().size(), 1u);
  EXPECT_TRUE(test::Prompts().FileRequests()[0].bOpen);
  TypeInEdit("x");
  Key(Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(test::TempDir::Read(path), "xprint 1;\r\n");
  EXPECT_FALSE(Ws().EditPane().GetModify());
  Key(Qt::Key_N, Qt::ControlModifier);  // nothing to save: a new script at once
  EXPECT_TRUE(Ws().PathName().empty());
  EXPECT_EQ(EditText(), "");
  EXPECT_TRUE(Messages().empty());
  // No printer can be reached: the print command says so.
  setenv("CUPS_SERVER", "127.0.0.1:9", 1);
  Key(Qt::Key_P, Qt::ControlModifier);
  unsetenv("CUPS_SERVER");
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].text, "印刷するプリンタが登録されていません。");
}

TEST_F(MainFrameTest, FunctionKeysSelectPanesAndEscBreaksOnlyOnTheRunTab) {
  Key(Qt::Key_F7);
  EXPECT_EQ(Pane(), PANE_BROWSER);
  EXPECT_EQ(frame->TabBar().GetCurSel(), 3);
  Key(Qt::Key_F8);
  EXPECT_EQ(Pane(), PANE_SETTING);
  EXPECT_EQ(frame->TabBar().GetCurSel(), 4);
  // In the Settings pane the table applies and the key then reaches the field itself.
  auto* option = qobject_cast<QLineEdit*>(frame->SettingPane().Control(IDC_SET_OPTION));
  ASSERT_NE(option, nullptr);
  option->setFocus();
  QTest::keyClicks(option, "abc");
  option->selectAll();
  Key(Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(option->text(), "");
  EXPECT_EQ(QApplication::clipboard()->text(), "abc");
  Key(Qt::Key_F4);
  EXPECT_EQ(Pane(), PANE_EDIT);

  // A run that lasts.
  test::TempDir dir;
  SavedScript(dir);
  frame->SettingPane().SetFieldText(IDC_SET_COMMAND, "/bin/sh -c \"sleep 5\"");
  Key(Qt::Key_F5);
  ASSERT_EQ(Pane(), PANE_COMMAND);
  ASSERT_FALSE(Ws().CommandThread().IsBreak());
  frame->TabBar().SetCurSel(0);  // the rule reads the tab, not the pane
  Key(Qt::Key_Escape);
  EXPECT_FALSE(Ws().CommandThread().IsBreak());
  frame->TabBar().SetCurSel(1);
  frame->OnCommand(ID_VIEW_TABBAR);  // hidden, the tab still counts
  Key(Qt::Key_Escape);
  EXPECT_TRUE(Ws().CommandThread().IsBreak());
}

// A pane key pressed in a Settings field is carried out once, also when the pane it selects
// takes the focus away from the field before the field has passed the key on.
TEST_F(MainFrameTest, APaneKeyInASettingsFieldIsCarriedOutOnce) {
  test::TempDir dir;
  SavedScript(dir);
  frame->SettingPane().SetFieldText(IDC_SET_COMMAND, "/bin/sh -c \"sleep 5\"");
  for (const int field : {IDC_SET_METHOD, IDC_SET_OPTION}) {
    SCOPED_TRACE(field);
    Key(Qt::Key_F8);
    ASSERT_EQ(Pane(), PANE_SETTING);
    frame->SettingPane().Control(field)->setFocus();
    QSignalSpy runs(&Ws(), &workspace::CWorkspaceWnd::RunStarted);
    Key(Qt::Key_F5);
    EXPECT_EQ(Pane(), PANE_COMMAND);
    EXPECT_EQ(runs.count(), 1) << "a second run broke the first one off";
  }
}

TEST_F(MainFrameTest, TheKeyboardFocusNeverStaysInAHiddenPane) {
  auto focus = [] { return QApplication::focusWidget(); };
  auto position = [&] {
    frame->UpdateCommandUI();
    return FromQString(frame->Indicator(ID_INDICATOR_POS)->text());
  };
  TypeInEdit("print 1;");
  Ws().EditPane().SetModify(false);
  EXPECT_EQ(position(), test::Sj(" 1 行、9 列"));

  // Settings: its first field; typed keys and Tab stay in the pane.
  Key(Qt::Key_F8);
  QWidget* command = frame->SettingPane().Control(IDC_SET_COMMAND);
  EXPECT_EQ(focus(), command);
  const std::string before = Field(IDC_SET_COMMAND);
  QTest::keyClicks(focus(), "zzz");
  EXPECT_EQ(Field(IDC_SET_COMMAND), before + "zzz");
  EXPECT_EQ(EditText(), "print 1;");
  EXPECT_FALSE(Ws().EditPane().GetModify());
  Key(Qt::Key_Tab);
  EXPECT_EQ(focus(), frame->SettingPane().Control(IDC_SET_ROOTDIR));
  EXPECT_EQ(position(), "");

  // Run and Server: their text. The Run pane is split: focus given to the script stays
  // there, and goes to the Run pane when the split is undone and the script hidden.
  Ws().Settings().SplitCommand = 1;
  Key(Qt::Key_F5);
  EXPECT_EQ(focus(), &Ws().CommandPane());
  Ws().EditPane().setFocus();
  Key(Qt::Key_F5);
  EXPECT_EQ(focus(), &Ws().EditPane());
  frame->OnCommand(ID_WINDOW_SPLIT);
  EXPECT_FALSE(Ws().EditPane().isVisible());
  EXPECT_EQ(focus(), &Ws().CommandPane());
  frame->OnCommand(ID_WINDOW_SPLIT);  // the script shows again; the focus stays put
  EXPECT_EQ(focus(), &Ws().CommandPane());
  Key(Qt::Key_F6);
  EXPECT_EQ(focus(), &Ws().ServerPane());

  // Browser: the pane itself while it shows its status text (no saved script yet).
  Key(Qt::Key_F7);
  EXPECT_EQ(focus(), static_cast<QWidget*>(&frame->BrowserPane()));
  EXPECT_EQ(position(), "");
  // A field of a bar keeps the focus: only a hidden one loses it.
  frame->AddressBar().Edit().setFocus();
  Key(Qt::Key_F8);
  EXPECT_EQ(focus(), &frame->AddressBar().Edit());
  Key(Qt::Key_F4);
  EXPECT_EQ(focus(), &Ws().EditPane());

  // With a saved script the Browser pane shows the page, and the page takes the keys.
  test::TempDir dir;
  SavedScript(dir);
  frame->SettingPane().SetFieldNative(IDC_SET_ROOTDIR, dir.Path().string());
  frame->SettingPane().SetFieldText(IDC_SET_SERVER, "127.0.0.1:9");  // nothing listens there
  Key(Qt::Key_F7);
  QWidget* view = frame->BrowserPane().m_browser.View();
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(focus() == view || view->isAncestorOf(focus()));
  EXPECT_EQ(position(), "");
}

TEST_F(MainFrameTest, TheFramesPreferredSizeShowsTheWholeSettingsPane) {
  frame->resize(frame->sizeHint());
  Key(Qt::Key_F8);
  QApplication::processEvents();  // scroll bars follow through queued calls
  shell::CSettingDlg& pane = frame->SettingPane();
  EXPECT_GE(pane.width(), pane.sizeHint().width());
  EXPECT_GE(pane.height(), pane.sizeHint().height());
  EXPECT_FALSE(pane.ScrollArea()->verticalScrollBar()->isVisible());
  EXPECT_FALSE(pane.ScrollArea()->horizontalScrollBar()->isVisible());
  // Smaller than that, the pane scrolls instead of cutting the stream box off.
  frame->resize(frame->width(), frame->height() - 150);
  QApplication::processEvents();
  EXPECT_TRUE(pane.ScrollArea()->verticalScrollBar()->isVisible());
}

TEST_F(MainFrameTest, UserMessages) {
  // 32869 with the Edit pane: nothing.
  frame->AddressBar().SetEditText("/bin/echo edited");
  EXPECT_EQ(frame->OnAddressRun(), 0);
  EXPECT_EQ(Field(IDC_SET_RUNLINE).find("edited"), std::string::npos);

  // 32870: the current text pane's size, unchecked.
  EXPECT_EQ(frame->OnAddressFontSize(15), 1);
  EXPECT_EQ(Ws().EditPane().GetPointSize(), 15);
  frame->OnCommand(ID_SELECT_BROWSER);
  frame->OnAddressFontSize(20);
  EXPECT_EQ(Ws().EditPane().GetPointSize(), 15);
  EXPECT_FALSE(frame->AddressBar().Combo().isEnabled());
  EXPECT_EQ(frame->AddressBar().GetComboText(), "");

  // 32872 after the Settings pane: empty and read-only, empty and disabled, fifth tab.
  frame->OnCommand(ID_SELECT_SETTING);
  EXPECT_EQ(frame->AddressBar().GetEditText(), "");
  EXPECT_TRUE(frame->AddressBar().Edit().isReadOnly());
  EXPECT_FALSE(frame->AddressBar().Combo().isEnabled());
  EXPECT_EQ(frame->TabBar().GetCurSel(), 4);

  // 32871 from a click on the Run tab: the run starts and the bar shows its command line.
  test::TempDir dir;
  SavedScript(dir);
  QTabBar& tabs = frame->TabBar().TabCtrl();
  QTest::mouseClick(&tabs, Qt::LeftButton, Qt::NoModifier, tabs.tabRect(1).center());
  EXPECT_EQ(Pane(), PANE_COMMAND);
  EXPECT_EQ(frame->TabBar().GetCurSel(), 1);
  EXPECT_EQ(frame->AddressBar().GetEditText(), Field(IDC_SET_RUNLINE));
  EXPECT_FALSE(frame->AddressBar().Edit().isReadOnly());
  EXPECT_EQ(frame->AddressBar().GetComboText(), std::to_string(Ws().CommandPane().GetPointSize()));

  // Enter in the address bar with an edited command line: 1019 takes it, the pane stays.
  frame->AddressBar().Edit().setFocus();
  frame->AddressBar().Edit().setText("/bin/echo edited");
  QTest::keyClick(&frame->AddressBar().Edit(), Qt::Key_Return);
  EXPECT_EQ(Field(IDC_SET_RUNLINE), "/bin/echo edited");
  EXPECT_EQ(Pane(), PANE_COMMAND);
  EXPECT_EQ(frame->AddressBar().GetEditText(), "/bin/echo edited");

  // Server pane with an empty address: 1022 emptied, the pane asks for a URL.
  frame->OnCommand(ID_SELECT_SERVER);
  frame->AddressBar().SetEditText("");
  frame->OnCommand(ID_RERUN);
  EXPECT_EQ(Field(IDC_SET_URL), "");
  EXPECT_EQ(Ws().ServerPane().GetWholeText(), test::Sj("Msg: ＵＲＬが入力されていません。"));
}

TEST_F(MainFrameTest, BarVisibilityOutlivesARestartThroughTheStoreFile) {
  frame->OnCommand(ID_VIEW_ADDRESSBAR);
  frame->OnCommand(ID_VIEW_BROWSERBAR);
  frame->OnCommand(ID_VIEW_SEARCHBAR);
  ASSERT_TRUE(Close());
  const std::string store = ReadStore();
  EXPECT_NE(store.find("\"ShowToolBar\"=dword:10000000"), std::string::npos) << store;
  EXPECT_NE(store.find("\"ShowStatusBar\"=dword:10000000"), std::string::npos);
  EXPECT_NE(store.find("\"ShowAddressBar\"=dword:00000000"), std::string::npos);
  EXPECT_NE(store.find("\"ShowTabBar\"=dword:10000000"), std::string::npos);
  EXPECT_NE(store.find("\"ShowBrowserBar\"=dword:10000000"), std::string::npos);

  Start();
  EXPECT_FALSE(frame->AddressBand().isVisible());
  EXPECT_TRUE(frame->ToolBar().isVisible());
  EXPECT_TRUE(frame->BrowserBar().isVisible());
  EXPECT_FALSE(frame->SearchBar().isVisible());  // never stored
  app.reset();

  // A value of 1 written by hand shows its bar.
  {
    platform::CStoreKey key;
    ASSERT_TRUE(key.Create("Software\\Quelbrix\\Morvane"));
    key.SetDword("ShowAddressBar", 1);
    key.SetDword("ShowTabBar", 0);
  }
  Start();
  EXPECT_TRUE(frame->AddressBand().isVisible());
  EXPECT_FALSE(frame->TabBar().isVisible());
}

// While it lives, no file of this process can grow (ulimit -f 0): a write fails as on a full
// disk, and root, whom no folder's mode stops, is stopped too.
class NoFileGrowth {
 public:
  NoFileGrowth() {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &m_signal);
    getrlimit(RLIMIT_FSIZE, &m_limit);
    const rlimit none = {0, m_limit.rlim_max};
    m_bSet = setrlimit(RLIMIT_FSIZE, &none) == 0;
  }
  ~NoFileGrowth() {
    setrlimit(RLIMIT_FSIZE, &m_limit);
    sigaction(SIGXFSZ, &m_signal, nullptr);
  }
  NoFileGrowth(const NoFileGrowth&) = delete;
  NoFileGrowth& operator=(const NoFileGrowth&) = delete;
  bool IsSet() const { return m_bSet; }

 private:
  struct sigaction m_signal = {};
  rlimit m_limit = {};
  bool m_bSet = false;
};

// The settings, the recent files and the bars all fail to reach the store at the close: that
// is said once, and the store file keeps what it held, with nothing half-written beside it.
TEST_F(MainFrameTest, AStoreThatCannotBeWrittenIsSaidOnceAndKeepsItsFile) {
  ASSERT_TRUE(Close());
  Start();
  const std::string before = ReadStore();
  ASSERT_NE(before.find("\"ShowStatusBar\"=dword:10000000"), std::string::npos) << before;
  test::TempDir dir;
  SavedScript(dir);  // a recent entry
  frame->OnCommand(ID_VIEW_STATUS_BAR);
  frame->SettingPane().SetFieldText(IDC_SET_SERVER, "elsewhere");
  const std::filesystem::path folder =
      std::filesystem::path(platform::StoreFilePath()).parent_path();
  auto names = [&] {
    std::vector<std::string> all;
    for (const auto& e : std::filesystem::directory_iterator(folder))
      all.push_back(e.path().filename().string());
    std::sort(all.begin(), all.end());
    return all;
  };
  const std::vector<std::string> beside = names();
  {
    NoFileGrowth full;
    ASSERT_TRUE(full.IsSet());
    ASSERT_TRUE(Close());
  }
  const std::vector<test::ShownMessage> shown = Messages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text,
            "設定を " + platform::StoreFilePath() + " に保存することができませんでした。");
  EXPECT_EQ(shown[0].caption, "Morvane");
  EXPECT_EQ(shown[0].type, platform::MB_OK | platform::MB_ICONEXCLAMATION);
  EXPECT_EQ(ReadStore(), before);
  EXPECT_EQ(names(), beside);
}

TEST_F(MainFrameTest, CancellingTheSaveQuestionKeepsTheProgramAndWritesNothing) {
  TypeInEdit("changed");
  frame->OnCommand(ID_VIEW_STATUS_BAR);
  const bool storeBefore = std::filesystem::exists(platform::StoreFilePath());
  const std::string before = ReadStore();
  test::Prompts().QueueAnswer(platform::IDCANCEL);
  frame->OnCommand(ID_APP_EXIT);
  EXPECT_TRUE(frame->isVisible());
  ASSERT_EQ(Messages().size(), 1u);  // the save question
  EXPECT_EQ(std::filesystem::exists(platform::StoreFilePath()), storeBefore);
  EXPECT_EQ(ReadStore(), before);
  EXPECT_EQ(EditText(), "changed");
  EXPECT_FALSE(frame->StatusBar().isVisible());
}

TEST_F(MainFrameTest, SearchBarSequences) {
  TypeInEdit("abc ABC abc");
  frame->OnCommand(ID_VIEW_SEARCHBAR);
  ASSERT_TRUE(frame->SearchBar().isVisible());
  frame->SearchBar().SetSearchText("abc");
  auto press = [&](int id) {
    QTest::mouseClick(qobject_cast<QAbstractButton*>(frame->SearchBar().Control(id)),
                      Qt::LeftButton);
  };
  auto selected = [&] { return Ws().EditPane().GetSelText(); };
  auto selectionStart = [&] {
    int s = 0, e = 0;
    Ws().EditPane().GetSel(s, e);
    return s;
  };
  press(IDC_SEARCH_FIRST);
  EXPECT_EQ(selected(), "abc");
  EXPECT_EQ(selectionStart(), 0);
  press(IDC_SEARCH_NEXT);
  EXPECT_EQ(selected(), "ABC");
  // Finding ignores case, replacing does not.
  press(IDC_REPLACE);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].text, "置換できませんでした。");
  EXPECT_EQ(Messages()[0].caption, "Morvane");
  press(IDC_SEARCH_NEXT);
  EXPECT_EQ(selectionStart(), 8);
  press(IDC_SEARCH_NEXT);
  press(IDC_SEARCH_NEXT);
  ASSERT_EQ(Messages().size(), 3u);
  EXPECT_EQ(Messages()[1].text, "検索は終了しました。");
  EXPECT_EQ(Messages()[2].text, "検索は終了しました。");
  EXPECT_EQ(Messages()[2].type, static_cast<unsigned>(platform::MB_OK));

  // Replace all asks first; No changes nothing.
  frame->SearchBar().ReplaceField()->setText("x");
  test::Prompts().Clear();
  test::Prompts().QueueAnswer(platform::IDNO);
  press(IDC_REPLACE_ALL);
  EXPECT_EQ(EditText(), "abc ABC abc");
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].caption, "確認");
  test::Prompts().QueueAnswer(platform::IDYES);
  press(IDC_REPLACE_ALL);
  EXPECT_EQ(EditText(), "x ABC x");

  // With the Browser pane current there is no target: find reports the end at once, replace
  // all asks and then fails.
  frame->OnCommand(ID_SELECT_BROWSER);
  test::Prompts().Clear();
  press(IDC_SEARCH_FIRST);
  test::Prompts().QueueAnswer(platform::IDYES);
  press(IDC_REPLACE_ALL);
  ASSERT_EQ(Messages().size(), 3u);
  EXPECT_EQ(Messages()[0].text, "検索は終了しました。");
  EXPECT_EQ(Messages()[2].text, "全置換できませんでした。");

  // The Run pane without split: find searches the Run pane, replace has no target.
  Ws().Settings().SplitCommand = 0;
  frame->OnCommand(ID_SELECT_COMMAND);  // no path: the pane asks to save first
  test::Prompts().Clear();
  frame->SearchBar().SetSearchText(test::Sj("保存"));
  press(IDC_SEARCH_FIRST);
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(Ws().CommandPane().GetSelText(), test::Sj("保存"));
  press(IDC_REPLACE);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].text, "置換できませんでした。");
}

TEST_F(MainFrameTest, EditSearchFillsTheFieldAndPicksThePaneBySplit) {
  for (int split : {0, 1}) {
    Ws().Settings().SplitCommand = split;
    frame->OnCommand(ID_SELECT_COMMAND);  // no path: the pane asks to save first
    Ws().CommandPane().setFocus();
    Ws().CommandPane().selectAll();
    // The pane context menu stores the selection; dismiss it as soon as it shows.
    QTimer::singleShot(50, [] {
      if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    });
    Ws().ShowContextMenu();
    ASSERT_EQ(Ws().ContextText(), test::Sj("Msg: ファイルを保存してください。"));
    frame->SearchBar().SetSearchText("old");
    frame->OnCommand(ID_EDIT_SEARCH);
    EXPECT_TRUE(frame->SearchBar().isVisible());
    EXPECT_EQ(Pane(), split ? PANE_COMMAND : PANE_EDIT) << split;
    EXPECT_EQ(frame->SearchBar().SearchText(), Ws().ContextText());
  }
}

// A UTF-8 script: the status bar says so; the search bar's texts reach the pane in its code,
// whatever Shift-JIS holds; a selection taken for a search comes back the same.
TEST_F(MainFrameTest, Utf8ScriptsAreSearchedAndShownInUtf8) {
  test::TempDir dir;
  ASSERT_TRUE(Ws().OpenFile(codec::FsPath(dir.Write("u.cgi", "# é 한글 😀 É 한글\n"))));
  frame->UpdateCommandUI();
  EXPECT_EQ(frame->Indicator(ID_INDICATOR_CHARSET)->text(), "UTF-8");
  frame->OnCommand(ID_VIEW_SEARCHBAR);
  frame->SearchBar().SearchField()->setText(QString::fromUtf8("é 한글"));
  auto press = [&](int id) {
    QTest::mouseClick(qobject_cast<QAbstractButton*>(frame->SearchBar().Control(id)),
                      Qt::LeftButton);
  };
  press(IDC_SEARCH_FIRST);
  EXPECT_EQ(Ws().EditPane().GetSelText(), "é 한글");
  press(IDC_SEARCH_NEXT);  // without letter case, É too
  EXPECT_EQ(Ws().EditPane().GetSelText(), "É 한글");
  press(IDC_SEARCH_FIRST);
  frame->SearchBar().ReplaceField()->setText(QString::fromUtf8("𠀋"));
  press(IDC_REPLACE);
  EXPECT_EQ(EditText(), "# 𠀋 😀 É 한글\r\n");
  test::Prompts().QueueAnswer(platform::IDYES);
  frame->SearchBar().SearchField()->setText(QString::fromUtf8("😀"));
  frame->SearchBar().ReplaceField()->setText(QString::fromUtf8("e\xCC\x81"));
  press(IDC_REPLACE_ALL);
  EXPECT_EQ(EditText(), "# 𠀋 e\xCC\x81 É 한글\r\n");
  EXPECT_EQ(Messages().size(), 1u);  // the replace-all question only

  Ws().EditPane().setFocus();
  Ws().EditPane().SetSel(10, 12);
  QTimer::singleShot(50, [] {
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  });
  Ws().ShowContextMenu();
  EXPECT_EQ(Ws().ContextText(), "한글");
  frame->OnCommand(ID_EDIT_SEARCH);
  EXPECT_EQ(frame->SearchBar().SearchField()->text(), QString::fromUtf8("한글"));
  Ws().EditPane().SetModify(false);
}

// Recent entries of any name: shown in the File menu as the names read, and opened again after
// the program starts anew.
TEST_F(MainFrameTest, RecentEntriesOfAnyNameAreShownAndOpenAfterARestart) {
  test::TempDir dir;
  const std::vector<std::string> names = {
      dir.Write("café.cgi", "1\n"), dir.Write("한글.cgi", "2\n"), dir.Write("x\xFF.cgi", "3\n")};
  for (const std::string& path : names) ASSERT_TRUE(Ws().OpenFile(codec::FsPath(path)));
  EXPECT_EQ(frame->windowTitle().toStdString().substr(0, 12), "Morvane - [/");
  EXPECT_TRUE(frame->windowTitle().endsWith(QString(QChar(0xDCFF)) + QStringLiteral(".cgi]")));
  ASSERT_TRUE(Close());
  Start();
  QMenu* file = frame->menuBar()->actions().at(0)->menu();
  emit file->aboutToShow();
  std::vector<QString> shown;
  for (QAction* a : file->actions())
    if (a->isVisible() && a->data().toInt() >= ID_FILE_MRU_FILE1 &&
        a->data().toInt() <= ID_FILE_MRU_FILE16)
      shown.push_back(a->text());
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_TRUE(shown[0].endsWith(QString(QChar(0xDCFF)) + QStringLiteral(".cgi")))
      << shown[0].toStdString();
  EXPECT_TRUE(shown[1].endsWith(QString::fromUtf8("한글.cgi")));
  EXPECT_TRUE(shown[2].endsWith(QString::fromUtf8("café.cgi")));
  // The last entry each time: café, then 한글, then the raw name come first in turn.
  for (size_t i = 0; i < names.size(); ++i) {
    emit file->aboutToShow();
    for (QAction* a : file->actions())
      if (a->isVisible() && a->data().toInt() == ID_FILE_MRU_FILE1 + 2) {
        a->trigger();
        break;
      }
    EXPECT_EQ(Ws().PathName().Bytes(), names[i]);
    EXPECT_EQ(EditText(), std::to_string(i + 1) + "\r\n");
  }
  EXPECT_TRUE(Messages().empty());
}

TEST_F(MainFrameTest, StatusTexts) {
  TypeInEdit("line1\rabcdef");
  // Caret after the third character of the second line.
  Ws().EditPane().SetSel(6 + 3, 6 + 3);
  frame->UpdateCommandUI();
  EXPECT_EQ(FromQString(frame->Indicator(ID_INDICATOR_POS)->text()), test::Sj(" 2 行、4 列"));
  // With a selection the numbers describe its start.
  Ws().EditPane().SetSel(1, 8);
  frame->UpdateCommandUI();
  EXPECT_EQ(FromQString(frame->Indicator(ID_INDICATOR_POS)->text()), test::Sj(" 1 行、2 列"));
  frame->AddressBar().Edit().setFocus();
  frame->UpdateCommandUI();
  EXPECT_EQ(frame->Indicator(ID_INDICATOR_POS)->text(), "");

  // Caps Lock, followed by its key where the keyboard state cannot be read.
  const QString before = frame->Indicator(ID_INDICATOR_CAPS)->text();
  Key(Qt::Key_CapsLock);
  frame->UpdateCommandUI();
  EXPECT_NE(frame->Indicator(ID_INDICATOR_CAPS)->text(), before);
  Key(Qt::Key_CapsLock);
  frame->UpdateCommandUI();
  EXPECT_EQ(frame->Indicator(ID_INDICATOR_CAPS)->text(), before);
}

TEST_F(MainFrameTest, ClipboardRoutingByTheFocusedControl) {
  QClipboard* clip = QApplication::clipboard();
  // Formatted text reaches the script as plain text only.
  auto* mime = new QMimeData;
  mime->setHtml("<b>bold</b>");
  mime->setText("bold");
  clip->setMimeData(mime);
  Ws().EditPane().setFocus();
  frame->OnCommand(ID_EDIT_PASTE);
  EXPECT_EQ(EditText(), "bold");

  // The Run pane copies, never cuts or pastes.
  frame->OnCommand(ID_SELECT_COMMAND);  // shows "save first"
  editor::CScriptEdit& run = Ws().CommandPane();
  run.setFocus();
  run.selectAll();
  const std::string runText = run.GetWholeText();
  ASSERT_FALSE(runText.empty());
  clip->setText("other");
  frame->OnCommand(ID_EDIT_CUT);
  EXPECT_EQ(run.GetWholeText(), runText);
  EXPECT_EQ(clip->text(), "other");
  frame->OnCommand(ID_EDIT_PASTE);
  EXPECT_EQ(run.GetWholeText(), runText);
  frame->OnCommand(ID_EDIT_COPY);
  EXPECT_EQ(clip->text(), run.selectedText());

  // The bars' fields copy, cut and paste but never undo, Ctrl+Z included.
  frame->OnCommand(ID_SELECT_SERVER);
  QLineEdit* fields[] = {&frame->AddressBar().Edit(), frame->SearchBar().SearchField(),
                         frame->SearchBar().ReplaceField()};
  frame->OnCommand(ID_VIEW_SEARCHBAR);
  for (QLineEdit* f : fields) {
    f->setFocus();
    f->clear();
    QTest::keyClicks(f, "typed");
    Key(Qt::Key_Z, Qt::ControlModifier);
    frame->OnCommand(ID_EDIT_UNDO);
    EXPECT_EQ(f->text(), "typed") << f->objectName().toStdString();
    f->selectAll();
    Key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(f->text(), "");
    EXPECT_EQ(clip->text(), "typed");
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(f->text(), "typed");
  }
}

TEST_F(MainFrameTest, ShellRequests) {
  frame->SettingPane().SetFieldText(IDC_SET_ROOTDIR, "/var/www/html");
  frame->OnCommand(ID_VIEW_ROOTDIR);
  frame->OnCommand(ID_VIEW_CURRENTDIR);
  frame->OnCommand(ID_HELP_ONLINE);
  frame->OnCommand(ID_HELP_PROJECT);
  ASSERT_EQ(opened.size(), 4u);
  EXPECT_EQ(opened[0], QUrl::fromLocalFile("/var/www/html"));
  EXPECT_EQ(opened[1],
            QUrl::fromLocalFile(QString::fromStdString(std::filesystem::current_path().string())));
  EXPECT_EQ(opened[2], QUrl(config::kOnlineHelpUrl));
  EXPECT_EQ(opened[3], QUrl(config::kProjectUrl));
}

TEST_F(MainFrameTest, SplitTogglesOnlyTheCurrentPanesSetting) {
  frame->OnCommand(ID_SELECT_COMMAND);
  const int command = Ws().Settings().SplitCommand;
  const int server = Ws().Settings().SplitServer;
  frame->OnCommand(ID_WINDOW_SPLIT);
  EXPECT_EQ(Ws().Settings().SplitCommand != 0, command == 0);
  EXPECT_EQ(Ws().Settings().SplitServer, server);
  frame->OnCommand(ID_WINDOW_SPLIT);
  EXPECT_EQ(Ws().Settings().SplitCommand, command);
  // Disabled with the Edit pane current: the command is not carried out.
  frame->OnCommand(ID_SELECT_EDITER);
  frame->OnCommand(ID_WINDOW_SPLIT);
  EXPECT_EQ(Ws().Settings().SplitCommand, command);
}

TEST_F(MainFrameTest, RecentEntriesFillTheFileMenuAndAFailedOneLeavesIt) {
  QMenu* file = frame->FileMenu();
  auto recent = [&] {
    std::vector<QAction*> v;
    for (QAction* a : file->actions())
      if (a->isVisible() && a->data().toInt() >= ID_FILE_MRU_FILE1 &&
          a->data().toInt() <= ID_FILE_MRU_FILE16)
        v.push_back(a);
    return v;
  };
  emit file->aboutToShow();
  ASSERT_EQ(recent().size(), 1u);  // the placeholder, disabled, with no entries
  EXPECT_FALSE(recent()[0]->isEnabled());

  test::TempDir dir;
  const std::string gone = dir.Write("gone.cgi", "1\r\n");
  const std::string kept = dir.Write("kept.cgi", "2\r\n");
  ASSERT_TRUE(Ws().OpenFile(codec::FsPath(gone)));
  ASSERT_TRUE(Ws().OpenFile(codec::FsPath(kept)));
  std::filesystem::remove(gone);
  emit file->aboutToShow();
  ASSERT_EQ(recent().size(), 2u);
  EXPECT_TRUE(FromQString(recent()[0]->text()).rfind("&1 ", 0) == 0);
  EXPECT_NE(FromQString(recent()[1]->text()).find("gone.cgi"), std::string::npos);

  recent()[1]->trigger();
  const auto shown = Messages();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back().text, "ファイルを開くのを中止しました。" + kept + " ");
  EXPECT_EQ(Ws().PathName().Bytes(), kept);
  emit file->aboutToShow();
  ASSERT_EQ(recent().size(), 1u);
  EXPECT_NE(FromQString(recent()[0]->text()).find("kept.cgi"), std::string::npos);
}

TEST_F(MainFrameTest, ToolbarButtonsFollowTheStateWhenIdle) {
  EXPECT_FALSE(frame->ToolAction(ID_RERUN)->isEnabled());
  Key(Qt::Key_F6);  // the Server pane, no path: a message in the pane, nothing to wait for
  EXPECT_TRUE(WaitFor([&] { return frame->ToolAction(ID_RERUN)->isEnabled(); }));
  Key(Qt::Key_F4);
  EXPECT_TRUE(WaitFor([&] { return !frame->ToolAction(ID_RERUN)->isEnabled(); }));
}

// Every state is read again at the event that changes it, with nothing left to a later
// check: each is looked at right after its event, before any other event is processed.
TEST_F(MainFrameTest, StatesFollowTheirEventsAtOnce) {
  auto enabled = [&](int id) { return frame->ToolAction(id)->isEnabled(); };
  auto indicator = [&](int id) { return FromQString(frame->Indicator(id)->text()); };
  // The caret, as it moves (the widget tells of a typed key's move once it has drawn it), and
  // the focus.
  TypeInEdit("ab\rc");
  QApplication::processEvents();
  EXPECT_EQ(indicator(ID_INDICATOR_POS), test::Sj(" 2 行、2 列"));
  Ws().EditPane().SetSel(1, 1);
  EXPECT_EQ(indicator(ID_INDICATOR_POS), test::Sj(" 1 行、2 列"));
  frame->AddressBar().Edit().setFocus();
  EXPECT_EQ(indicator(ID_INDICATOR_POS), "");
  Ws().EditPane().SetModify(false);
  // Caps Lock, at its key.
  const std::string caps = indicator(ID_INDICATOR_CAPS);
  Key(Qt::Key_CapsLock);
  EXPECT_NE(indicator(ID_INDICATOR_CAPS), caps);
  Key(Qt::Key_CapsLock);
  EXPECT_EQ(indicator(ID_INDICATOR_CAPS), caps);

  // The pane change.
  ASSERT_FALSE(enabled(ID_RERUN));
  frame->OnCommand(ID_SELECT_BROWSER);
  EXPECT_TRUE(enabled(ID_RERUN));
  EXPECT_TRUE(enabled(ID_WINDOW_SPLIT));

  // The browser's history: Back is already enabled when the browser's report is heard.
  test::TempDir dir;
  std::vector<std::pair<bool, bool>> reports;  // (Back possible, Back enabled)
  QObject::connect(&frame->BrowserPane(), &shell::CBrowserPane::HistoryChanged, frame, [&] {
    reports.emplace_back(frame->BrowserPane().m_bCanBack != 0, enabled(ID_BROWSER_BACK));
  });
  for (const char* page : {"a.html", "b.html"}) {
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(dir.Write(page, "<p>page</p>")));
    frame->BrowserPane().Navigate(url.toString().toStdString());
    QWidget* view = frame->BrowserPane().m_browser.View();
    ASSERT_NE(view, nullptr);
    QSignalSpy loaded(view, SIGNAL(loadFinished(bool)));
    ASSERT_TRUE(loaded.wait(30000)) << page;
  }
  ASSERT_TRUE(WaitFor([&] { return frame->BrowserPane().m_bCanBack != 0; }));
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back(), std::make_pair(true, true));
  for (auto [possible, shown] : reports) EXPECT_EQ(shown, possible);

  // The script's first save: Stop, Refresh and Home need a path.
  EXPECT_FALSE(enabled(ID_BROWSER_STOP));
  test::Prompts().QueueFile(dir.File("saved.cgi"), codec::CharSet::Sjis);
  frame->OnCommand(ID_FILE_SAVE);
  ASSERT_FALSE(Ws().PathName().empty());
  for (int id : {ID_BROWSER_STOP, ID_BROWSER_REFRESH, ID_BROWSER_HOME}) EXPECT_TRUE(enabled(id));

  // The script's code, as it is opened.
  ASSERT_TRUE(Ws().OpenFile(codec::FsPath(dir.Write("u.cgi", "# é\n"))));
  EXPECT_EQ(indicator(ID_INDICATOR_CHARSET), "UTF-8");
  EXPECT_FALSE(enabled(ID_RERUN));  // and the Edit pane it makes current
}

TEST_F(MainFrameTest, AboutThenThanks) {
  std::vector<std::string> titles;
  std::function<void()> step = [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal->isVisible()) {
      titles.push_back(FromQString(modal->windowTitle()));
      QTest::keyClick(modal, Qt::Key_Escape);
    }
    if (titles.size() < 2) QTimer::singleShot(10, step);
  };
  QTimer::singleShot(10, step);
  frame->OnCommand(ID_APP_ABOUT);
  ASSERT_EQ(titles.size(), 2u);
  EXPECT_EQ(titles[0], "Morvane");
  EXPECT_EQ(titles[1], test::Sj("お使いくださっている方へ"));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], QUrl(config::kHomePageUrl));
}

// Ctrl+C in the headers unfolded under the Server pane's strip copies their selection, not
// the pane's.
TEST_F(MainFrameTest, CopyInTheStripsHeadersTakesTheirSelection) {
  frame->OnCommand(ID_SELECT_SERVER);
  editor::CScriptEdit& server = Ws().ServerPane();
  editor::StripReport report;
  report.kind = editor::StripReport::Kind::Answer;
  report.nCode = 200;
  report.strStatusLine = "HTTP/1.1 200 OK";
  report.strHeaders = "HTTP/1.1 200 OK\r\nSet-Cookie: a=1\r\n";
  server.SetStrip(&report);
  server.Strip()->SetUnfolded(true);
  QPlainTextEdit* headers = server.Strip()->HeaderView();
  ASSERT_TRUE(headers->isVisible());
  headers->setFocus();
  headers->selectAll();
  QApplication::clipboard()->clear();
  Key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "HTTP/1.1 200 OK\nSet-Cookie: a=1");
  // The pane itself still copies its own.
  server.setFocus();
  server.selectAll();
  Key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), server.selectedText());
}

// php-cgi runs a script in the Run pane with the server's whole environment on and nothing
// added by hand, and prints what it prints under lighttpd for the same address. The address
// goes on past the script's name, typed into the address bar with the Server pane current: the
// derived address never does.
TEST_F(MainFrameTest, PhpCgiRunsInTheRunPaneAsUnderTheServer) {
  test::Lighttpd server;
  const std::string script = server.WriteFile(
      "php/t.php",
      "#!/usr/bin/php-cgi\n<?php\n"
      "echo 'a=', $_POST['a'] ?? '-', ' b=', $_POST['b'] ?? '-', ' q=', $_GET['q'] ?? '-',\n"
      "  ' info=', $_SERVER['PATH_INFO'] ?? '-', ' self=', $_SERVER['PHP_SELF'], \"\\n\";\n");
  net::ServerRequestLimits limits;
  limits.nConnectPort = server.Port();
  Ws().SetServerRequestLimits(limits);
  frame->SettingPane().SetFieldText(IDC_SET_ROOTDIR, server.DocRoot());
  frame->SettingPane().SetFieldText(IDC_SET_SERVER, "localhost");
  frame->SettingPane().SetFieldText(IDC_SET_COMMAND, "/usr/bin/php-cgi");
  frame->SettingPane().SetFieldText(IDC_SET_METHOD, "POST");
  frame->SettingPane().SetFieldText(IDC_SET_STREAM, "a=1\r\nb=2");
  frame->SettingPane().SetFieldText(IDC_SET_OPTION, "a=1&b=2");  // the Server pane's body
  frame->SettingPane().SetFieldText(IDC_SET_CGIENV, "1");
  ASSERT_TRUE(Ws().OpenFile(codec::FsPath(script)));
  ASSERT_EQ(Field(IDC_SET_URL), "localhost/php/t.php");

  const std::string expected = "a=1 b=2 q=5 info=/extra/p x self=/php/t.php/extra/p x\r\n";
  frame->OnCommand(ID_SELECT_SERVER);
  // Showing the pane makes a request of its own, and parallel requests end with whichever
  // finishes last: the typed address goes out only once that one is over, its whole answer
  // and its strip's report shown (the body may be in the pane before that, as it came).
  const std::string plain = "a=1 b=2 q=- info=- self=/php/t.php\r\n";
  const editor::CPaneStrip& strip = *Ws().ServerPane().Strip();
  ASSERT_TRUE(WaitFor(
      [&] {
        return strip.HasReport() && !strip.IsStale() && Ws().ServerPane().GetWholeText() == plain;
      },
      30))
      << Ws().ServerPane().GetWholeText();
  frame->AddressBar().Edit().setFocus();
  frame->AddressBar().Edit().setText("localhost/php/t.php/extra/p x?q=5");
  QTest::keyClick(&frame->AddressBar().Edit(), Qt::Key_Return);
  EXPECT_EQ(Field(IDC_SET_URL), "localhost/php/t.php/extra/p x?q=5");
  // Processes start slowly on a busy machine.
  ASSERT_TRUE(WaitFor([&] { return Ws().ServerPane().GetWholeText() == expected; }, 30))
      << Ws().ServerPane().GetWholeText();

  exec::CThreadCommand& thread = Ws().CommandThread();
  const uint64_t before = thread.CompletedRuns();
  frame->OnCommand(ID_SELECT_COMMAND);
  ASSERT_TRUE(WaitFor([&] { return thread.CompletedRuns() > before; }, 30));
  EXPECT_EQ(Ws().CommandPane().GetWholeText(),
            "Content-type: text/html; charset=UTF-8\r\n\r\n" + expected);
}

// F6 sends one request whichever pane is current, the Settings pane too, where the key goes
// on up the field's parents after the pane has changed and the focus with it.
TEST_F(MainFrameTest, F6SendsOneRequestFromEveryPane) {
  test::Lighttpd server;
  const std::string script = server.WriteFile(
      "cgi-bin/once.cgi", "print \"Content-type: text/plain\\r\\n\\r\\nonce\\n\";\n");
  net::ServerRequestLimits limits;
  limits.nConnectPort = server.Port();
  Ws().SetServerRequestLimits(limits);
  frame->SettingPane().SetFieldText(IDC_SET_ROOTDIR, server.DocRoot());
  frame->SettingPane().SetFieldText(IDC_SET_SERVER, "127.0.0.1");
  server.WriteFile("cgi-bin/mark.cgi", "print \"Content-type: text/plain\\r\\n\\r\\n\";\n");
  ASSERT_TRUE(Ws().OpenFile(codec::FsPath(script)));
  auto accessLog = [&] {
    std::ifstream in(server.AccessLog(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  auto logged = [&](const std::string& path) {
    const std::string text = accessLog();
    size_t n = 0;
    for (size_t at = text.find(path); at != std::string::npos; at = text.find(path, at + 1)) ++n;
    return n;
  };
  // One F6 from each pane, each request over before the next key.
  const editor::CPaneStrip& strip = *Ws().ServerPane().Strip();
  const struct {
    Qt::Key from;
    PaneIndex pane;
  } origins[] = {{Qt::Key_F4, PANE_EDIT}, {Qt::Key_F6, PANE_SERVER}, {Qt::Key_F8, PANE_SETTING}};
  size_t presses = 0;
  for (const auto& origin : origins) {
    SCOPED_TRACE(origin.pane);
    Key(origin.from);
    presses += origin.from == Qt::Key_F6;
    ASSERT_EQ(Pane(), origin.pane);
    ASSERT_TRUE(WaitFor([&] { return !strip.IsStale(); }, 30));
    Key(Qt::Key_F6);
    ++presses;
    EXPECT_EQ(Pane(), PANE_SERVER);
    ASSERT_TRUE(WaitFor([&] { return strip.HasReport() && !strip.IsStale(); }, 30));
  }
  // The server logs a script's request some time after its answer: a second one would come
  // in with the first, before a request of the test's own sent once they are over.
  ASSERT_TRUE(WaitFor([&] { return logged("/cgi-bin/once.cgi") >= presses; }, 30)) << accessLog();
  server.Fetch("GET /cgi-bin/mark.cgi HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  ASSERT_TRUE(WaitFor([&] { return logged("/cgi-bin/mark.cgi ") == 1; }, 30)) << accessLog();
  EXPECT_EQ(logged("/cgi-bin/once.cgi"), presses) << accessLog();
}

}  // namespace
