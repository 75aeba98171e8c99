// Server requests and browser navigation of the workspace against a real lighttpd.
#include <QSignalSpy>
#include <QWebEngineView>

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
    net::ServerRequestLimits limits;
    limits.nConnectPort = m_server.Port();
    m_wnd->SetServerRequestLimits(limits);
    m_wnd->SetFieldText(ids::IDC_SET_ROOTDIR, m_server.DocRoot());
    // With the port when it is not 80, for the browser; the Server pane's requests go to the
    // connect port whatever the address says.
    m_wnd->SetFieldText(ids::IDC_SET_SERVER, m_server.Address());
  }
  std::string Record() { return TempDir::Read(m_record); }

  test::Lighttpd m_server;
  std::string m_record;
  std::string m_script;
};

TEST_F(WorkspaceRequest, AddressFollowsThePathBelowTheRoot) {
  EXPECT_EQ(Field(ids::IDC_SET_URL), m_server.Address() + "/cgi-bin/echo.cgi");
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

}  // namespace
