// Requests as a browser makes them, in the real program under Xvfb: a form with a 3 MB binary
// file and a Japanese field reaches CGI.pm's upload() and param() from the Run, Server and
// Browser panes as it does from curl -F; a missing file sends nothing; and with the box on,
// F6 sends the stream as F7 does. Judged by what the scripts themselves write.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "e2e/Desktop.h"
#include "e2e/PrivateNamespaces.h"
#include "support/Lighttpd.h"
#include "support/TempDir.h"

namespace {

using e2e::Program;
using e2e::WaitFor;
using test::TempDir;

constexpr int kMethodX = 373, kMethodY = 401;  // the method box in the 853 wide first window
const std::string kText = "日本語のテキスト ＆ a=b";

// Writes what CGI.pm made of the form into <who>.bin (the file's bytes) and, last, <who>.txt
// (the text field, the file's name and type). A UTF-8 comment makes it a UTF-8 script.
std::string UploadScript(const std::string& dir) {
  return "#!/usr/bin/perl\n"
         "# アップロードを記録する\n"
         "use strict; use warnings; use CGI;\n"
         "my $q = CGI->new;\n"
         "my $ua = $ENV{HTTP_USER_AGENT} // '';\n"
         "my $who = !$ENV{SERVER_SOFTWARE} ? 'F5' : $ua =~ /Mozilla/ ? 'F7' : $ua =~ /curl/ ? "
         "'curl' : 'F6';\n"
         "my $fh = $q->upload('file');\n"
         "open(my $o, '>', \"" +
         dir +
         "/$who.bin\") or die; binmode $o;\n"
         "if ($fh) { binmode $fh; local $/; print $o scalar <$fh>; }\n"
         "close $o;\n"
         "my $name = $q->param('file') // '-';\n"
         "my $info = $fh ? $q->uploadInfo($name) : undef;\n"
         "open(my $t, '>', \"" +
         dir +
         "/$who.tmp\") or die; binmode $t;\n"
         "print $t 'text=', ($q->param('text') // '-'), \"\\nname=$name\\ntype=\", "
         "($info ? $info->{'Content-Type'} : '-'), \"\\n\";\n"
         "close $t; rename(\"" +
         dir + "/$who.tmp\", \"" + dir +
         "/$who.txt\");\n"
         "print $q->header('text/plain'), \"ok\\n\";\n";
}

// Appends the method, query, body and user agent of each request it gets.
std::string RecordScript(const std::string& record) {
  return "#!/usr/bin/perl\n"
         "binmode STDIN; my $len = $ENV{CONTENT_LENGTH} || 0; my $body = '';\n"
         "read(STDIN, $body, $len) if $len > 0;\n"
         "open(my $f, '>>', '" +
         record +
         "') or die; binmode $f;\n"
         "print $f \"M=$ENV{REQUEST_METHOD} Q=$ENV{QUERY_STRING} B=$body A=\" . "
         "($ENV{HTTP_USER_AGENT} // 'run') . \"\\n\"; close $f;\n"
         "print \"Content-Type: text/plain\\r\\n\\r\\nrecorded\\n\";\n";
}

// Every byte value, boundary-like lines and CR LF among them.
std::string BinaryFile() {
  std::string bytes;
  bytes.reserve(3 * 1024 * 1024);
  uint32_t x = 12345;
  while (bytes.size() < 3 * 1024 * 1024) {
    x = x * 1103515245u + 12345u;
    bytes += static_cast<char>(x >> 24);
    if (bytes.size() % 65536 == 0) bytes += "\r\n--boundary\r\n\r\n";
  }
  return bytes;
}

class RequestsEndToEnd : public ::testing::Test {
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
    if (m_server.Port() != 80)
      GTEST_SKIP() << "the Server pane connects to port 80 only, and the test server could not "
                      "have it (no network of the suite's own: "
                   << e2e::PrivateNamespacesFailure() << ")";
    m_config = m_dir.File("config");
    std::filesystem::create_directories(m_config + "/morvane");
    std::filesystem::create_directories(m_out);
  }

  void SeedStore(const std::string& stream, const std::string& extra) {
    std::ofstream f(m_config + "/morvane/registry.reg");
    f << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quelbrix\\Morvane]\n"
      << "\"Command\"=\"/usr/bin/perl\"\n"
      << "\"RootDir\"=\"" << m_server.DocRoot() << "\"\n"
      << "\"Server\"=\"" << m_server.Address() << "\"\n"
      << "\"WaitTime\"=dword:00002710\n"
      << "\"Stream\"=\"" << stream << "\"\n"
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

  void ChoosePost(Program& p) {
    p.Key("F8");
    usleep(300 * 1000);  // the pane is laid out by the program's event loop, unseen from here
    p.Click(kMethodX, kMethodY);
    p.Key("Down");
    p.Key("Return");
  }

  std::string Out(const std::string& name) const { return m_out + "/" + name; }
  bool Wrote(const std::string& who) {
    return WaitFor([&] { return std::filesystem::exists(Out(who + ".txt")); }, 30000);
  }
  void Close(Program& p) {
    p.Close();
    EXPECT_EQ(p.WaitExit(20000), 0) << p.Log();
  }

  static std::unique_ptr<e2e::Desktop> s_desktop;
  static std::string s_desktopError;
  TempDir m_dir;
  test::Lighttpd m_server;
  std::string m_config;
  std::string m_out = m_dir.File("out");
};

std::unique_ptr<e2e::Desktop> RequestsEndToEnd::s_desktop;
std::string RequestsEndToEnd::s_desktopError;

TEST_F(RequestsEndToEnd, AnUploadArrivesByteForByteFromEveryPaneAsFromCurl) {
  const std::string bytes = BinaryFile();
  const std::string file = m_dir.Write("data.bin", bytes);
  const std::string script = m_server.WriteFile("cgi-bin/up.cgi", UploadScript(m_out));
  const std::string url = "http://" + m_server.Address() + "/cgi-bin/up.cgi";
  e2e::Run({"curl", "-s", "-o", "/dev/null", "-F", "text=" + kText, "-F", "file=@" + file, url});
  ASSERT_TRUE(Wrote("curl"));
  ASSERT_EQ(TempDir::Read(Out("curl.bin")), bytes);
  const std::string expected = TempDir::Read(Out("curl.txt"));
  ASSERT_EQ(expected, "text=" + kText + "\nname=data.bin\ntype=application/octet-stream\n");

  SeedStore("text=" + kText + "\\r\\nfile=@" + file, "\"Multipart\"=dword:00000001\n");
  auto p = Start(script);
  ChoosePost(*p);
  for (const char* key : {"F5", "F6", "F7"}) {
    SCOPED_TRACE(key);
    p->Key(key);
    ASSERT_TRUE(Wrote(key)) << TempDir::Read(m_server.ErrorLog());
    EXPECT_EQ(TempDir::Read(Out(std::string(key) + ".txt")), expected);
    EXPECT_TRUE(TempDir::Read(Out(std::string(key) + ".bin")) == bytes);
  }
  Close(*p);
}

TEST_F(RequestsEndToEnd, AMissingFileSendsNothingFromAnyPane) {
  const std::string script = m_server.WriteFile("cgi-bin/up.cgi", UploadScript(m_out));
  SeedStore("text=x\\r\\nfile=@" + m_dir.File("gone.bin"), "\"Multipart\"=dword:00000001\n");
  auto p = Start(script);
  ChoosePost(*p);
  for (const char* key : {"F5", "F6", "F7"}) p->Key(key);
  Close(*p);  // after the keys before it
  // Then a form that can be sent: it arrives alone.
  const std::string file = m_dir.Write("here.bin", "here");
  SeedStore("text=x\\r\\nfile=@" + file, "\"Multipart\"=dword:00000001\n");
  auto q = Start(script);
  ChoosePost(*q);
  q->Key("F6");
  ASSERT_TRUE(Wrote("F6"));
  EXPECT_FALSE(std::filesystem::exists(Out("F5.txt")));
  EXPECT_FALSE(std::filesystem::exists(Out("F7.txt")));
  // The server saw this one request only.
  const std::string log = TempDir::Read(m_server.AccessLog());
  EXPECT_EQ(log.find("up.cgi"), log.rfind("up.cgi")) << log;
  Close(*q);
}

TEST_F(RequestsEndToEnd, WithTheBoxOnF6SendsTheStreamAsF7Does) {
  const std::string record = m_dir.File("record.txt");
  const std::string script = m_server.WriteFile("cgi-bin/rec.cgi", RecordScript(record));
  SeedStore("a=1\\r\\nb=あ", "\"ServerSendsStream\"=dword:00000001\n");
  auto p = Start(script);
  auto has = [&](const std::string& line) {
    return WaitFor([&] { return TempDir::Read(record).find(line) != std::string::npos; });
  };
  p->Key("F6");  // GET: the stream is the query
  EXPECT_TRUE(has("M=GET Q=a=1&b=%82%A0 B= A=Http")) << TempDir::Read(record);
  p->Key("F7");
  EXPECT_TRUE(has("M=GET Q=a=1&b=%82%A0 B= A=Mozilla")) << TempDir::Read(record);
  ChoosePost(*p);
  p->Key("F6");  // POST: the stream is the body
  EXPECT_TRUE(has("M=POST Q= B=a=1&b=%82%A0 A=Http")) << TempDir::Read(record);
  p->Key("F7");
  EXPECT_TRUE(has("M=POST Q= B=a=1&b=%82%A0 A=Mozilla")) << TempDir::Read(record);
  Close(*p);
}

}  // namespace
