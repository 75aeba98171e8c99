// What runs, requests and navigations leave in the history, read back from the database, and
// doing an entry again with its own settings.
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "editor/ScriptEdit.h"
#include "history/HistoryDatabase.h"
#include "history/HistoryPath.h"
#include "history/ShellCommand.h"
#include "support/Lighttpd.h"
#include "workspace/WorkspaceFixture.h"

namespace {

using namespace workspace;
using test::TempDir;
using test::WorkspaceTest;

// Logs its input to the file named by LOG, writes much more than the Run pane keeps, a line
// on standard error when WARN is set, then a last line.
const char* kRunScript =
    "binmode STDOUT; my $in = join '', <STDIN>;\n"
    "open my $log, '>>', \"$ENV{LOG}\"; print $log \"IN[$in] Q[$ENV{QUERY_STRING}]\\n\"; close $log;\n"
    "print \"Content-Type: text/plain\\n\\n\"; print 'x' x 99, \"\\n\" for 1 .. 2000;\n"
    "print STDERR \"warned\\n\" if $ENV{WARN}; print \"last line\\n\";\n";

// Gives each test one Perl script that the Run pane starts directly and lighttpd serves as CGI, so
// runs and requests can be compared. The script appends a line to the log each time it executes,
// which lets a test count executions.
class WorkspaceHistory : public WorkspaceTest {
 protected:
  void SetUp() override {
    // Each test starts without a history, in the test's own data folder.
    ASSERT_NE(std::getenv("XDG_DATA_HOME"), nullptr);
    // Deletes the whole folder holding the database, and must come before the base SetUp, which
    // constructs the window. If the check above fails, SetUp returns before anything is removed.
    std::filesystem::remove_all(std::filesystem::path(history::DefaultHistoryPath()).parent_path());
    WorkspaceTest::SetUp();
    m_log = m_dir.File("log.txt");
    m_script = m_server.WriteFile("cgi-bin/run.cgi", kRunScript);
    Create(m_script);
    net::ServerRequestLimits limits;
    limits.nConnectPort = m_server.Port();
    m_wnd->SetServerRequestLimits(limits);
    m_wnd->SetFieldText(ids::IDC_SET_ROOTDIR, m_server.DocRoot());
    m_wnd->SetFieldText(ids::IDC_SET_SERVER, m_server.Address());
    m_wnd->SetFieldText(ids::IDC_SET_COMMAND, "/usr/bin/perl");
    m_wnd->SetFieldText(ids::IDC_SET_METHOD, "POST");
    m_wnd->SetFieldText(ids::IDC_SET_EXTRAENV, "LOG=" + m_log);
  }

  // Selecting the Run pane starts the run with the fields as they are at that moment, so set them
  // first. The count is read before selecting, so that even a run that ends at once is noticed.
  void Run() {
    exec::CThreadCommand& thread = m_wnd->CommandThread();
    const uint64_t before = thread.CompletedRuns();
    m_wnd->SelectPane(m_wnd->Pane(PANE_COMMAND));
    ASSERT_TRUE(Pump([&] { return thread.CompletedRuns() > before; }));
  }
  // The entries, newest first, once the writer has written what it was given.
  std::vector<history::Entry> Entries() {
    m_wnd->History()->Flush();
    history::CHistoryDatabase db;
    std::vector<history::Entry> entries;
    // A database that cannot be opened gives an empty list, so a caller that polls simply asks
    // again.
    if (db.Open(history::DefaultHistoryPath()).opened == history::CHistoryDatabase::Opened::Failed)
      return entries;
    // The list holds only summaries; each entry is loaded in full by its id, in the order listed.
    for (const history::Summary& s : db.List({})) {
      entries.emplace_back();
      db.Load(s.nId, entries.back());
    }
    return entries;
  }
  // The command goes through a file, so the shell that popen starts never parses its quotes. Only
  // standard output is returned, and nothing if popen fails.
  std::string Bash(const std::string& command) {
    const std::string file = m_dir.Write("copied.sh", command);
    std::string out;
    if (FILE* p = popen(("bash " + file).c_str(), "r")) {
      char buf[65536];
      size_t n;
      while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
      pclose(p);
    }
    return out;
  }

  test::Lighttpd m_server;
  std::string m_log;
  std::string m_script;
};

TEST_F(WorkspaceHistory, ARunKeepsItsSettingsEnvironmentAndAllOfItsOutput) {
  m_wnd->SetFieldText(ids::IDC_SET_STREAM, "a=1\r\nb=2");
  m_wnd->SetFieldText(ids::IDC_SET_EXTRAENV, "LOG=" + m_log + "\r\nWARN=1");
  Run();
  const auto entries = Entries();
  ASSERT_EQ(entries.size(), 1u);
  const history::Entry& e = entries[0];
  EXPECT_EQ(e.kind, history::Kind::Run);
  EXPECT_EQ(e.strScript, m_script);
  EXPECT_EQ(e.strCommandLine, m_wnd->GetFieldNative(ids::IDC_SET_RUNLINE));
  EXPECT_EQ(e.strMethod, "POST");
  EXPECT_EQ(e.strStream, "a=1&b=2");
  EXPECT_EQ(e.strExtraEnv, "LOG=" + m_log + "\r\nWARN=1");
  // The length 17 takes in the NUL after the 16 visible characters. It ends the variable in the
  // block, so a value such as 70 would not match.
  EXPECT_NE(e.environment.find(std::string("CONTENT_LENGTH=7\0", 17)), std::string::npos);
  EXPECT_EQ(e.end, history::End::Exited);
  EXPECT_EQ(e.nStatus, 0);
  // All of it, beyond what the pane keeps, standard error where it came.
  const size_t head = std::string("Content-Type: text/plain\n\n").size();
  // 2000 lines of 99 x's and a newline make 200000 bytes, "warned\n" adds 7 and "last line\n" 10.
  // With the 26 bytes of the header that is 200043.
  EXPECT_EQ(e.body.size(), head + 200000 + 7 + 10);
  EXPECT_EQ(e.nSize, e.body.size());
  EXPECT_EQ(e.body.substr(e.body.size() - 10), "last line\n");
  ASSERT_EQ(e.errors.size(), 1u);
  // An error range is a pair of byte offsets into the body, the end exclusive. Reading through it
  // avoids assuming where the warning landed among the output.
  EXPECT_EQ(e.body.substr(e.errors[0].nFrom, e.errors[0].nTo - e.errors[0].nFrom), "warned\n");
}

TEST_F(WorkspaceHistory, ARequestKeepsTheHeadersItSentAndTheWholeAnswer) {
  // The apostrophe would end a single-quoted shell word, so the copied command run below also
  // tests its quoting.
  m_wnd->SetFieldText(ids::IDC_SET_OPTION, "q=it's");
  m_wnd->SetFieldText(ids::IDC_SET_EXTRAENV, "LOG=" + m_log + "\r\nHTTP_X_TRACE=seven");
  m_wnd->SelectPane(m_wnd->Pane(PANE_SERVER));
  std::vector<history::Entry> entries;
  // Each poll flushes the writer and opens the database afresh, so the wait ends only when the
  // request's entry can be read back.
  ASSERT_TRUE(Pump([&] {
    entries = Entries();
    return !entries.empty();
  }));
  const history::Entry& e = entries[0];
  EXPECT_EQ(e.kind, history::Kind::Request);
  EXPECT_EQ(e.strOption, "q=it's");
  EXPECT_EQ(e.strRequestHeaders.rfind("POST /cgi-bin/run.cgi HTTP/1.1\r\n", 0), 0u)
      << e.strRequestHeaders;
  EXPECT_NE(e.strRequestHeaders.find("X-Trace: seven\r\n"), std::string::npos)
      << e.strRequestHeaders;
  EXPECT_EQ(e.end, history::End::Answered);
  EXPECT_EQ(e.nStatus, 200);
  EXPECT_EQ(e.strStatusLine, "HTTP/1.1 200 OK");
  EXPECT_NE(e.strResponseHeaders.find("Content-Type: text/plain"), std::string::npos);
  // The script's Content-Type line is not counted here as it is for a run: the server has moved it
  // into the response headers. WARN is unset, so only the x lines and the last line remain.
  EXPECT_EQ(e.body.size(), 200000u + 10);
  EXPECT_EQ(e.nSize, e.body.size());
  // The copied curl command gets the same answer, byte for byte.
  EXPECT_EQ(Bash(history::CopyCommand(e)), e.body);
  EXPECT_EQ(m_wnd->LastEntryOf(PANE_SERVER), e.nId);
}

TEST_F(WorkspaceHistory, AReplayGoesWithTheEntrysSettingsAsANewEntry) {
  m_wnd->SetFieldText(ids::IDC_SET_STREAM, "old=1");
  Run();
  auto entries = Entries();
  ASSERT_EQ(entries.size(), 1u);
  // Both fields change, so a replay that used the pane's settings instead of the entry's would log
  // IN[] Q[new=2].
  m_wnd->SetFieldText(ids::IDC_SET_STREAM, "new=2");
  m_wnd->SetFieldText(ids::IDC_SET_METHOD, "GET");
  const history::Entry old = entries[0];
  exec::CThreadCommand& thread = m_wnd->CommandThread();
  const uint64_t before = thread.CompletedRuns();
  ASSERT_TRUE(m_wnd->ReplayEntry(old));
  ASSERT_TRUE(Pump([&] { return thread.CompletedRuns() > before; }));
  // The script appends, so there is one line for the first run and one for the replay.
  EXPECT_EQ(TempDir::Read(m_log), "IN[old=1] Q[]\nIN[old=1] Q[]\n");
  entries = Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_NE(entries[0].nId, old.nId);
  EXPECT_EQ(entries[0].strStream, "old=1");
  EXPECT_EQ(entries[0].strMethod, "POST");
  // The copied command does the same outside the program (its two streams would interleave
  // as they happen to: this run writes on one).
  EXPECT_EQ(Bash(history::CopyCommand(entries[0])), entries[0].body);
  // The third line shows that the copied command carried the LOG variable and the standard input
  // with it.
  EXPECT_EQ(TempDir::Read(m_log), "IN[old=1] Q[]\nIN[old=1] Q[]\nIN[old=1] Q[]\n");
  std::filesystem::remove(m_log);
  // The pane's own settings again afterwards.
  Run();
  // With GET the stream travels in QUERY_STRING and standard input is empty. The replay therefore
  // left the changed fields alone.
  EXPECT_EQ(TempDir::Read(m_log), "IN[] Q[new=2]\n");
}

TEST_F(WorkspaceHistory, TheWholeOutputOfACutRunOpensFromTheHistoryToItsLastLine) {
  // This script prints no header and writes its warning first. Each of the 100000 lines is 49
  // two-byte characters, 98 bytes, enough to overflow the pane.
  m_server.WriteFile(
      "cgi-bin/run.cgi",
      "$| = 1; print STDERR \"warned\\n\"; print \"\\x82\\xa0\" x 49, \"\\n\" for 1 .. "
      "100000; print \"last line\\n\";\n");
  Run();
  editor::CScriptEdit& pane = m_wnd->CommandPane();
  ASSERT_TRUE(m_wnd->OffersWholeOutput(PANE_COMMAND));
  EXPECT_FALSE(m_wnd->OffersWholeOutput(PANE_SERVER));
  editor::CScriptEdit* whole = m_wnd->ShowWholeOutput(PANE_COMMAND);
  ASSERT_NE(whole, nullptr);
  const std::string text = whole->GetWholeText();  // CP932 with CR LF, as the pane's
  // Every LF has become CR LF: 8 bytes for the warning, 100 for each line and 11 for the last,
  // 10000019 in all.
  EXPECT_EQ(text.size(), 7 + 1 + 100000 * (98 + 2) + 9 + 2);
  EXPECT_EQ(text.substr(text.size() - 11), "last line\r\n");
  EXPECT_EQ(text.substr(0, 10), "warned\r\n\x82\xa0");
  // The error text keeps its bare LF, although the same line in the view ends in CR LF.
  EXPECT_EQ(whole->ErrorTexts(), (std::vector<std::string>{"warned\n"}));
  EXPECT_EQ(whole->GetTextCode(), pane.GetTextCode());
  EXPECT_TRUE(whole->isReadOnly());
  // The view belongs to the caller, who has to delete it.
  delete whole;
  // A run that fits offers nothing more.
  m_server.WriteFile("cgi-bin/run.cgi", "print \"short\\n\";\n");
  Run();
  EXPECT_FALSE(m_wnd->OffersWholeOutput(PANE_COMMAND));
}

TEST_F(WorkspaceHistory, NothingIsKeptWithTheSettingOff) {
  m_wnd->SetKeepHistory(false);
  Run();
  m_wnd->SelectPane(m_wnd->Pane(PANE_SERVER));
  // The request has to finish before the history is looked at, or an empty list would prove
  // nothing about it.
  ASSERT_TRUE(Pump([&] {
    return m_wnd->ServerPane().GetWholeText().find("bytes") != std::string::npos ||
           (!m_wnd->ServerRequests().InFlight() && m_wnd->ServerPane().GetWholeText().size() > 100);
  }));
  EXPECT_TRUE(Entries().empty());
  m_wnd->SetKeepHistory(true);
  Run();
  // Exactly one entry: turning the setting on affects the next run in the same window, and does
  // not bring back the earlier run or request.
  EXPECT_EQ(Entries().size(), 1u);
}

}  // namespace
