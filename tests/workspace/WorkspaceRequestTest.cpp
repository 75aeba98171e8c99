// Server requests and browser navigation of the workspace against a real lighttpd.
#include <QSignalSpy>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "codec/TextCodec.h"
#include "editor/PaneStrip.h"
#include "exec/ThreadCommand.h"
#include "support/Iconv.h"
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
  ASSERT_TRUE(
      Pump([&] { return m_wnd->ServerPane().GetWholeText().find("BODY=") != std::string::npos; }));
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
  EXPECT_EQ(BrowserPane().m_bShown, 1);
}

TEST_F(WorkspaceRequest, BrowserSendsGetAsTheQuery) {
  m_wnd->SetFieldText(ids::IDC_SET_STREAM, "a=1\r\nb=2");
  m_wnd->SelectPane(m_wnd->Pane(PANE_BROWSER));
  ASSERT_TRUE(Pump([&] { return Record().find("QUERY=a=1&b=2") != std::string::npos; }, 30000))
      << Record();
  EXPECT_NE(Record().find("METHOD=GET"), std::string::npos);
}

// ASCII, kana and kanji, é, Hangul, 𠀋 (U+2000B), an emoji and a combining mark.
const char* const kAll = "ASCII かな漢字 é 한글 𠀋 😀 e\xCC\x81";

// A UTF-8 CGI that records what it received, decoded, and answers with it and its own line.
std::string Utf8Echo(const std::string& record) {
  return "#!/usr/bin/perl\n"
         "binmode STDIN; binmode STDOUT;\n"
         "my $len = $ENV{CONTENT_LENGTH} || 0; my $body = '';\n"
         "read(STDIN, $body, $len) if $len > 0;\n"
         "my $q = $ENV{QUERY_STRING} // '';\n"
         "for ($q, $body) { s/%([0-9A-Fa-f]{2})/chr(hex($1))/ge; }\n"
         "open(my $f, '>', '" +
         record +
         "') or die; binmode $f;\n"
         "print $f \"Q[$q]\\nB[$body]\\n\"; close $f;\n"
         "print \"Content-Type: text/plain; charset=UTF-8\\r\\n\\r\\n\";\n"
         "print \"Q[$q]\\nB[$body]\\nS[" +
         std::string(kAll) + "]\\n\";\n";
}

// A UTF-8 script requested from the server: the option goes out as UTF-8 and the answer comes
// back to the Server pane whole; the browser sends the stream's characters intact.
TEST_F(WorkspaceRequest, Utf8ScriptReachesServerAndBrowserWithEveryCharacter) {
  const std::string script = m_server.WriteFile("cgi-bin/u.cgi", Utf8Echo(m_record));
  ASSERT_TRUE(m_wnd->OpenFile(codec::FsPath(script)));
  ASSERT_EQ(m_wnd->FileCharSet(), codec::CharSet::Utf8);
  m_wnd->SetFieldText(ids::IDC_SET_METHOD, "POST");
  m_wnd->SetFieldNative(ids::IDC_SET_OPTION, std::string("o=") + kAll);
  m_wnd->SelectPane(m_wnd->Pane(PANE_SERVER));
  auto answered = [&](const char* what) {
    return Pump([&] { return m_wnd->ServerPane().GetWholeText().find(what) != std::string::npos; });
  };
  ASSERT_TRUE(answered("S["));
  const std::string pane = m_wnd->ServerPane().GetWholeText();
  EXPECT_NE(pane.find(std::string("B[o=") + kAll + "]\r\n"), std::string::npos) << pane;
  EXPECT_NE(pane.find(std::string("S[") + kAll + "]\r\n"), std::string::npos) << pane;
  EXPECT_NE(m_wnd->ServerPane().text().indexOf(QString::fromUtf8(kAll)), -1);

  for (const char* method : {"GET", "POST"}) {
    SCOPED_TRACE(method);
    std::filesystem::remove(m_record);
    m_wnd->SetFieldText(ids::IDC_SET_METHOD, method);
    m_wnd->SetFieldNative(ids::IDC_SET_STREAM, std::string("k=") + kAll + "\r\nn=2");
    m_wnd->SelectPane(m_wnd->Pane(PANE_BROWSER));
    ASSERT_TRUE(Pump([&] { return Record().find("B[") != std::string::npos; }, 30000));
    const std::string got = std::string(method) == "GET" ? "Q[k=" : "B[k=";
    EXPECT_NE(Record().find(got + kAll + "&n=2]"), std::string::npos) << Record();
  }
}

// A page that names no character set shows as the script is written: the engine guesses
// Shift_JIS and EUC-JP itself, and is told UTF-8 for a UTF-8 script.
TEST_F(WorkspaceRequest, APageWithoutACharacterSetShowsInTheScriptsSet) {
  const std::string title = "日本語のページ";
  const std::string body =
      "<html><head><title>" + title + "</title></head><body><p>" +
      "漢字とかなで書かれた本文です。これは日本語の文章です。</p></body></html>";
  struct Case {
    const char* name;
    const char* set;  // as iconv names it
    codec::CharSet charSet;
  } const cases[] = {{"utf8.cgi", "UTF-8", codec::CharSet::Utf8},
                     {"sjis.cgi", "SHIFT_JIS", codec::CharSet::Sjis},
                     {"euc.cgi", "EUC-JP", codec::CharSet::Euc}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The page's bytes as they stand in the script, which is thereby read in that set.
    const std::string script =
        "#!/usr/bin/perl\nbinmode STDOUT;\n"
        "print \"Content-Type: text/html\\r\\n\\r\\n\";\n"
        "print <<'END';\n" +
        test::Iconv(body, c.set, "UTF-8") + "\nEND\n";
    ASSERT_TRUE(m_wnd->OpenFile(
        codec::FsPath(m_server.WriteFile(std::string("cgi-bin/") + c.name, script))));
    ASSERT_EQ(m_wnd->FileCharSet(), c.charSet);
    m_wnd->SelectPane(m_wnd->Pane(PANE_BROWSER));
    auto shown = [&] {
      QWidget* view = BrowserPane().m_browser.View();
      return view ? view->property("title").toString() : QString();
    };
    EXPECT_TRUE(Pump([&] { return shown() == QString::fromStdString(title); }, 30000))
        << shown().toStdString();
    m_wnd->SelectPane(m_wnd->Pane(PANE_EDIT));
  }
}

// Scripts named with any name below the root: the address follows from the name's bytes and
// the server runs that very script.
TEST_F(WorkspaceRequest, ScriptsWithAnyNameAreRequested) {
  for (const char* name : {"café.cgi", "한글.cgi", "x\xFF.cgi"}) {
    SCOPED_TRACE(name);
    const std::string path = m_server.WriteFile(
        std::string("cgi-bin/") + name,
        "#!/usr/bin/perl\nprint \"Content-Type: text/plain\\r\\n\\r\\n\", 'ran ', "
        "unpack('H*', $ENV{SCRIPT_FILENAME}), \"\\n\";\n");
    ASSERT_TRUE(m_wnd->OpenFile(codec::FsPath(path)));
    EXPECT_EQ(m_wnd->GetFieldNative(ids::IDC_SET_URL), m_server.Address() + "/cgi-bin/" + name);
    m_wnd->ServerPane().SetText("");
    m_wnd->SelectPane(m_wnd->Pane(PANE_SERVER));
    ASSERT_TRUE(
        Pump([&] { return m_wnd->ServerPane().GetWholeText().find("ran") != std::string::npos; }));
    std::string hex;
    char b[3];
    for (unsigned char c : path) {
      std::snprintf(b, sizeof b, "%02x", c);
      hex += b;
    }
    EXPECT_EQ(m_wnd->ServerPane().GetWholeText(), "ran " + hex + "\r\n");
  }
}

TEST_F(WorkspaceRequest, BrowserOfANeverSavedScriptShowsTheStatusText) {
  ASSERT_TRUE(m_wnd->NewFile());
  m_wnd->SelectPane(m_wnd->Pane(PANE_BROWSER));
  EXPECT_EQ(BrowserPane().m_bShown, 0);
  EXPECT_EQ(BrowserPane().GetWindowText(), Sj("Msg: ファイルを保存してください。"));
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
// request (its own name and port apart), a name with a space and Japanese in it
// included, and the program's own PATH.
TEST_F(WorkspaceServerEnvironment, OnARunGetsWhatTheServerGivesTheSameScript) {
  const std::string script = m_server.WriteFile("my dir/\xE6\x97\xA5\xE6\x9C\xAC.cgi", kEnvScript);
  ASSERT_TRUE(m_wnd->OpenFile(codec::FsPath(script)));
  m_wnd->SetFieldText(ids::IDC_SET_COMMAND, "/usr/bin/perl");
  m_wnd->SetFieldText(ids::IDC_SET_SERVER, "LocalHost");
  m_wnd->SetFieldText(ids::IDC_SET_STREAM, "a=1\r\nb=2");
  m_wnd->SetFieldText(ids::IDC_SET_CGIENV, "1");
  const std::string url = m_wnd->GetFieldNative(ids::IDC_SET_URL);
  ASSERT_EQ(url, "LocalHost/my dir/日本.cgi");
  const auto run = Variables(RunText());
  // The same request from the Server pane: GET with the stream as the query.
  m_wnd->SetFieldNative(ids::IDC_SET_URL, url + "?a=1&b=2");
  const auto served = Variables(ServerText());
  // The server's own port (a free one when 80 cannot be had) is its own, as is its name.
  EXPECT_EQ(run.at("SERVER_PORT"), "80");
  for (const char* name : {"GATEWAY_INTERFACE", "SERVER_PROTOCOL", "SERVER_NAME", "SCRIPT_NAME",
                           "SCRIPT_FILENAME", "DOCUMENT_ROOT", "REQUEST_URI", "REMOTE_ADDR",
                           "HTTP_HOST", "QUERY_STRING", "REQUEST_METHOD"}) {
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
  ASSERT_TRUE(m_wnd->OpenFile(codec::FsPath(script)));  // the address derived again
  const auto plain = Variables(RunText());
  EXPECT_EQ(plain, (std::map<std::string, std::string>{
                       {"CONTENT_TYPE", "application/x-www-form-urlencoded"},
                       {"QUERY_STRING", "a=1&b=2"},
                       {"REQUEST_METHOD", "GET"}}));
  m_wnd->SetFieldText(ids::IDC_SET_METHOD, "POST");
  EXPECT_EQ(Variables(RunText()), (std::map<std::string, std::string>{
                                      {"CONTENT_LENGTH", "7"},
                                      {"CONTENT_TYPE", "application/x-www-form-urlencoded"},
                                      {"REQUEST_METHOD", "POST"}}));
}

// The box on, side by side with lighttpd's own environment for the same script and the same
// request as a browser sends it: GET, POST, and an address that goes on past the script's name
// (which the derived address never does: the user types it into the address bar with the
// Server or Browser pane current, which writes it into the URL field, as here). What is the
// server's or the client's own is left out: the port and software, the client's port and
// headers, the scheme and the server's address; and the CONTENT_LENGTH of 0 that lighttpd
// gives a request without a body, where CGI/1.1 has none.
TEST_F(WorkspaceServerEnvironment, WithTheBoxOnARunHasTheServersEnvironmentForTheAddress) {
  const std::string script = m_server.WriteFile("cgi-bin/env.cgi", kEnvScript);
  ASSERT_TRUE(m_wnd->OpenFile(codec::FsPath(script)));
  m_wnd->SetFieldText(ids::IDC_SET_COMMAND, "/usr/bin/perl");
  m_wnd->SetFieldText(ids::IDC_SET_SERVER, "LocalHost");
  m_wnd->SetFieldText(ids::IDC_SET_STREAM, "a=1\r\nb=2");
  m_wnd->SetFieldText(ids::IDC_SET_CGIENV, "1");
  ASSERT_EQ(m_wnd->GetFieldNative(ids::IDC_SET_URL), "LocalHost/cgi-bin/env.cgi");
  const std::string get = " HTTP/1.1\r\nHost: LocalHost\r\nConnection: close\r\n\r\n";
  const std::string post =
      " HTTP/1.1\r\nHost: LocalHost\r\nContent-Type: application/x-www-form-urlencoded\r\n"
      "Content-Length: 7\r\nConnection: close\r\n\r\na=1&b=2";
  struct Case {
    const char* method;
    std::string address;  // the URL field
    std::string request;  // the same request from a browser
  } cases[] = {
      {"GET", "LocalHost/cgi-bin/env.cgi", "GET /cgi-bin/env.cgi?a=1&b=2" + get},
      {"POST", "LocalHost/cgi-bin/env.cgi", "POST /cgi-bin/env.cgi" + post},
      {"GET", "LocalHost/cgi-bin/env.cgi/extra/p x",
       "GET /cgi-bin/env.cgi/extra/p%20x?a=1&b=2" + get},
      {"GET", "LocalHost/cgi-bin/env.cgi?x=%41", "GET /cgi-bin/env.cgi?x=%41&a=1&b=2" + get},
      {"POST", "LocalHost/cgi-bin/env.cgi/日本/x.txt?q=%41",
       "POST /cgi-bin/env.cgi/%E6%97%A5%E6%9C%AC/x.txt?q=%41" + post},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    m_wnd->SetFieldText(ids::IDC_SET_METHOD, c.method);
    m_wnd->SetFieldNative(ids::IDC_SET_URL, c.address);
    auto run = Variables(RunText());
    const std::string answer = m_server.Fetch(c.request);
    ASSERT_NE(answer.find("\r\n\r\n"), std::string::npos) << answer;
    auto served = Variables(answer.substr(answer.find("\r\n\r\n") + 4));
    ASSERT_EQ(served.count("GATEWAY_INTERFACE"), 1u) << answer;
    for (const char* own : {"SERVER_PORT", "SERVER_SOFTWARE", "REMOTE_PORT", "REQUEST_SCHEME",
                            "SERVER_ADDR", "HTTP_CONTENT_LENGTH", "HTTP_CONNECTION"})
      served.erase(own);
    if (std::string(c.method) == "GET") {
      EXPECT_EQ(served["CONTENT_LENGTH"], "0");
      served.erase("CONTENT_LENGTH");
    }
    for (const char* own : {"SERVER_PORT", "SERVER_SOFTWARE", "PATH"}) run.erase(own);
    EXPECT_EQ(run, served);
  }
}

// The extra variables reach every run, one named like a variable of the block taking its
// place; the HTTP_* ones are the Server pane's request headers too; bad lines reach neither.
TEST_F(WorkspaceServerEnvironment, ExtraVariablesInARunAndAsRequestHeaders) {
  const std::string script = m_server.WriteFile("cgi-bin/env.cgi", kEnvScript);
  ASSERT_TRUE(m_wnd->OpenFile(codec::FsPath(script)));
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
      "open(my $f, '>', '" + record +
          "') or die;\n"
          "print $f \"$_=$ENV{$_}\\n\" for grep { /^HTTP_(COOKIE|USER_AGENT)/ } sort keys %ENV;\n"
          "close $f;\nprint \"Content-Type: text/plain\\r\\n\\r\\nok\";\n");
  ASSERT_TRUE(m_wnd->OpenFile(codec::FsPath(script)));
  m_wnd->SetFieldText(ids::IDC_SET_EXTRAENV,
                      "HTTP_COOKIE=session=abc\r\nHTTP_USER_AGENT=Morvane-Test\r\nHTTP_=bad\r\n");
  m_wnd->SelectPane(m_wnd->Pane(PANE_BROWSER));
  ASSERT_TRUE(Pump([&] { return !TempDir::Read(record).empty(); }, 30000));
  EXPECT_EQ(TempDir::Read(record), "HTTP_COOKIE=session=abc\nHTTP_USER_AGENT=Morvane-Test\n");
}

// The lines that frame a request reach a run as variables but no request as headers: the
// browser's page still loads, with the other extra headers and its own host.
TEST_F(WorkspaceServerEnvironment, FramingLinesReachARunButNoRequest) {
  const std::string record = m_dir.File("framing.txt");
  const std::string script = m_server.WriteFile(
      "cgi-bin/framing.cgi",
      "my $vars = join '', map { \"$_=$ENV{$_}\\n\" }\n"
      "  grep { /^HTTP_(COOKIE|HOST|CONTENT_LENGTH|TRANSFER_ENCODING)$/ } sort keys %ENV;\n"
      "open(my $f, '>', '" +
          record +
          "') or die; print $f $vars; close $f;\n"
          "print \"Content-Type: text/plain\\r\\n\\r\\n$vars\";\n");
  ASSERT_TRUE(m_wnd->OpenFile(codec::FsPath(script)));
  m_wnd->SetFieldText(ids::IDC_SET_COMMAND, "/usr/bin/perl");
  m_wnd->SetFieldText(ids::IDC_SET_EXTRAENV,
                      "HTTP_COOKIE=session=abc\r\nHTTP_HOST=elsewhere\r\n"
                      "HTTP_CONTENT_LENGTH=99\r\nHTTP_TRANSFER_ENCODING=chunked\r\n");
  EXPECT_EQ(Variables(RunText()),
            (std::map<std::string, std::string>{{"HTTP_CONTENT_LENGTH", "99"},
                                                {"HTTP_COOKIE", "session=abc"},
                                                {"HTTP_HOST", "elsewhere"},
                                                {"HTTP_TRANSFER_ENCODING", "chunked"}}));
  std::remove(record.c_str());
  m_wnd->SelectPane(m_wnd->Pane(PANE_BROWSER));
  ASSERT_TRUE(Pump([&] { return !TempDir::Read(record).empty(); }, 30000));
  EXPECT_EQ(TempDir::Read(record),
            "HTTP_COOKIE=session=abc\nHTTP_HOST=" + m_server.Address() + "\n");
}

// An EUC-JP script gets the extra variables in EUC-JP, as it gets its stream: in a run, and as
// the headers of the Server pane's request and of the browser's. (The panes show what it
// writes converted from EUC-JP.)
TEST_F(WorkspaceServerEnvironment, ExtraVariablesReachAnEucJpScriptInEucJp) {
  const std::string record = m_dir.File("euc.txt");
  const std::string script = m_server.WriteFile(
      "cgi-bin/euc.cgi", "# " + test::Euc("日本語のスクリプト") +
                             "\nbinmode STDOUT;\n"
                             "my $vars = join '', map { \"$_=$ENV{$_}\\n\" } sort keys %ENV;\n"
                             "open(my $f, '>', '" +
                             record +
                             "') or die; binmode $f;\n"
                             "print $f \"HTTP_X_NAME=$ENV{HTTP_X_NAME}\\n\"; close $f;\n"
                             "print \"Content-Type: text/plain\\r\\n\\r\\n$vars\";\n");
  ASSERT_TRUE(m_wnd->OpenFile(codec::FsPath(script)));
  ASSERT_EQ(m_wnd->FileCharSet(), codec::CharSet::Euc);
  m_wnd->SetFieldText(ids::IDC_SET_COMMAND, "/usr/bin/perl");
  m_wnd->SetFieldText(ids::IDC_SET_EXTRAENV, Sj("MY_NAME=日本ｶﾅ\r\nHTTP_X_NAME=日本ｶﾅ"));
  const auto run = Variables(RunText());
  EXPECT_EQ(run.at("MY_NAME"), Sj("日本ｶﾅ"));
  EXPECT_EQ(run.at("HTTP_X_NAME"), Sj("日本ｶﾅ"));
  EXPECT_EQ(Variables(ServerText()).at("HTTP_X_NAME"), Sj("日本ｶﾅ"));
  std::remove(record.c_str());
  m_wnd->SelectPane(m_wnd->Pane(PANE_BROWSER));
  ASSERT_TRUE(Pump([&] { return !TempDir::Read(record).empty(); }, 30000));
  EXPECT_EQ(TempDir::Read(record), "HTTP_X_NAME=" + test::Euc("日本ｶﾅ") + "\n");
}

}  // namespace
