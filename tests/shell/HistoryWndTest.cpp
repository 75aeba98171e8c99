// The history panel and the comparison over a real database in a private folder.
#include "shell/HistoryWnd.h"

#include <gtest/gtest.h>

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>

#include "history/ShellCommand.h"
#include "platform/UserStore.h"
#include "res/Ids.h"
#include "shell/CgiApp.h"
#include "shell/HistoryCompareWnd.h"
#include "shell/MainFrame.h"
#include "support/ScriptedPrompts.h"
#include "support/TempDir.h"

namespace {

using history::Entry;
using history::Kind;

// Fills the fields the tests share; how the entry ended and its status keep their defaults unless
// a test sets them.
Entry Make(Kind kind, const std::string& script, const std::string& body) {
  Entry e;
  e.kind = kind;
  e.strScript = script;
  e.body = body;
  e.nSize = body.size();
  // Every entry gets the same time, so the order of a list cannot come from the time alone.
  e.nWhenMs = 1767225600000;
  e.strDirectory = "/tmp";
  e.strCommandLine = "/usr/bin/perl -w " + script;
  return e;
}

class HistoryWndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The database is opened here first; the window later opens the same file by its path. A fatal
    // failure here keeps the test body from running.
    ASSERT_NE(m_db.Open(m_dir.File("history.sqlite3")).opened,
              history::CHistoryDatabase::Opened::Failed);
  }
  // Works on a copy: Insert's id is returned, while the caller's entry stays without it.
  int64_t Add(Entry e) {
    EXPECT_TRUE(m_db.Insert(e));
    return e.nId;
  }
  // Entries have to be added before this call, since the rows are read by the Reload below.
  shell::CHistoryWnd* Open() {
    m_wnd = std::make_unique<shell::CHistoryWnd>(
        m_dir.File("history.sqlite3"), [this](const Entry& e) { m_replayed.push_back(e); });
    m_wnd->show();
    EXPECT_TRUE(m_wnd->Reload());
    return m_wnd.get();
  }
  void Select(const std::vector<int64_t>& ids) {
    QTreeWidget* list = m_wnd->List();
    list->clearSelection();
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
      QTreeWidgetItem* row = list->topLevelItem(i);
      // Each row keeps its entry's id in the user data of column 0.
      const int64_t id = row->data(0, Qt::UserRole).toLongLong();
      if (std::find(ids.begin(), ids.end(), id) != ids.end()) {
        row->setSelected(true);
        // The Select flag makes the row current without clearing rows already selected, so two ids
        // give two selected rows. The last match in list order ends up current.
        list->setCurrentItem(row, 0, QItemSelectionModel::Select);
      }
    }
  }

  // Declared first, so destroyed last, after the window and the database that use a file in it.
  test::TempDir m_dir;
  history::CHistoryDatabase m_db;
  std::unique_ptr<shell::CHistoryWnd> m_wnd;
  std::vector<Entry> m_replayed;
};

TEST_F(HistoryWndTest, ListsNewestFirstWithKindStatusTimeAndSizeFilteredByScriptAndKind) {
  Entry run = Make(Kind::Run, "/a.pl", "out");
  run.end = history::End::Exited;
  run.nStatus = 3;
  const int64_t a = Add(run);
  Entry request = Make(Kind::Request, "/a.pl", std::string(1234, 'x'));
  request.end = history::End::Answered;
  request.nStatus = 404;
  request.strStatusLine = "HTTP/1.1 404 Not Found";
  // Differs from the 1234 bytes of the body on purpose: the size column must show the recorded
  // size, 1,234,567.
  request.nSize = 1234567;
  const int64_t b = Add(request);
  const int64_t c = Add(Make(Kind::Run, "/b.pl", "other"));
  Open();
  // All three times are equal, so the entry added last has to come first for another reason than
  // its time.
  EXPECT_EQ(m_wnd->RowIds(), (std::vector<int64_t>{c, b, a}));
  const QTreeWidgetItem* row = m_wnd->List()->topLevelItem(1);
  EXPECT_EQ(row->text(0), QString::fromUtf8("リクエスト"));
  EXPECT_EQ(row->text(1), QString::fromUtf8("404  HTTP/1.1 404 Not Found"));
  EXPECT_EQ(row->text(3), QString::fromUtf8("1,234,567 バイト"));
  // Only checked for being there; its wording is left open.
  EXPECT_FALSE(row->text(2).isEmpty());
  EXPECT_EQ(m_wnd->List()->topLevelItem(2)->text(1), QString::fromUtf8("終了 3"));

  m_wnd->ScriptFilter()->setCurrentIndex(m_wnd->ScriptFilter()->findText("/a.pl"));
  EXPECT_EQ(m_wnd->RowIds(), (std::vector<int64_t>{b, a}));
  m_wnd->KindFilter()->setCurrentIndex(1);  // runs
  EXPECT_EQ(m_wnd->RowIds(), (std::vector<int64_t>{a}));
  // Index 0 lifts the script filter while the kind filter stays on, so both runs show and the
  // request does not.
  m_wnd->ScriptFilter()->setCurrentIndex(0);
  EXPECT_EQ(m_wnd->RowIds(), (std::vector<int64_t>{c, a}));
}

TEST_F(HistoryWndTest, EnterReplaysTheEntryWithItsOwnSettings) {
  Entry old = Make(Kind::Run, "/a.pl", "x");
  old.strStream = "old=1";
  const int64_t id = Add(old);
  // A newer entry of the same script: replaying the top row or the script's latest entry would
  // fail the checks.
  Add(Make(Kind::Run, "/a.pl", "y"));
  Open();
  Select({id});
  m_wnd->List()->setFocus();
  QTest::keyClick(m_wnd->List(), Qt::Key_Return);
  ASSERT_EQ(m_replayed.size(), 1u);
  EXPECT_EQ(m_replayed[0].nId, id);
  EXPECT_EQ(m_replayed[0].strStream, "old=1");
}

TEST_F(HistoryWndTest, CopyPutsTheEntrysCommandOnTheClipboard) {
  Entry e = Make(Kind::Run, "/a.pl", "x");
  // The length is given because the text ends in a NUL, which a plain C string would lose: three
  // characters and the NUL make 4.
  e.environment = std::string("A=1\0", 4);
  const int64_t id = Add(e);
  Open();
  Select({id});
  ASSERT_TRUE(m_wnd->CopySelected());
  // The expected command is built from the local entry, which never received an id.
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), history::CopyCommand(e));
}

TEST_F(HistoryWndTest, ComparisonMarksExactlyTheChangedLineAndHeaderAndScrollsBothSides) {
  std::string a, b;
  for (int i = 0; i < 300; ++i) {
    a += "line " + std::to_string(i) + "\n";
    b += (i == 150 ? std::string("changed") : "line " + std::to_string(i)) + "\n";
  }
  Entry left = Make(Kind::Request, "/a.pl", a);
  left.strResponseHeaders = "HTTP/1.1 200 OK\r\nX-Run: 1\r\nContent-Type: text/plain\r\n\r\n";
  Entry right = Make(Kind::Request, "/a.pl", b);
  right.strResponseHeaders = "HTTP/1.1 200 OK\r\nX-Run: 2\r\nContent-Type: text/plain\r\n\r\n";
  const int64_t l = Add(left);
  const int64_t r = Add(right);
  Open();
  Select({l, r});
  shell::CHistoryCompareWnd* cmp = m_wnd->CompareSelected();
  ASSERT_NE(cmp, nullptr);
  // Three header lines above each output.
  for (int side = 0; side < 2; ++side) {
    EXPECT_EQ(cmp->MarkedLines(side), (std::vector<int>{3 + 150})) << side;
    EXPECT_EQ(cmp->MarkedHeaderLines(side), (std::vector<int>{1})) << side;
  }
  EXPECT_EQ(cmp->Side(1)->text(153).toStdString(), "changed\n");
  EXPECT_TRUE(cmp->Side(0)->isReadOnly() && cmp->Side(1)->isReadOnly());
  // A scroll bar clamps its value to its range, which depends on the laid-out size, so the window
  // must be up before 120 is set.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(cmp));
  cmp->Side(0)->verticalScrollBar()->setValue(120);
  EXPECT_EQ(cmp->Side(1)->verticalScrollBar()->value(), 120);
  // The other direction: either side leads the other.
  cmp->Side(1)->verticalScrollBar()->setValue(40);
  EXPECT_EQ(cmp->Side(0)->verticalScrollBar()->value(), 40);
}

// The View menu's two commands through the real frame: the panel opens, and the setting goes
// off, stays off in the store across a restart, and comes on again.
TEST(HistoryMenu, OpensThePanelAndKeepsTheSettingAcrossARestart) {
  // Without a store file the program starts from its defaults, where the history is kept.
  std::filesystem::remove(platform::StoreFilePath());
  test::Prompts().Clear();
  auto start = [] {
    auto app = std::make_unique<shell::CCgiApp>();
    EXPECT_TRUE(app->InitInstance(std::string()));
    return app;
  };
  auto app = start();
  shell::CMainFrame* frame = app->MainFrame();
  EXPECT_TRUE(frame->Workspace().KeepsHistory());
  frame->OnCommand(ids::ID_VIEW_HISTORY);
  ASSERT_NE(frame->HistoryWindow(), nullptr);
  EXPECT_TRUE(frame->HistoryWindow()->isVisible());
  EXPECT_EQ(frame->HistoryWindow()->window(), frame->HistoryWindow());  // no pane of the frame
  frame->OnCommand(ids::ID_VIEW_KEEPHISTORY);
  EXPECT_FALSE(frame->Workspace().KeepsHistory());
  // The setting and the history object at work must both follow the command.
  EXPECT_FALSE(frame->Workspace().History()->IsKeeping());
  ASSERT_TRUE(frame->close());
  // The first program has to be gone before the next starts; `frame` dangles from here until it is
  // fetched again.
  app.reset();
  // Read after the close, from the file itself, so the value is known to have left the program's
  // memory.
  EXPECT_NE(test::TempDir::Read(platform::StoreFilePath()).find("\"KeepHistory\"=dword:00000000"),
            std::string::npos);
  app = start();
  frame = app->MainFrame();
  EXPECT_FALSE(frame->Workspace().KeepsHistory());
  EXPECT_FALSE(frame->Workspace().History()->IsKeeping());
  frame->OnCommand(ids::ID_VIEW_KEEPHISTORY);
  EXPECT_TRUE(frame->Workspace().History()->IsKeeping());
  ASSERT_TRUE(frame->close());
}

}  // namespace
