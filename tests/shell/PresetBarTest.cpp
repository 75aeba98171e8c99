// The named request sets in the real main frame: the list in the browser toolbar's row, picking
// by the list and by Ctrl+1 to Ctrl+9, saving, renaming and deleting with scripted answers,
// and the list following the script. The sets live in the real store file.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWidgetAction>

#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/Prompts.h"
#include "platform/UserStore.h"
#include "res/Ids.h"
#include "shell/CgiApp.h"
#include "shell/MainFrame.h"
#include "shell/PresetBar.h"
#include "shell/SettingDlg.h"
#include "support/ScriptedPrompts.h"
#include "support/TempDir.h"
#include "workspace/RequestPresets.h"

namespace {

using namespace ids;
using workspace::RequestPreset;

// The request fields as the pane holds them, in a set's order.
struct Fields {
  std::string method, option, stream, cgi, extra;
  bool operator==(const Fields&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Fields& f) {
  return out << f.method << " | " << f.option << " | " << f.stream << " | " << f.cgi << " | "
             << f.extra;
}

const Fields kFirst = {"POST", "opt=1", "a=1\r\nb=日本語\r\n", "1", "HTTP_COOKIE=s=1\r\nX=値"};
const Fields kSecond = {"GET", "", "q=二つ目", "0", "Y=2"};
const Fields kOwn = {"POST", "own", "own=1\r\nown=2", "0", ""};

RequestPreset SetOf(const std::string& name, const Fields& f, const codec::FsPath& script = {}) {
  RequestPreset p;
  p.Name = name;
  p.Script = script;
  p.Method = f.method;
  p.Option = f.option;
  p.Stream = f.stream;
  p.CgiEnvironment = f.cgi == "1" ? 1 : 0;
  p.ExtraEnvironment = f.extra;
  return p;
}

class PresetBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::remove(platform::StoreFilePath());
    test::Prompts().Clear();
    app = std::make_unique<shell::CCgiApp>();
    ASSERT_TRUE(app->InitInstance(std::string()));
    frame = app->MainFrame();
    frame->resize(800, 600);
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
  }
  void TearDown() override {
    app.reset();
    test::Prompts().Clear();
  }

  shell::CPresetBar& Bar() { return frame->PresetBar(); }
  shell::CSettingDlg& Pane() { return frame->SettingPane(); }
  workspace::CWorkspaceWnd& Ws() { return frame->Workspace(); }
  Fields Held() {
    return {Pane().GetFieldNative(IDC_SET_METHOD), Pane().GetFieldNative(IDC_SET_OPTION),
            Pane().GetFieldNative(IDC_SET_STREAM), Pane().GetFieldNative(IDC_SET_CGIENV),
            Pane().GetFieldNative(IDC_SET_EXTRAENV)};
  }
  void Fill(const Fields& f) {
    Pane().SetFieldNative(IDC_SET_METHOD, f.method);
    Pane().SetFieldNative(IDC_SET_OPTION, f.option);
    Pane().SetFieldNative(IDC_SET_STREAM, f.stream);
    Pane().SetFieldNative(IDC_SET_CGIENV, f.cgi);
    Pane().SetFieldNative(IDC_SET_EXTRAENV, f.extra);
  }
  void Store(const RequestPreset& p) {
    ASSERT_EQ(workspace::SavePreset(Ws().RegKey(), p, false), workspace::PresetResult::Done);
  }
  std::vector<std::string> Items() {
    std::vector<std::string> out;
    for (int i = 0; i < Bar().List().count(); ++i)
      out.push_back(Bar().List().itemText(i).toStdString());
    return out;
  }
  std::vector<std::string> StoredNames(const codec::FsPath& script = {}) {
    std::vector<std::string> out;
    for (const RequestPreset& p : workspace::LoadPresets(Ws().RegKey(), script))
      out.push_back(p.Name);
    return out;
  }
  std::string OpenScript(const std::string& name) {
    const std::string path = m_dir.Write(name, "print 1;\n");
    EXPECT_TRUE(Ws().OpenFile(codec::FsPath(path)));
    return path;
  }
  void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget();
    QTest::keyClick(target ? target : frame, key, mods);
  }
  void ShowBar() {
    frame->OnCommand(ID_VIEW_BROWSERBAR);
    ASSERT_TRUE(frame->BrowserBar().isVisible());
  }

  test::TempDir m_dir;
  std::unique_ptr<shell::CCgiApp> app;
  shell::CMainFrame* frame = nullptr;
};

// Hidden with the browser toolbar at a first start, after its five buttons, so that the
// window looks as before until the bar is shown.
TEST_F(PresetBarTest, TheListSitsInTheBrowserToolbarAfterItsButtons) {
  EXPECT_FALSE(frame->BrowserBar().isVisible());
  const QList<QAction*> actions = frame->BrowserBar().actions();
  ASSERT_EQ(actions.size(), 8);
  for (int i : {0, 1, 2, 4, 5}) EXPECT_NE(actions[i]->data(), QVariant()) << i;
  EXPECT_TRUE(actions[3]->isSeparator());
  EXPECT_TRUE(actions[6]->isSeparator());
  auto* widget = qobject_cast<QWidgetAction*>(actions[7]);
  ASSERT_NE(widget, nullptr);
  EXPECT_EQ(frame->BrowserBar().widgetForAction(widget), &Bar());
  ShowBar();
  // On a row of its own, as the user may drag it: the offscreen screen is too narrow for one.
  frame->insertToolBarBreak(&frame->BrowserBar());
  // The toolbar lays its widgets out from the event loop.
  for (int i = 0; i < 200 && !Bar().List().isVisible(); ++i) QTest::qWait(10);
  EXPECT_TRUE(Bar().List().isVisible());
  EXPECT_TRUE(Bar().SaveButton().isVisible());
  EXPECT_EQ(Bar().List().accessibleName().toStdString(), "リクエストの組");
  EXPECT_EQ(Bar().List().placeholderText().toStdString(), "リクエストの組");
  EXPECT_EQ(Bar().List().count(), 0);
  EXPECT_FALSE(Bar().RenameAction().isEnabled());
  EXPECT_FALSE(Bar().DeleteAction().isEnabled());
}

TEST_F(PresetBarTest, ASavedSetComesBackWhenPickedFromTheListAndNothingRuns) {
  ShowBar();
  Fill(kFirst);
  test::Prompts().QueueName("最初の組");
  Bar().SaveButton().click();
  ASSERT_EQ(StoredNames(), std::vector<std::string>{"最初の組"});
  EXPECT_EQ(Items(), std::vector<std::string>{"1: 最初の組"});
  EXPECT_EQ(Bar().List().currentIndex(), 0);

  Fill(kSecond);
  QSignalSpy runs(&Ws(), &workspace::CWorkspaceWnd::RunStarted);
  const int pane = Ws().CurrentPaneIndex();
  Bar().List().setCurrentIndex(-1);
  Bar().List().setFocus();
  QTest::keyClick(&Bar().List(), Qt::Key_Down);  // the user's choice, from the keyboard
  EXPECT_EQ(Held(), kFirst);
  EXPECT_EQ(Bar().List().currentIndex(), 0);
  QApplication::processEvents();
  EXPECT_EQ(runs.count(), 0);
  EXPECT_EQ(Ws().CurrentPaneIndex(), pane);
  EXPECT_EQ(Ws().CommandPane().GetWholeText(), "");
}

TEST_F(PresetBarTest, CtrlAndADigitPicksBySetsPlaceFromAnyPane) {
  const codec::FsPath script(OpenScript("s.cgi"));
  Store(SetOf("first", kFirst));
  Store(SetOf("second", kSecond));
  Store(SetOf("own", kOwn, script));
  Bar().Refresh();
  EXPECT_EQ(Items(),
            (std::vector<std::string>{"1: own（このスクリプト）", "2: first", "3: second"}));

  ShowBar();
  enum Focus { Edit, List, Settings };
  struct Case {
    Focus focus;  // where the key is pressed
    Qt::Key key;
    Fields expected;
    int chosen;
  } cases[] = {
      {Edit, Qt::Key_2, kFirst, 1},   {List, Qt::Key_3, kSecond, 2},
      {Settings, Qt::Key_1, kOwn, 0}, {Edit, Qt::Key_4, kOwn, 0},  // no fourth set: nothing changes
      {Edit, Qt::Key_9, kOwn, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const res::PaneIndex pane = c.focus == Settings ? res::PANE_SETTING : res::PANE_EDIT;
    Ws().SelectPane(Ws().Pane(pane));
    if (c.focus == Settings) Pane().Control(IDC_SET_OPTION)->setFocus();
    if (c.focus == List) Bar().List().setFocus();
    if (c.focus == Edit) Ws().EditPane().setFocus();
    Key(c.key, Qt::ControlModifier);
    EXPECT_EQ(Held(), c.expected);
    EXPECT_EQ(Bar().List().currentIndex(), c.chosen);
    EXPECT_EQ(Ws().CurrentPaneIndex(), pane);
  }
  // In the Settings pane the key reached the focused field too, which typed nothing.
  EXPECT_EQ(Pane().GetFieldNative(IDC_SET_OPTION), kOwn.option);
}

TEST_F(PresetBarTest, TheListFollowsTheScriptAndKeepsTheChosenSet) {
  Store(SetOf("shared", kFirst));
  const std::string one = OpenScript("one.cgi");
  Store(SetOf("for one", kOwn, codec::FsPath(one)));
  Store(SetOf("for two", kSecond, codec::FsPath(m_dir.File("two.cgi"))));
  Bar().Refresh();
  EXPECT_EQ(Items(), (std::vector<std::string>{"1: for one（このスクリプト）", "2: shared"}));
  ASSERT_TRUE(Bar().Pick(1));

  OpenScript("two.cgi");
  EXPECT_EQ(Items(), (std::vector<std::string>{"1: for two（このスクリプト）", "2: shared"}));
  EXPECT_EQ(Bar().List().currentIndex(), 1);  // still "shared"
  Key(Qt::Key_1, Qt::ControlModifier);
  EXPECT_EQ(Held(), kSecond);

  Ws().NewFile();
  EXPECT_EQ(Items(), std::vector<std::string>{"1: shared"});
  EXPECT_EQ(Bar().List().currentIndex(), -1);  // "for two" is not in this list
}

TEST_F(PresetBarTest, SaveOffersTheChosenSetsNameAndScopeAndAsksBeforeReplacing) {
  // A new script has no path: the set can only be for every script.
  test::Prompts().QueueName("shared", true);
  Fill(kFirst);
  Bar().Save();
  auto requests = test::Prompts().NameRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].strName, "");
  EXPECT_EQ(requests[0].strCaption, "リクエストの組を保存");
  EXPECT_EQ(requests[0].strCheck, "このスクリプトだけで使う(&S)");
  EXPECT_FALSE(requests[0].bCheckEnabled);
  EXPECT_EQ(StoredNames(), std::vector<std::string>{"shared"});

  const codec::FsPath script(OpenScript("s.cgi"));
  test::Prompts().QueueName("mine", true);
  Fill(kOwn);
  Bar().Save();
  EXPECT_EQ(StoredNames(script), (std::vector<std::string>{"mine", "shared"}));
  EXPECT_EQ(Bar().List().currentIndex(), 0);

  // Saving again offers "mine" for this script; the same name asks, and No keeps the old set.
  Fill(kSecond);
  test::Prompts().QueueName("mine", true);
  test::Prompts().QueueAnswer(platform::IDNO);
  Bar().Save();
  requests = test::Prompts().NameRequests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[2].strName, "mine");
  EXPECT_TRUE(requests[2].bCheckEnabled);
  EXPECT_TRUE(requests[2].bChecked);
  ASSERT_EQ(test::Prompts().Messages().size(), 1u);
  EXPECT_EQ(test::Prompts().Messages()[0].text,
            "リクエストの組「mine」はもうあります。置き換えますか？");
  ASSERT_TRUE(Bar().Pick(0));
  EXPECT_EQ(Held(), kOwn);

  Fill(kSecond);
  test::Prompts().QueueName("mine", true);
  test::Prompts().QueueAnswer(platform::IDYES);
  Bar().Save();
  Fill(kFirst);
  ASSERT_TRUE(Bar().Pick(0));
  EXPECT_EQ(Held(), kSecond);

  // A cancelled name saves nothing.
  test::Prompts().QueueNameCancel();
  Bar().Save();
  EXPECT_EQ(StoredNames(script), (std::vector<std::string>{"mine", "shared"}));
}

TEST_F(PresetBarTest, RenameAndDeleteTheChosenSet) {
  Store(SetOf("a", kFirst));
  Store(SetOf("b", kSecond));
  Bar().Refresh();
  ASSERT_TRUE(Bar().Pick(1));
  EXPECT_TRUE(Bar().RenameAction().isEnabled());

  test::Prompts().QueueName("a");  // taken
  Bar().RenameAction().trigger();
  ASSERT_EQ(test::Prompts().Messages().size(), 1u);
  EXPECT_EQ(test::Prompts().Messages()[0].text,
            "リクエストの組「a」はもうあります。別の名前にしてください。");
  EXPECT_EQ(test::Prompts().NameRequests().back().strName, "b");
  test::Prompts().QueueName("ビー \"2\"");
  Bar().RenameAction().trigger();
  EXPECT_EQ(StoredNames(), (std::vector<std::string>{"a", "ビー \"2\""}));
  EXPECT_EQ(Items(), (std::vector<std::string>{"1: a", "2: ビー \"2\""}));
  EXPECT_EQ(Bar().List().currentIndex(), 1);

  test::Prompts().QueueAnswer(platform::IDNO);
  Bar().DeleteAction().trigger();
  EXPECT_EQ(StoredNames().size(), 2u);
  test::Prompts().QueueAnswer(platform::IDYES);
  Bar().DeleteAction().trigger();
  EXPECT_EQ(test::Prompts().Messages().back().text, "リクエストの組「ビー \"2\"」を削除しますか？");
  EXPECT_EQ(StoredNames(), std::vector<std::string>{"a"});
  EXPECT_EQ(Items(), std::vector<std::string>{"1: a"});
  EXPECT_EQ(Bar().List().currentIndex(), -1);
  EXPECT_FALSE(Bar().DeleteAction().isEnabled());

  // Another window deleted the chosen set meanwhile: said, and the list read afresh.
  ASSERT_TRUE(Bar().Pick(0));
  ASSERT_EQ(workspace::DeletePreset(Ws().RegKey(), {}, "a"), workspace::PresetResult::Done);
  test::Prompts().QueueName("z");
  Bar().RenameAction().trigger();
  EXPECT_EQ(test::Prompts().Messages().back().text, "リクエストの組「a」はもうありません。");
  EXPECT_EQ(Bar().List().count(), 0);
}

// A store that takes no write (ulimit -f 0, which stops root too, as a full disk would): the
// save says so, and the file and the list stay as they were.
TEST_F(PresetBarTest, ASetThatCannotReachTheStoreIsSaidAndNothingChanges) {
  Store(SetOf("a", kFirst));
  Bar().Refresh();
  const std::string before = test::TempDir::Read(platform::StoreFilePath());
  struct sigaction ignore = {}, old = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &old);
  rlimit limit = {};
  getrlimit(RLIMIT_FSIZE, &limit);
  const rlimit none = {0, limit.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &none), 0);
  test::Prompts().QueueName("b");
  Bar().Save();
  setrlimit(RLIMIT_FSIZE, &limit);
  sigaction(SIGXFSZ, &old, nullptr);

  ASSERT_EQ(test::Prompts().Messages().size(), 1u);
  EXPECT_EQ(test::Prompts().Messages()[0].text,
            "リクエストの組を設定ファイルに保存することができませんでした。");
  EXPECT_EQ(test::Prompts().Messages()[0].type, platform::MB_ICONEXCLAMATION);
  EXPECT_EQ(test::TempDir::Read(platform::StoreFilePath()), before);
  EXPECT_EQ(Items(), std::vector<std::string>{"1: a"});
}

}  // namespace
