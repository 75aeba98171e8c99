// Cookies that carry over, in the real program under Xvfb: a login run's session cookie goes on
// to F6 and F7 only with the setting on, never to a second server a redirect leads to, and no
// longer once the cookie view deleted it. Judged by what the scripts themselves log.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/Desktop.h"
#include "e2e/PrivateNamespaces.h"
#include "support/Lighttpd.h"
#include "support/ProcessGone.h"
#include "support/TempDir.h"

namespace {

using e2e::Program;
using e2e::WaitFor;
using test::TempDir;

std::vector<std::string> Lines(const std::string& path) {
  std::istringstream in(TempDir::Read(path));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// With CGI.pm: a run logs in (sets SID), the Server pane is answered, the browser is sent on
// to the far server. Each logs who asked and the cookie it got; a run also leaves its pid.
std::string LoginScript(const std::string& log, const std::string& pidFile,
                        const std::string& far) {
  return "#!/usr/bin/perl\n"
         "use strict; use warnings; use CGI;\n"
         "my $q = CGI->new;\n"
         "my $who = !$ENV{SERVER_SOFTWARE} ? 'F5' : $ENV{HTTP_USER_AGENT} =~ /Mozilla/ ? 'F7' : "
         "'F6';\n"
         "open(my $f, '>>', '" +
         log +
         "') or die; print $f \"$who cookie=\" . ($ENV{HTTP_COOKIE} // '-') . \"\\n\"; close $f;\n"
         "if ($who eq 'F5') {\n"
         "  open(my $p, '>', '" +
         pidFile +
         "') or die; print $p $$; close $p;\n"
         "  print $q->header(-cookie => $q->cookie(-name => 'SID', -value => 's3cret', -path => "
         "'/')), \"logged in\\n\";\n"
         "} elsif ($who eq 'F7') {\n"
         "  print $q->redirect('http://" +
         far +
         "/cgi-bin/far.cgi');\n"
         "} else {\n"
         "  print $q->header('text/plain'), \"hello\\n\";\n"
         "}\n";
}

std::string FarScript(const std::string& log) {
  return "#!/usr/bin/perl\n"
         "open(my $f, '>>', '" +
         log +
         "') or die; print $f 'far cookie=' . ($ENV{HTTP_COOKIE} // '-') . \"\\n\"; close $f;\n"
         "print \"Content-Type: text/plain\\r\\n\\r\\nfar\\n\";\n";
}

class CookiesEndToEnd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    try {
      s_desktop = std::make_unique<e2e::Desktop>();
    } catch (const std::exception& e) {
      s_desktopError = e.what();
    }
  }
  static void TearDownTestSuite() { s_desktop.reset(); }

  void SetUp() override {
    ASSERT_TRUE(s_desktop) << s_desktopError;
    m_config = m_dir.File("config");
    std::filesystem::create_directories(m_config + "/morvane");
  }

  void SeedStore(const std::string& extra) {
    std::ofstream f(m_config + "/morvane/registry.reg");
    f << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quelbrix\\Morvane]\n"
      << "\"Command\"=\"/usr/bin/perl\"\n"
      << "\"RootDir\"=\"" << m_server.DocRoot() << "\"\n"
      << "\"Server\"=\"" << m_server.Address() << "\"\n"
      << "\"WaitTime\"=dword:00002710\n"
      << extra;
  }

  std::unique_ptr<Program> Start(const std::string& script) {
    const std::vector<std::string> env = e2e::ProgramEnvironment(
        s_desktop->Display(), m_config, m_dir.Path().string(), m_dir.File("data"));
    auto p = std::make_unique<Program>(MORVANE_BINARY, std::vector<std::string>{script}, env);
    p->WaitWindow();
    p->Activate();
    return p;
  }

  bool LogIs(const std::vector<std::string>& lines) {
    return WaitFor([&] { return Lines(m_log) == lines; });
  }
  bool FarIs(const std::vector<std::string>& lines) {
    return WaitFor([&] { return Lines(m_farLog) == lines; });
  }

  // F5, then the run's end: the Set-Cookie of its headers is taken once its output is shown,
  // which the window thread does next, before any key that comes after.
  void RunToItsEnd(Program& p, const std::vector<std::string>& logAfter) {
    std::filesystem::remove(m_pidFile);
    p.Key("F5");
    ASSERT_TRUE(LogIs(logAfter)) << TempDir::Read(m_log);
    ASSERT_TRUE(WaitFor([&] { return !TempDir::Read(m_pidFile).empty(); }));
    const pid_t pid = static_cast<pid_t>(std::atoi(TempDir::Read(m_pidFile).c_str()));
    ASSERT_TRUE(WaitFor([&] { return test::IsGone(pid); }));
    usleep(300 * 1000);  // the pane's last texts go in on the window thread, unseen from here
  }

  static std::unique_ptr<e2e::Desktop> s_desktop;
  static std::string s_desktopError;
  TempDir m_dir;
  test::Lighttpd m_server;
  test::Lighttpd m_far;  // another port of the same host
  std::string m_config;
  std::string m_log = m_dir.File("login.log");
  std::string m_farLog = m_dir.File("far.log");
  std::string m_pidFile = m_dir.File("run.pid");
};

std::unique_ptr<e2e::Desktop> CookiesEndToEnd::s_desktop;
std::string CookiesEndToEnd::s_desktopError;

TEST_F(CookiesEndToEnd, ALoginCookieGoesOnToF6AndF7OnlyWithTheSettingAndOnlyToItsServer) {
  if (m_server.Port() != 80)
    GTEST_SKIP() << "the Server pane connects to port 80 only, and the test server could not "
                    "have it (no network of the suite's own: "
                 << e2e::PrivateNamespacesFailure() << ")";
  ASSERT_NE(m_far.Port(), m_server.Port());
  const std::string far = m_far.Address();
  m_far.WriteFile("cgi-bin/far.cgi", FarScript(m_farLog));
  const std::string script =
      m_server.WriteFile("cgi-bin/login.cgi", LoginScript(m_log, m_pidFile, far));

  // Off, as at first: nothing is carried, and the browser's redirect reaches the far server.
  SeedStore("");
  {
    auto p = Start(script);
    RunToItsEnd(*p, {"F5 cookie=-"});
    p->Key("F6");
    EXPECT_TRUE(LogIs({"F5 cookie=-", "F6 cookie=-"})) << TempDir::Read(m_log);
    p->Key("F7");
    EXPECT_TRUE(LogIs({"F5 cookie=-", "F6 cookie=-", "F7 cookie=-"})) << TempDir::Read(m_log);
    EXPECT_TRUE(FarIs({"far cookie=-"})) << TempDir::Read(m_farLog);
    p->Close();
    EXPECT_EQ(p->WaitExit(20000), 0) << p->Log();
  }

  // On: the run's cookie goes to F6 and F7, never on to the far server.
  std::filesystem::remove(m_log);
  std::filesystem::remove(m_farLog);
  SeedStore("\"CarryCookies\"=dword:00000001\n");
  auto p = Start(script);
  RunToItsEnd(*p, {"F5 cookie=-"});
  p->Key("F6");
  EXPECT_TRUE(LogIs({"F5 cookie=-", "F6 cookie=SID=s3cret"})) << TempDir::Read(m_log);
  p->Key("F7");
  EXPECT_TRUE(LogIs({"F5 cookie=-", "F6 cookie=SID=s3cret", "F7 cookie=SID=s3cret"}))
      << TempDir::Read(m_log);
  EXPECT_TRUE(FarIs({"far cookie=-"})) << TempDir::Read(m_farLog);

  // The view (表示 → クッキー) deletes it; neither pane sends it any more.
  p->Key("alt+v");
  p->Key("k");
  ASSERT_TRUE(WaitFor([&] { return p->Windows("クッキー").size() == 1; }));
  // The keys go to the view once the window manager has given it the focus. (Its buttons'
  // Alt keys click after a moment, which an Esc right after would overtake.)
  e2e::Run({"xdotool", "windowactivate", "--sync", p->Windows("クッキー").front()});
  p->Key("Delete");  // on the list, which has the focus with the first row current
  p->Key("Escape");
  ASSERT_TRUE(WaitFor([&] { return p->Windows("クッキー").empty(); }));
  p->Key("F6");
  EXPECT_TRUE(LogIs({"F5 cookie=-", "F6 cookie=SID=s3cret", "F7 cookie=SID=s3cret", "F6 cookie=-"}))
      << TempDir::Read(m_log);
  p->Key("F7");
  EXPECT_TRUE(LogIs({"F5 cookie=-", "F6 cookie=SID=s3cret", "F7 cookie=SID=s3cret", "F6 cookie=-",
                     "F7 cookie=-"}))
      << TempDir::Read(m_log);
  EXPECT_TRUE(FarIs({"far cookie=-", "far cookie=-"})) << TempDir::Read(m_farLog);
  p->Close();
  EXPECT_EQ(p->WaitExit(20000), 0) << p->Log();
  // Nothing was ticked to be kept: no cookie file.
  EXPECT_FALSE(std::filesystem::exists(m_dir.File("data") + "/morvane/cookies"));
}

}  // namespace
