// Server requests and browser navigation of the workspace against a real lighttpd.
#include <QSignalSpy>
#include <QWebEngineView>

#include <cstdlib>
#include <map>

#include "editor/PaneStrip.h"
#include "exec/ThreadCommand.h"
#include "platform/TextCodec.h"
#include "support/Lighttpd.h"
#include "workspace/WorkspaceFixture.h"

namespace {

using namespace workspace;
using test::Sj;
using test::TempDir;
using test::WorkspaceTest;

class WorkspaceRequest : public WorkspaceTest {
 protected:
  void SetUp() override {
    WorkspaceTest::SetUp();
    m_record = m_dir.File("record.txt");
    m_script = m_server.WriteFile("cgi-bin/echo.cgi", test::Lighttpd::EchoScript(m_record));
    Create(m_script);
    m_wnd->SetFieldText(ids::IDC_SET_ROOTDIR, m_server.DocRoot());
    m_wnd->SetFieldText(ids::IDC_SET_SERVER, "127.0.0.1");
  }
  std::string Record() { return TempDir::Read(m_record); }

  test::Lighttpd m_server;
  std::string m_record;
  std::string m_script;
};

TEST_F(WorkspaceRequest, AddressFollowsThePathBelowTheRoot) {
  EXPECT_EQ(Field(ids::IDC_SET_URL), "127.0.0.1/cgi-bin/echo.cgi");
  m_wnd->SetFieldText(ids::IDC_SET_SERVER, " localhost/ ");
  EXPECT_EQ(Field(ids::IDC_SET_URL), "localhost/cgi-bin/echo.cgi");
  m_wnd->SetFieldText(ids::IDC_SET_ROOTDIR, "/elsewhere");
  EXPECT_EQ(Field(ids::IDC_SET_URL), "");
}

TEST_F(WorkspaceRequest, ServerPaneShowsTheBodyOfAPostWithTheOption) {
  m_wnd->SetFieldText(ids::IDC_SET_METHOD, "POST");
  m_wnd->SetFieldText(ids::IDC_SET_OPTION, "a=1&b=2");
  m_wnd->SetFieldText(ids::IDC_SET_STREAM, "ignored=1");
  m_wnd->SelectPane(m_wnd->Pane(PANE_SERVER));
  ASSERT_TRUE(Pump([&] {
    return m_wnd->ServerPane().GetWholeText().find("BODY=") != std::string::npos;
  }));
  const std::string pane = m_wnd->ServerPane().GetWholeText();
  EXPECT_NE(pane.find("METHOD=POST\r\n"), std::string::npos) << pane;
  EXPECT_NE(pane.find("LENGTH=7\r\nBODY=a=1&b=2\r\n"), std::string::npos) << pane;
  EXPECT_NE(Record().find("TYPE=application/x-www-form-urlencoded"), std::string::npos);
}

TEST_F(WorkspaceRequest, ServerRequestNeedsASavedScriptAndAnAddress) {
  m_wnd->SetFieldText(ids::IDC_SET_URL, "");
  EXPECT_FALSE(m_wnd->RequestServer());
  EXPECT_EQ(m_wnd->ServerPane().GetWholeText(), Sj("Msg: ＵＲＬが入力されていません。"));
  ASSERT_TRUE(m_wnd->NewFile());
  EXPECT_FALSE(m_wnd->RequestServer());
  EXPECT_EQ(m_wnd->ServerPane().GetWholeText(), Sj("Msg: ファイルを保存してください。"));
}

TEST_F(WorkspaceRequest, BrowserPostsTheEncodedStream) {
  m_wnd->SetFieldText(ids::IDC_SET_METHOD, "POST");
  m_wnd->SetFieldText(ids::IDC_SET_STREAM, "a=1\r\nb=2");
  m_wnd->SelectPane(m_wnd->Pane(PANE_BROWSER));
  ASSERT_TRUE(Pump([&] { return Record().find("BODY=") != std::string::npos; }, 30000));
  EXPECT_NE(Record().find("METHOD=POST\nQUERY=\nTYPE=application/x-www-form-urlencoded\n"
                          "LENGTH=7\nBODY=a=1&b=2\n"),
            std::string::npos)
      << Record();
  EXPECT_EQ(m_wnd->BrowserPane().m_bShown, 1);
}

TEST_F(WorkspaceRequest, BrowserSendsGetAsTheQuery) {
  m_wnd->SetFieldText(ids::IDC_SET_STREAM, "a=1\r\nb=2");
  m_wnd->SelectPane(m_wnd->Pane(PANE_BROWSER));
  ASSERT_TRUE(Pump([&] { return Record().find("QUERY=a=1&b=2") != std::string::npos; }, 30000))
      << Record();
  EXPECT_NE(Record().find("METHOD=GET"), std::string::npos);
}

TEST_F(WorkspaceRequest, BrowserOfANeverSavedScriptShowsTheStatusText) {
  ASSERT_TRUE(m_wnd->NewFile());
  m_wnd->SelectPane(m_wnd->Pane(PANE_BROWSER));
  EXPECT_EQ(m_wnd->BrowserPane().m_bShown, 0);
  EXPECT_EQ(m_wnd->BrowserPane().GetWindowText(), Sj("Msg: ファイルを保存してください。"));
}

// A CGI script that prints its whole environment, one NAME=value a line.
const char* kEnvScript =
    "binmode STDOUT;\n"
    "print \"Content-Type: text/plain\\r\\n\\r\\n\";\n"
    "print \"$_=$ENV{$_}\\n\" for sort keys %ENV;\n";

// The NAME=value lines, after the script's CGI header where the text still has it (a run).
std::map<std::string, std::string> Variables(const std::string& text) {
  std::map<std::string, std::string> vars;
  size_t at = 0;
  if (text.rfind("Content-Type:", 0) == 0) at = text.find("\r\n\r\n") + 4;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t eq = line.find('=');
    if (eq != std::string::npos) vars[line.substr(0, eq)] = line.substr(eq + 1);
    at = end + 1;
  }
  return vars;
}

class WorkspaceServerEnvironment : public WorkspaceRequest {
 protected:
  std::string RunText() {
    exec::CThreadCommand& thread = m_wnd->CommandThread();
    const uint64_t before = thread.CompletedRuns();
    m_wnd->SelectPane(m_wnd->Pane(PANE_COMMAND));
    EXPECT_TRUE(Pump([&] { return thread.CompletedRuns() > before; }));
    return m_wnd->CommandPane().GetWholeText();
  }
  std::string ServerText() {
    m_wnd->ServerPane().SetText("");
    m_wnd->SelectPane(m_wnd->Pane(PANE_SERVER));
    EXPECT_TRUE(Pump([&] {
      return m_wnd->ServerPane().GetWholeText().find("SERVER_SOFTWARE=") != std::string::npos;
    }));
    return m_wnd->ServerPane().GetWholeText();
  }
};

// The box on: a run gets every variable the real server gives the same script for the same
// request (its own name, SERVER_SOFTWARE, apart), a name with a space and Japanese in it
// included, and the program's own PATH.
TEST_F(WorkspaceServerEnvironment, OnARunGetsWhatTheServerGivesTheSameScript) {
  const std::string script = m_server.WriteFile("my dir/\xE6\x97\xA5\xE6\x9C\xAC.cgi", kEnvScript);
  ASSERT_TRUE(m_wnd->OpenFile(platform::Utf8ToCp932(script)));
  m_wnd->SetFieldText(ids::IDC_SET_COMMAND, "/usr/bin/perl");
  m_wnd->SetFieldText(ids::IDC_SET_SERVER, "LocalHost");
  m_wnd->SetFieldText(ids::IDC_SET_STREAM, "a=1\r\nb=2");
  m_wnd->SetFieldText(ids::IDC_SET_CGIENV, "1");
  const std::string url = Field(ids::IDC_SET_URL);
  ASSERT_EQ(url, Sj("LocalHost/my dir/日本.cgi"));
  const auto run = Variables(RunText());
  // The same request from the Server pane: GET with the stream as the query.
  m_wnd->SetFieldText(ids::IDC_SET_URL, url + "?a=1&b=2");
  const auto served = Variables(ServerText());
  for (const char* name : {"GATEWAY_INTERFACE", "SERVER_PROTOCOL", "SERVER_NAME", "SERVER_PORT",
                           "SCRIPT_NAME", "SCRIPT_FILENAME", "DOCUMENT_ROOT", "REQUEST_URI",
                           "REMOTE_ADDR", "HTTP_HOST", "QUERY_STRING", "REQUEST_METHOD"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(served.count(name), 1u);
    ASSERT_EQ(run.count(name), 1u);
    EXPECT_EQ(run.at(name), served.at(name));
  }
  EXPECT_EQ(run.at("SCRIPT_FILENAME"), script);
  EXPECT_EQ(run.at("SERVER_SOFTWARE"), "Morvane/2.45");
  EXPECT_EQ(served.at("SERVER_SOFTWARE").rfind("lighttpd/", 0), 0u);
  ASSERT_EQ(run.count("PATH"), 1u);
  EXPECT_EQ(run.at("PATH"), std::getenv("PATH"));

  // Off again, with no extra variables: exactly the block of before.
  m_wnd->SetFieldText(ids::IDC_SET_CGIENV, "0");
  ASSERT_TRUE(m_wnd->OpenFile(platform::Utf8ToCp932(script)));  // the address derived again
  const auto plain = Variables(RunText());
  EXPECT_EQ(plain, (std::map<std::string, std::string>{
                       {"CONTENT_TYPE", "application/x-www-form-urlencoded"},
                       {"QUERY_STRING", "a=1&b=2"},
                       {"REQUEST_METHOD", "GET"}}));
}

// The extra variables reach every run, one named like a variable of the block taking its
// place; the HTTP_* ones are the Server pane's request headers too; bad lines reach neither.
TEST_F(WorkspaceServerEnvironment, ExtraVariablesInARunAndAsRequestHeaders) {
  const std::string script = m_server.WriteFile("cgi-bin/env.cgi", kEnvScript);
  ASSERT_TRUE(m_wnd->OpenFile(script));
  m_wnd->SetFieldText(ids::IDC_SET_COMMAND, "/usr/bin/perl");
  m_wnd->SetFieldText(ids::IDC_SET_METHOD, "POST");
  m_wnd->SetFieldText(ids::IDC_SET_EXTRAENV,
                      Sj("HTTP_COOKIE=session=abc\r\nHTTP_USER_AGENT=Morvane-Test\r\n"
                         "CONTENT_TYPE=text/plain\r\nMY_NAME=日本\r\n"
                         "BAD LINE=1\r\nHTTP_=2\r\nNOEQUALS\r\n"));
  const auto run = Variables(RunText());
  EXPECT_EQ(run, (std::map<std::string, std::string>{{"CONTENT_LENGTH", "0"},
                                                     {"CONTENT_TYPE", "text/plain"},
                                                     {"REQUEST_METHOD", "POST"},
                                                     {"HTTP_COOKIE", "session=abc"},
                                                     {"HTTP_USER_AGENT", "Morvane-Test"},
                                                     {"MY_NAME", Sj("日本")}}));
  const auto served = Variables(ServerText());
  EXPECT_EQ(served.at("HTTP_COOKIE"), "session=abc");
  EXPECT_EQ(served.at("HTTP_USER_AGENT"), "Morvane-Test");
  EXPECT_EQ(served.count("MY_NAME"), 0u);
  // The pane's strip has what the server answered.
  editor::CPaneStrip* strip = m_wnd->ServerPane().Strip();
  ASSERT_TRUE(Pump([&] { return strip->HasReport() && !strip->IsStale(); }));
  EXPECT_EQ(strip->Report().nCode, 200);
  EXPECT_NE(strip->Report().strHeaders.find("Content-Type: text/plain"), std::string::npos);
}

TEST_F(WorkspaceServerEnvironment, ExtraHttpVariablesAreTheBrowsersHeadersToo) {
  const std::string record = m_dir.File("headers.txt");
  const std::string script = m_server.WriteFile(
      "cgi-bin/headers.cgi",
      "open(my $f, '>', '" + record + "') or die;\n"
      "print $f \"$_=$ENV{$_}\\n\" for grep { /^HTTP_(COOKIE|USER_AGENT)/ } sort keys %ENV;\n"
      "close $f;\nprint \"Content-Type: text/plain\\r\\n\\r\\nok\";\n");
  ASSERT_TRUE(m_wnd->OpenFile(script));
  m_wnd->SetFieldText(ids::IDC_SET_EXTRAENV,
                      "HTTP_COOKIE=session=abc\r\nHTTP_USER_AGENT=Morvane-Test\r\nHTTP_=bad\r\n");
  m_wnd->SelectPane(m_wnd->Pane(PANE_BROWSER));
  ASSERT_TRUE(Pump([&] { return !TempDir::Read(record).empty(); }, 30000));
  EXPECT_EQ(TempDir::Read(record), "HTTP_COOKIE=session=abc\nHTTP_USER_AGENT=Morvane-Test\n");
}

}  // namespace
