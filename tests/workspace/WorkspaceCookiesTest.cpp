// Cookies carried over in the workspace, with a real server: what a server answer sets goes to
// the next run and request, a typed HTTP_COOKIE joins them in place of a carried one of its
// name, and with the box off nothing is taken or sent beyond what is typed.
#include <string>

#include <ctime>
#include <filesystem>

#include "codec/FsPath.h"
#include "editor/PaneStrip.h"
#include "exec/ThreadCommand.h"
#include "net/CookieJar.h"
#include "support/Lighttpd.h"
#include "workspace/WorkspaceFixture.h"

namespace {

using test::TempDir;
using enum res::PaneIndex;

// Sets srv=1 for the whole server and shows the cookies it was sent.
const char* kCookieScript =
    "print \"Set-Cookie: srv=1; Path=/\\r\\nContent-Type: text/plain\\r\\n\\r\\n\";\n"
    "print 'HTTP_COOKIE=' . ($ENV{HTTP_COOKIE} // '-') . \"\\n\";\n";

class WorkspaceCookies : public test::WorkspaceTest {
 protected:
  void SetUp() override {
    WorkspaceTest::SetUp();
    m_script = m_server.WriteFile("cgi-bin/cookie.cgi", kCookieScript);
    Create(m_script);
    net::ServerRequestLimits limits;
    limits.nConnectPort = m_server.Port();
    m_wnd->SetServerRequestLimits(limits);
    m_wnd->SetFieldText(ids::IDC_SET_COMMAND, "/usr/bin/perl");
    m_wnd->SetFieldText(ids::IDC_SET_ROOTDIR, m_server.DocRoot());
    m_wnd->SetFieldText(ids::IDC_SET_SERVER, m_server.Address());
  }

  // The cookie line the script printed.
  static std::string CookieLine(const std::string& text) {
    const size_t at = text.find("HTTP_COOKIE=");
    if (at == std::string::npos) return "(none)";
    return text.substr(at, text.find_first_of("\r\n", at) - at);
  }
  std::string Run() {
    exec::CThreadCommand& thread = m_wnd->CommandThread();
    const uint64_t before = thread.CompletedRuns();
    m_wnd->SelectPane(m_wnd->Pane(PANE_COMMAND));
    EXPECT_TRUE(Pump([&] { return thread.CompletedRuns() > before; }));
    return CookieLine(m_wnd->CommandPane().GetWholeText());
  }
  std::string Serve() {
    m_wnd->ServerPane().SetText("");
    editor::CPaneStrip* strip = m_wnd->ServerPane().Strip();
    m_wnd->SelectPane(m_wnd->Pane(PANE_SERVER));
    // The answer's text, strip and cookies come in one hand-over, after its text as it came.
    EXPECT_TRUE(Pump([&] {
      return m_wnd->ServerPane().GetWholeText().find("HTTP_COOKIE=") != std::string::npos &&
             strip->HasReport() && !strip->IsStale();
    }));
    return CookieLine(m_wnd->ServerPane().GetWholeText());
  }

  test::Lighttpd m_server;
  std::string m_script;
};

TEST_F(WorkspaceCookies, AServersCookieGoesToTheNextRunAndRequestWithTheTypedOnes) {
  m_wnd->SetFieldText(ids::IDC_SET_CARRYCOOKIES, "1");
  m_wnd->SetFieldText(ids::IDC_SET_EXTRAENV, "HTTP_COOKIE=lang=ja\r\n");
  EXPECT_EQ(Serve(), "HTTP_COOKIE=lang=ja");
  EXPECT_EQ(Run(), "HTTP_COOKIE=srv=1; lang=ja");
  EXPECT_EQ(Serve(), "HTTP_COOKIE=srv=1; lang=ja");
  // A typed cookie of a carried one's name takes its place: never sent twice.
  m_wnd->SetFieldText(ids::IDC_SET_EXTRAENV, "HTTP_COOKIE=srv=typed\r\n");
  EXPECT_EQ(Run(), "HTTP_COOKIE=srv=typed");
  EXPECT_EQ(Serve(), "HTTP_COOKIE=srv=typed");
  // The jar itself still holds the server's own value.
  EXPECT_EQ(m_wnd->Cookies().Jar().CookieHeader(net::CookieOriginOf(Field(ids::IDC_SET_URL)),
                                                time(nullptr)),
            "srv=1");

  // The browser's engine sends them too, the typed one among them.
  const std::string record = m_dir.File("browser.txt");
  m_server.WriteFile("cgi-bin/cookie.cgi",
                     std::string(kCookieScript) + "open(my $f, '>', '" + record +
                         "') or die; print $f ($ENV{HTTP_COOKIE} // '-'); close $f;\n");
  m_wnd->SetFieldText(ids::IDC_SET_EXTRAENV, "HTTP_COOKIE=lang=ja\r\n");
  m_wnd->SelectPane(m_wnd->Pane(PANE_BROWSER));
  ASSERT_TRUE(Pump([&] { return !TempDir::Read(record).empty(); }, 30000));
  EXPECT_EQ(TempDir::Read(record), "srv=1; lang=ja");

  // Turned off, the engine's store no longer holds what was carried in.
  std::filesystem::remove(record);
  m_wnd->SetFieldText(ids::IDC_SET_CARRYCOOKIES, "0");
  m_wnd->SetFieldText(ids::IDC_SET_EXTRAENV, "");
  m_wnd->SelectPane(m_wnd->Pane(PANE_EDIT));
  m_wnd->SelectPane(m_wnd->Pane(PANE_BROWSER));
  ASSERT_TRUE(Pump([&] { return !TempDir::Read(record).empty(); }, 30000));
  EXPECT_EQ(TempDir::Read(record), "-");
}

TEST_F(WorkspaceCookies, OffNothingIsTakenAndOnlyTheTypedCookieGoes) {
  m_wnd->SetFieldText(ids::IDC_SET_EXTRAENV, "HTTP_COOKIE=lang=ja\r\n");
  EXPECT_EQ(Serve(), "HTTP_COOKIE=lang=ja");
  EXPECT_EQ(Run(), "HTTP_COOKIE=lang=ja");
  EXPECT_TRUE(m_wnd->Cookies().Jar().Empty());
  // A run's own Set-Cookie is not taken either.
  EXPECT_EQ(Run(), "HTTP_COOKIE=lang=ja");
  EXPECT_TRUE(m_wnd->Cookies().Jar().Empty());
}

}  // namespace
