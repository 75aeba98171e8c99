// Debug runs in the history, through the real frame with real perl and the real database: one
// entry per debug run, as a run of the same request leaves it.
#include <gtest/gtest.h>

#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "history/HistoryDatabase.h"
#include "history/HistoryPath.h"
#include "history/ShellCommand.h"
#include "platform/UserStore.h"
#include "res/Ids.h"
#include "shell/CgiApp.h"
#include "shell/DebugController.h"
#include "shell/MainFrame.h"
#include "support/ScriptedPrompts.h"
#include "support/TempDir.h"

namespace {

using namespace ids;

// Reads its POST body, says so on standard error before its buffered answer, and writes more
// than the Run pane keeps.
const char* kScript =
    "binmode STDOUT; my $in = join '', <STDIN>;\n"
    "print STDERR \"read [$in]\\n\";\n"
    "print \"Content-Type: text/plain\\n\\n\";\n"
    "print \"$_ \", 'y' x 90, \"\\n\" for 1 .. 1500;\n"
    "print \"IN[$in] last\\n\";\n"
    "exit 3;\n";

bool WaitFor(const std::function<bool()>& done, int seconds = 20) {
  for (int i = 0; i < seconds * 100 && !done(); ++i) QTest::qWait(10);
  return done();
}

class DebugHistory : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("XDG_DATA_HOME"), nullptr);
    std::filesystem::remove_all(std::filesystem::path(history::DefaultHistoryPath()).parent_path());
    std::filesystem::remove(platform::StoreFilePath());
    test::Prompts().Clear();
    m_app = std::make_unique<shell::CCgiApp>();
    ASSERT_TRUE(m_app->InitInstance(std::string()));
    m_frame = m_app->MainFrame();
    m_script = m_dir.Write("post.cgi", kScript);
    ASSERT_TRUE(Ws().OpenFile(codec::FsPath(m_script)));
    Ws().SetFieldText(IDC_SET_COMMAND, "/usr/bin/perl");
    Ws().SetFieldText(IDC_SET_METHOD, "POST");
    Ws().SetFieldText(IDC_SET_STREAM, "a=1\r\nb=two");
  }
  void TearDown() override {
    if (m_frame && Debugger().IsActive()) {
      Debugger().Stop();
      WaitFor([&] { return !Debugger().IsActive(); });
    }
    m_app.reset();
    test::Prompts().Clear();
  }

  workspace::CWorkspaceWnd& Ws() { return m_frame->Workspace(); }
  shell::CDebugController& Debugger() { return m_frame->Debugger(); }

  // F5, up to the end of the run.
  void Run() {
    exec::CThreadCommand& thread = Ws().CommandThread();
    const uint64_t before = thread.CompletedRuns();
    m_frame->OnCommand(ID_SELECT_COMMAND);
    ASSERT_TRUE(WaitFor([&] { return thread.CompletedRuns() > before; }));
  }
  // Ctrl+F5 up to the first stop.
  void DebugToFirstStop() {
    m_frame->OnCommand(ID_DEBUG_RUN);
    ASSERT_TRUE(WaitFor([&] { return Debugger().IsStopped(); }));
  }
  // Ctrl+F5 again at a stop: on to the end of the script.
  void DebugToEnd() {
    DebugToFirstStop();
    m_frame->OnCommand(ID_DEBUG_RUN);
    ASSERT_TRUE(WaitFor([&] { return !Debugger().IsActive(); }));
  }
  // Newest first, once the writer has written what it was given.
  std::vector<history::Entry> Entries() {
    Ws().History()->Flush();
    history::CHistoryDatabase db;
    std::vector<history::Entry> entries;
    if (db.Open(history::DefaultHistoryPath()).opened == history::CHistoryDatabase::Opened::Failed)
      return entries;
    for (const history::Summary& s : db.List({})) {
      entries.emplace_back();
      db.Load(s.nId, entries.back());
    }
    return entries;
  }

  test::TempDir m_dir;
  std::unique_ptr<shell::CCgiApp> m_app;
  shell::CMainFrame* m_frame = nullptr;
  std::string m_script;
};

TEST_F(DebugHistory, ADebugRunOfAPostScriptLeavesTheEntryARunLeaves) {
  Run();
  DebugToEnd();
  const auto entries = Entries();
  ASSERT_EQ(entries.size(), 2u);
  const history::Entry& debug = entries[0];
  const history::Entry& run = entries[1];
  EXPECT_EQ(debug.kind, history::Kind::DebugRun);
  EXPECT_EQ(run.kind, history::Kind::Run);
  EXPECT_EQ(debug.strScript, m_script);
  EXPECT_EQ(debug.strMethod, "POST");
  EXPECT_EQ(debug.strStream, "a=1&b=two");
  EXPECT_EQ(debug.strStream, run.strStream);
  EXPECT_EQ(debug.strCommandLine, run.strCommandLine);
  EXPECT_EQ(debug.environment, run.environment);
  EXPECT_EQ(debug.end, history::End::Exited);
  EXPECT_EQ(debug.nStatus, 3);
  EXPECT_EQ(run.nStatus, 3);
  // All of both streams, beyond what the pane keeps, standard error where it came.
  EXPECT_GT(debug.body.size(), 64u * 1024 + 4096);
  EXPECT_EQ(debug.body, run.body);
  EXPECT_EQ(debug.errors, run.errors);
  ASSERT_EQ(debug.errors.size(), 1u);
  EXPECT_EQ(debug.body.substr(debug.errors[0].nFrom, debug.errors[0].nTo - debug.errors[0].nFrom),
            "read [a=1&b=two]\n");
  EXPECT_EQ(debug.nSize, debug.body.size());
  // Copied as a command it is the run's command, which gives the same output.
  EXPECT_EQ(history::CopyCommand(debug), history::CopyCommand(run));
  // The Run pane's whole output is the debug run's.
  EXPECT_EQ(Ws().LastEntryOf(workspace::PANE_COMMAND), debug.nId);
}

TEST_F(DebugHistory, EscAtAStopIsRememberedAsABreakAndNothingWithTheSettingOff) {
  DebugToFirstStop();
  m_frame->OnCommand(ID_DEBUG_STOP);
  ASSERT_TRUE(WaitFor([&] { return !Debugger().IsActive(); }));
  auto entries = Entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].kind, history::Kind::DebugRun);
  EXPECT_EQ(entries[0].end, history::End::Break);
  EXPECT_EQ(entries[0].strStream, "a=1&b=two");

  Ws().SetKeepHistory(false);
  DebugToEnd();
  Ws().SetKeepHistory(true);
  entries = Entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].end, history::End::Break);

  // Replayed, a debug entry runs again as a run, with its own stream.
  Ws().SetFieldText(IDC_SET_STREAM, "changed=1");
  exec::CThreadCommand& thread = Ws().CommandThread();
  const uint64_t before = thread.CompletedRuns();
  ASSERT_TRUE(Ws().ReplayEntry(entries[0]));
  ASSERT_TRUE(WaitFor([&] { return thread.CompletedRuns() > before; }));
  entries = Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].kind, history::Kind::Run);
  EXPECT_EQ(entries[0].strStream, "a=1&b=two");
  EXPECT_NE(entries[0].body.find("IN[a=1&b=two] last\n"), std::string::npos);
}

}  // namespace
