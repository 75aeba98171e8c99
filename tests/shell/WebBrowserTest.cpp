// The Browser pane with the real web engine against the real web server.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <cstdio>

#include <memory>
#include <string>

#include "codec/CharCode.h"
#include "net/BrowserNavigation.h"
#include "res/Ids.h"
#include "shell/BrowserPane.h"
#include "support/Lighttpd.h"
#include "support/TempDir.h"

namespace {

constexpr int kLoadWaitMs = 30000;

class WebBrowserTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_record = std::make_unique<test::TempDir>();
    // A failure here would only mark the tests skipped: each test fails with it instead.
    try {
      s_server = std::make_unique<test::Lighttpd>();
    } catch (const std::exception& e) {
      s_serverError = e.what();
      return;
    }
    s_server->WriteFile("cgi-bin/echo.cgi", test::Lighttpd::EchoScript(RecordPath()));
  }
  static void TearDownTestSuite() {
    s_server.reset();
    s_record.reset();
  }
  static std::string RecordPath() { return s_record->File("record.txt"); }
  // The echo script's address: the server's port in it when that is not 80.
  static std::string Echo(const std::string& host = "localhost") {
    return s_server->Address(host) + "/cgi-bin/echo.cgi";
  }

  void SetUp() override {
    ASSERT_TRUE(s_server) << s_serverError;
    std::remove(RecordPath().c_str());
    m_host.resize(640, 480);
    ASSERT_TRUE(m_pane.Create(QRect(0, 0, 640, 480), &m_host, ids::IDC_BROWSER));
    m_host.show();
    m_pane.show();
  }

  // Runs `navigate` and waits for the page to finish loading; true when it loaded.
  template <class F>
  bool Load(F navigate) {
    navigate();
    QWidget* view = m_pane.m_browser.View();
    if (!view) return false;
    QSignalSpy spy(view, SIGNAL(loadFinished(bool)));
    if (!spy.wait(kLoadWaitMs)) return false;
    return spy.takeFirst().at(0).toBool();
  }

  // Runs `navigate` and waits until a page has loaded; false when none did.
  template <class F>
  bool LoadPage(F navigate) {
    navigate();
    QWidget* view = m_pane.m_browser.View();
    if (!view) return false;
    QSignalSpy spy(view, SIGNAL(loadFinished(bool)));
    while (spy.wait(kLoadWaitMs))
      for (const QList<QVariant>& finished : spy)
        if (finished.at(0).toBool()) return true;
    return false;
  }

  void Send(const net::BrowserNavigation& nav) {
    if (nav.bPost)
      m_pane.m_browser.Navigate(nav.strUrl, nullptr, nullptr, &nav.postData, &nav.strHeaders);
    else
      m_pane.Navigate(nav.strUrl);
  }
  bool Navigate(const net::BrowserNavigation& nav) {
    return Load([&] { Send(nav); });
  }

  static std::string Record() { return test::TempDir::Read(RecordPath()); }
  // The address the view shows (the plugin's view is a Qt WebEngine view, seen here only
  // through its properties and signals, as the program sees nothing of the engine).
  QUrl ViewUrl() { return m_pane.m_browser.View()->property("url").toUrl(); }

  QWidget m_host;
  shell::CBrowserPane m_pane;
  static std::unique_ptr<test::TempDir> s_record;
  static std::unique_ptr<test::Lighttpd> s_server;
  static std::string s_serverError;
};

std::unique_ptr<test::TempDir> WebBrowserTest::s_record;
std::unique_ptr<test::Lighttpd> WebBrowserTest::s_server;
std::string WebBrowserTest::s_serverError;

TEST_F(WebBrowserTest, PostSendsExactlyTheFormBytesWithTheContentType) {
  ASSERT_TRUE(Navigate(net::MakeBrowserNavigation(Echo(), "POST", "a=1&b=2")));
  EXPECT_EQ(Record(),
            "METHOD=POST\nQUERY=\nTYPE=application/x-www-form-urlencoded\nLENGTH=7\n"
            "BODY=a=1&b=2\n");
  EXPECT_EQ(ViewUrl().toString().toStdString(), "http://" + Echo());
}

TEST_F(WebBrowserTest, PostOfAnEmptyStreamIsStillAPost) {
  ASSERT_TRUE(Navigate(net::MakeBrowserNavigation(Echo(), "POST", "")));
  EXPECT_EQ(Record(),
            "METHOD=POST\nQUERY=\nTYPE=application/x-www-form-urlencoded\nLENGTH=0\nBODY=\n");
}

TEST_F(WebBrowserTest, GetSendsTheDataAsTheQuery) {
  struct Case {
    const char* form;
    const char* query;
  } cases[] = {{"a=1&b=2", "a=1&b=2"}, {"%A4%A2=1", "%A4%A2=1"}, {"", ""}};
  for (const Case& c : cases) {
    std::remove(RecordPath().c_str());
    ASSERT_TRUE(Navigate(net::MakeBrowserNavigation(Echo(), "GET", c.form))) << c.form;
    EXPECT_EQ(Record(), std::string("METHOD=GET\nQUERY=") + c.query + "\nTYPE=\nLENGTH=0\nBODY=\n")
        << c.form;
  }
}

// The encoded stream reaches the script byte for byte: the escapes of characters a URL may
// also carry plainly (- . _ ~) stay escapes, as a run's QUERY_STRING has them.
TEST_F(WebBrowserTest, TheEncodedStreamReachesTheScriptByteForByte) {
  const std::string form = codec::UrlEncode(std::string("a=x-y.z_w~v"));
  ASSERT_EQ(form, "a=x%2Dy%2Ez%5Fw%7Ev");
  ASSERT_TRUE(Load([&] { m_pane.Navigate(Echo() + "?before=1"); }));
  const std::string get = "METHOD=GET\nQUERY=" + form + "\nTYPE=\nLENGTH=0\nBODY=\n";
  ASSERT_TRUE(Navigate(net::MakeBrowserNavigation(Echo(), "GET", form)));
  EXPECT_EQ(Record(), get);
  // A refresh sends the same bytes again.
  std::remove(RecordPath().c_str());
  ASSERT_TRUE(Load([&] { m_pane.Refresh(); }));
  EXPECT_EQ(Record(), get);
  // One place in the history, like any navigation: Back goes to the page before.
  ASSERT_TRUE(Load([&] { m_pane.GoBack(); }));
  EXPECT_EQ(ViewUrl().query().toStdString(), "before=1");

  std::remove(RecordPath().c_str());
  ASSERT_TRUE(Navigate(net::MakeBrowserNavigation(Echo(), "POST", form)));
  EXPECT_EQ(Record(),
            "METHOD=POST\nQUERY=\nTYPE=application/x-www-form-urlencoded\nLENGTH=19\n"
            "BODY=" +
                form + "\n");
}

TEST_F(WebBrowserTest, RefreshRequestsThePageAgain) {
  ASSERT_TRUE(Load([&] { m_pane.Navigate(Echo() + "?again=1"); }));
  std::remove(RecordPath().c_str());
  ASSERT_TRUE(Load([&] { m_pane.Refresh(); }));
  EXPECT_NE(Record().find("QUERY=again=1\n"), std::string::npos);
}

TEST_F(WebBrowserTest, BackAndForwardBecomePossibleAsTheHistoryGrows) {
  QSignalSpy reports(&m_pane.m_browser, &shell::CWebBrowser::CommandStateChange);
  ASSERT_TRUE(Load([&] { m_pane.Navigate(Echo() + "?n=1"); }));
  EXPECT_EQ(m_pane.m_bCanBack, 0);
  ASSERT_TRUE(Load([&] { m_pane.Navigate(Echo() + "?n=2"); }));
  // The report may come just after the load.
  if (!m_pane.m_bCanBack) reports.wait(kLoadWaitMs);
  EXPECT_EQ(m_pane.m_bCanBack, 1);
  EXPECT_EQ(m_pane.m_bCanForward, 0);
  bool backReported = false;
  for (const QList<QVariant>& r : reports) backReported |= r.at(0).toInt() == 2 && r.at(1).toBool();
  EXPECT_TRUE(backReported);

  ASSERT_TRUE(Load([&] { m_pane.GoBack(); }));
  if (!m_pane.m_bCanForward) reports.wait(kLoadWaitMs);
  EXPECT_EQ(ViewUrl().query().toStdString(), "n=1");
  EXPECT_EQ(m_pane.m_bCanForward, 1);
  EXPECT_EQ(m_pane.m_bCanBack, 0);
}

TEST_F(WebBrowserTest, TheStatusTextGivesWayToThePage) {
  m_pane.ShowBrowser(0);
  m_pane.SetWindowText("Msg: wait");
  EXPECT_FALSE(m_pane.m_browser.isVisible());
  ASSERT_TRUE(Load([&] { m_pane.Navigate(Echo("127.0.0.1") + "?hidden=1"); }));
  m_pane.ShowBrowser(5);
  EXPECT_TRUE(m_pane.m_browser.View()->isVisible());
  EXPECT_EQ(m_pane.m_browser.View()->geometry(), m_pane.rect());
  EXPECT_NE(Record().find("QUERY=hidden=1\n"), std::string::npos);  // loaded while hidden
}

// The extra variables' headers reach the script with a GET and a POST, the agent and the
// language replaced; without them the browser's own go out again.
TEST_F(WebBrowserTest, ExtraHeadersReachTheScript) {
  s_server->WriteFile(
      "cgi-bin/headers.cgi",
      "open(my $f, '>', '" + RecordPath() +
          "') or die;\n"
          "print $f \"$_=$ENV{$_}\\n\" for grep { /^HTTP_(COOKIE|USER_AGENT|ACCEPT_LANGUAGE|X_)/ } "
          "sort keys %ENV;\nclose $f;\n"
          "print \"Content-Type: text/plain\\r\\n\\r\\nok\";\n");
  const std::string url = s_server->Address("localhost") + "/cgi-bin/headers.cgi";
  m_pane.m_browser.SetRequestHeaders({{"Cookie", "session=abc; lang=ja"},
                                      {"User-Agent", "Morvane-Test/1"},
                                      {"Accept-Language", "ja"},
                                      {"X-Test", "1"}},
                                     url);
  const std::string sent =
      "HTTP_ACCEPT_LANGUAGE=ja\nHTTP_COOKIE=session=abc; lang=ja\n"
      "HTTP_USER_AGENT=Morvane-Test/1\nHTTP_X_TEST=1\n";
  for (const char* method : {"GET", "POST"}) {
    SCOPED_TRACE(method);
    std::remove(RecordPath().c_str());
    ASSERT_TRUE(Navigate(net::MakeBrowserNavigation(url, method, "a=1")));
    EXPECT_EQ(Record(), sent);
  }
  m_pane.m_browser.SetRequestHeaders({}, url);
  std::remove(RecordPath().c_str());
  ASSERT_TRUE(Navigate(net::MakeBrowserNavigation(url, "GET", "")));
  EXPECT_EQ(Record().find("Morvane-Test"), std::string::npos) << Record();
  EXPECT_EQ(Record().find("HTTP_COOKIE"), std::string::npos) << Record();
  EXPECT_NE(Record().find("HTTP_USER_AGENT=Mozilla/"), std::string::npos) << Record();
}

// A second server, and scripts on both that append what each request brought to the record,
// one line a request: "host script method cookie x-test" ("-" for a header not sent). The
// script's server also has to302.cgi and to307.cgi, which redirect to the address in their
// query with that status, and page.cgi, a page with an image at the address in its query.
class WebBrowserRedirectTest : public WebBrowserTest {
 protected:
  void SetUp() override {
    WebBrowserTest::SetUp();
    const std::string seen =
        "open(my $f, '>>', '" + RecordPath() +
        "') or die;\n"
        "print $f \"$ENV{HTTP_HOST} $ENV{SCRIPT_NAME} $ENV{REQUEST_METHOD} \" . "
        "($ENV{HTTP_COOKIE} // '-') . ' ' . ($ENV{HTTP_X_TEST} // '-') . \"\\n\";\nclose $f;\n";
    for (const char* status : {"302", "307"})
      s_server->WriteFile(std::string("cgi-bin/to") + status + ".cgi",
                          seen + "print \"Status: " + status +
                              "\\r\\nLocation: $ENV{QUERY_STRING}\\r\\n\\r\\n\";\n");
    s_server->WriteFile("cgi-bin/page.cgi", seen +
                                                "print \"Content-Type: text/html\\r\\n\\r\\n"
                                                "<img src='$ENV{QUERY_STRING}'>\";\n");
    const std::string page = seen + "print \"Content-Type: text/plain\\r\\n\\r\\nok\";\n";
    s_server->WriteFile("cgi-bin/seen.cgi", page);
    m_other.WriteFile("cgi-bin/seen.cgi", page);
    m_pane.m_browser.SetRequestHeaders({{"Cookie", "sid=secret"}, {"X-Test", "1"}},
                                       Script("/cgi-bin/seen.cgi"));
  }
  // The script's server as the browser is sent to it.
  static std::string Script(const std::string& path) {
    return s_server->Address("localhost") + path;
  }

  test::Lighttpd m_other;
};

// The extra headers go to the script's server only (its scheme, host and port), also where a
// redirect leads: after a 302 or a 307 to the same server, to it under another name, and to
// another server on another port. A redirect that leaves the server is loaded afresh as a GET.
TEST_F(WebBrowserRedirectTest, ExtraHeadersReachOnlyTheScriptsServerAlsoAfterARedirect) {
  const std::string same = Script("");
  const std::string renamed = s_server->Address("127.0.0.1");
  const std::string another = m_other.Address("localhost");
  struct Case {
    const char* method;
    const char* status;
    std::string server;  // where the redirect leads
    const char* landed;  // what seen.cgi there records after the server's name
  } cases[] = {
      {"GET", "302", same, " /cgi-bin/seen.cgi GET sid=secret 1"},
      {"GET", "302", renamed, " /cgi-bin/seen.cgi GET - -"},
      {"GET", "302", another, " /cgi-bin/seen.cgi GET - -"},
      {"GET", "307", same, " /cgi-bin/seen.cgi GET sid=secret 1"},
      {"GET", "307", renamed, " /cgi-bin/seen.cgi GET - -"},
      {"GET", "307", another, " /cgi-bin/seen.cgi GET - -"},
      {"POST", "307", same, " /cgi-bin/seen.cgi POST sid=secret 1"},
      {"POST", "307", another, " /cgi-bin/seen.cgi GET - -"},
  };
  for (const Case& c : cases) {
    const std::string redirect = std::string("/cgi-bin/to") + c.status + ".cgi";
    SCOPED_TRACE(std::string(c.method) + " " + redirect + " to " + c.server);
    std::remove(RecordPath().c_str());
    ASSERT_TRUE(LoadPage([&] {
      Send(net::MakeBrowserNavigation(
          Script(redirect + "?http://" + c.server + "/cgi-bin/seen.cgi"), c.method, ""));
    }));
    EXPECT_EQ(Record(), same + " " + redirect + " " + c.method + " sid=secret 1\n" + c.server +
                            c.landed + "\n");
    EXPECT_EQ(ViewUrl().port(80), QUrl("http://" + QString::fromStdString(c.server)).port(80));
  }
  // A page's own requests (here an image that a redirect takes to the other server) never
  // carry them: the engine would take them along to wherever it is redirected.
  std::remove(RecordPath().c_str());
  ASSERT_TRUE(LoadPage([&] {
    m_pane.Navigate(
        Script("/cgi-bin/page.cgi?/cgi-bin/to302.cgi?http://" + another + "/cgi-bin/seen.cgi"));
  }));
  EXPECT_EQ(Record(), same + " /cgi-bin/page.cgi GET sid=secret 1\n" + same +
                          " /cgi-bin/to302.cgi GET - -\n" + another +
                          " /cgi-bin/seen.cgi GET - -\n");

  // A redirect loaded afresh takes one place in the history, as one followed does: Back leads
  // to the page before. Also for an address with escapes, which the view hands over through a
  // page of its own.
  for (const char* query : {"", "?x=%2D"}) {
    SCOPED_TRACE(query);
    ASSERT_TRUE(LoadPage([&] { m_pane.Navigate(Echo() + "?before=1"); }));
    ASSERT_TRUE(LoadPage([&] {
      m_pane.Navigate(Script("/cgi-bin/to302.cgi?http://" + another + "/cgi-bin/seen.cgi" + query));
    }));
    EXPECT_EQ(ViewUrl().port(80), m_other.Port());
    ASSERT_TRUE(LoadPage([&] { m_pane.GoBack(); }));
    EXPECT_EQ(ViewUrl().query().toStdString(), "before=1");
  }
}

}  // namespace
