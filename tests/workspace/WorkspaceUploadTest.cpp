// Uploads, the stream on the Server pane and the strips' timing, through the workspace against
// a real lighttpd and real runs.
#include <QPlainTextEdit>

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor/PaneStrip.h"
#include "exec/ThreadCommand.h"
#include "shell/BrowserPane.h"
#include "support/Lighttpd.h"
#include "workspace/WorkspaceFixture.h"

namespace {

using namespace workspace;
using test::Sj;
using test::TempDir;
using test::WorkspaceTest;

// The "N.N ms" values of a strip line, in order.
std::vector<double> Millis(const std::string& line) {
  // Walks back from each " ms" over digits, commas and points, then drops the commas: "1,234.5 ms"
  // gives 1234.5. A number without a decimal point, as in "120 ms", is skipped, and the last test
  // relies on that.
  std::vector<double> values;
  for (size_t at = line.find(" ms"); at != std::string::npos; at = line.find(" ms", at + 3)) {
    size_t from = at;
    // Stops at the start of the line, so a number that opens it is taken whole; the cast keeps
    // isdigit defined for the bytes of Japanese text.
    while (from > 0 && (std::isdigit(static_cast<unsigned char>(line[from - 1])) ||
                        line[from - 1] == ',' || line[from - 1] == '.'))
      --from;
    std::string digits = line.substr(from, at - from);
    std::erase(digits, ',');
    if (digits.find('.') != std::string::npos) values.push_back(std::atof(digits.c_str()));
  }
  return values;
}

// Serves an echo script from a real lighttpd and points the workspace's settings at it. The script
// is given a record file in the test's own folder, so a test can check what reached the server
// apart from what a pane shows.
class WorkspaceUpload : public WorkspaceTest {
 protected:
  void SetUp() override {
    WorkspaceTest::SetUp();
    m_record = m_dir.File("record.txt");
    m_script = m_server.WriteFile("cgi-bin/echo.cgi", test::Lighttpd::EchoScript(m_record));
    Create(m_script);
    // The server listens on a port of its own, so requests are directed there through the limits.
    net::ServerRequestLimits limits;
    limits.nConnectPort = m_server.Port();
    m_wnd->SetServerRequestLimits(limits);
    m_wnd->SetFieldText(ids::IDC_SET_ROOTDIR, m_server.DocRoot());
    m_wnd->SetFieldText(ids::IDC_SET_SERVER, m_server.Address());
    m_wnd->SetFieldText(ids::IDC_SET_COMMAND, "/usr/bin/perl");
  }
  std::string Record() { return TempDir::Read(m_record); }
  // F6 to its answer; the strip's report.
  editor::StripReport Serve() {
    // The pane is emptied first, or the "BODY=" of an earlier answer would end the wait at once.
    // The strip must also be current, since its report may still be the previous request's. A
    // timeout is recorded as a failure, but the report is returned all the same.
    editor::CPaneStrip* strip = m_wnd->ServerPane().Strip();
    m_wnd->ServerPane().SetText("");
    m_wnd->SelectPane(m_wnd->Pane(PANE_SERVER));
    EXPECT_TRUE(Pump([&] {
      return m_wnd->ServerPane().GetWholeText().find("BODY=") != std::string::npos &&
             strip->HasReport() && !strip->IsStale();
    }));
    return strip->Report();
  }

  test::Lighttpd m_server;
  std::string m_record;
  std::string m_script;
};

TEST_F(WorkspaceUpload, AFileThatCannotBeReadIsNamedInEachPaneAndNothingIsSent) {
  const std::string missing = m_dir.File("gone.bin");
  m_wnd->SetFieldText(ids::IDC_SET_MULTIPART, "1");
  m_wnd->SetFieldText(ids::IDC_SET_METHOD, "POST");
  m_wnd->SetFieldText(ids::IDC_SET_STREAM, "a=1\r\nf=@" + missing);
  const std::string message = Sj("Msg: 送るファイルを読めません: ") + missing;
  // Taken before the attempts, so that an unchanged count at the end shows no run was completed by
  // the refused command.
  const uint64_t runs = m_wnd->CommandThread().CompletedRuns();
  EXPECT_FALSE(m_wnd->RunCommand());
  EXPECT_TRUE(m_wnd->CommandPane().GetWholeText().starts_with(message))
      << m_wnd->CommandPane().GetWholeText();
  EXPECT_FALSE(m_wnd->RequestServer());
  EXPECT_TRUE(m_wnd->ServerPane().GetWholeText().starts_with(message));
  EXPECT_FALSE(m_wnd->NavigateBrowser());
  EXPECT_TRUE(BrowserPane().GetWindowText().starts_with(message));
  EXPECT_EQ(m_wnd->CommandThread().CompletedRuns(), runs);
  EXPECT_EQ(Record(), "");
  // A GET sends no form: the line is then text, and it goes.
  m_wnd->SetFieldText(ids::IDC_SET_METHOD, "GET");
  EXPECT_TRUE(m_wnd->RequestServer());
}

TEST_F(WorkspaceUpload, TheServerStripSaysWhatWentAsTheBody) {
  const std::string file = m_dir.Write("f.txt", "file bytes");
  m_wnd->SetFieldText(ids::IDC_SET_METHOD, "POST");
  m_wnd->SetFieldText(ids::IDC_SET_OPTION, "opt=1&x=2");
  m_wnd->SetFieldText(ids::IDC_SET_STREAM, "a=1\r\nb=2");
  struct Case {
    const char* serverStream;
    const char* multipart;
    // Both are matched in part: line is only the start of the strip's text, because a multipart
    // body's size and boundary are not fixed here.
    std::string line, recorded;
  } cases[] = {
      {"0", "0", Sj("本文: オプション 9 バイト"), "BODY=opt=1&x=2\n"},
      {"1", "0", Sj("本文: ストリーム 7 バイト"), "BODY=a=1&b=2\n"},
      {"1", "1", Sj("本文: マルチパートのストリーム "), "TYPE=multipart/form-data; boundary="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The settings must be in place before Serve, which sends the request by selecting the pane.
    // The stream counts 7 bytes because its CR LF becomes one '&': a=1&b=2.
    m_wnd->SetFieldText(ids::IDC_SET_SERVERSTREAM, c.serverStream);
    m_wnd->SetFieldText(ids::IDC_SET_MULTIPART, c.multipart);
    const editor::StripReport report = Serve();
    EXPECT_TRUE(report.strRequestLines.starts_with(c.line)) << report.strRequestLines;
    EXPECT_NE(Record().find(c.recorded), std::string::npos) << Record();
  }
  // A GET with the stream on: it is the query, and no body goes.
  m_wnd->SetFieldText(ids::IDC_SET_METHOD, "GET");
  const editor::StripReport report = Serve();
  EXPECT_TRUE(report.strRequestLines.starts_with(Sj("本文: なし（ストリーム 7 バイト")));
  EXPECT_NE(Record().find("QUERY=a=1&b=2\n"), std::string::npos) << Record();
  EXPECT_NE(Record().find("LENGTH=0\n"), std::string::npos) << Record();
}

TEST_F(WorkspaceUpload, TheServerPhasesAddUpToTheTotalAndTheRunsMarksComeInOrder) {
  const editor::StripReport answer = Serve();
  // Drops the first line, which tells of the body, and keeps the timing lines after it.
  const std::string timing = answer.strRequestLines.substr(answer.strRequestLines.find("\r\n"));
  const std::vector<double> phases = Millis(timing);
  ASSERT_EQ(phases.size(), 5u) << timing;
  // Four phases and then their total; each is printed rounded, so the sum may differ slightly from
  // it.
  EXPECT_NEAR(phases[0] + phases[1] + phases[2] + phases[3], phases[4], 1.0);
  EXPECT_LE(phases[4], static_cast<double>(answer.nMillis) + 1.0);

  exec::CThreadCommand& thread = m_wnd->CommandThread();
  const uint64_t before = thread.CompletedRuns();
  m_wnd->SelectPane(m_wnd->Pane(PANE_COMMAND));
  // The strip is checked for null here because the next wait dereferences it.
  ASSERT_TRUE(
      Pump([&] { return thread.CompletedRuns() > before && m_wnd->CommandPane().Strip(); }));
  ASSERT_TRUE(Pump([&] { return m_wnd->CommandPane().Strip()->HasReport(); }));
  const editor::StripReport run = m_wnd->CommandPane().Strip()->Report();
  const std::vector<double> marks = Millis(run.strRequestLines);
  ASSERT_EQ(marks.size(), 4u) << run.strRequestLines;  // start, output, headers' end, exit
  // The marks are points in time, not durations, so they may be equal but must not go back.
  for (size_t i = 1; i < marks.size(); ++i) EXPECT_LE(marks[i - 1], marks[i]);
  // Unfolded, the strip shows them; folded, its line keeps the total alone.
  editor::CPaneStrip* strip = m_wnd->CommandPane().Strip();
  strip->SetUnfolded(true);
  // Exact comparison of doubles holds because both sides are parsed from the same printed digits.
  EXPECT_EQ(Millis(strip->HeaderView()->toPlainText().toStdString()), marks);
  // The total on the folded line has no decimal point, so Millis finds nothing there; a mark shown
  // on it would be counted.
  EXPECT_EQ(Millis(strip->LineText().toStdString()).size(), 0u);
}

}  // namespace
