// The named request sets on the real program under Xvfb, driven with X input only and judged by
// what the script records, the server's requests and the store file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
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

// The Settings pane's fields in the first window (client coordinates).
constexpr int kMethodX = 373, kMethodY = 401;
constexpr int kOptionX = 170, kOptionY = 401;
constexpr int kStreamX = 200, kStreamY = 520;
constexpr int kCgiBoxX = 26, kCgiBoxY = 631;
constexpr int kExtraX = 200, kExtraY = 730;
// The first window is as wide as the toolbars' row, which the browser toolbar ends: the save
// button's place from the right edge.
constexpr int kSaveFromRight = 50, kSaveY = 40;

int ClientWidth(Program& p) {
  const std::string info = e2e::Run({"xwininfo", "-id", p.Current()});
  const size_t at = info.find("Width:");
  return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

// A CGI script that appends one line per run or request: what the presets decide.
std::string RecordScript(const std::string& record) {
  return "#!/usr/bin/perl\n"
         "binmode STDIN; my $len = $ENV{CONTENT_LENGTH} || 0; my $body = '';\n"
         "read(STDIN, $body, $len) if $len > 0;\n"
         "open(my $f, '>>', '" +
         record +
         "') or die; binmode $f;\n"
         "print $f \"M=$ENV{REQUEST_METHOD} Q=$ENV{QUERY_STRING} B=$body X=\" . "
         "($ENV{X_MARK} // '') . \" G=\" . ($ENV{GATEWAY_INTERFACE} // '') . \" A=\" . "
         "($ENV{HTTP_USER_AGENT} // 'run') . \"\\n\"; close $f;\n"
         "print \"Content-Type: text/plain\\r\\n\\r\\nrecorded\\n\";\n";
}

class PresetsEndToEnd : public ::testing::Test {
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
    m_record = m_dir.File("record.txt");
    m_script = m_server.WriteFile("cgi-bin/rec.cgi", RecordScript(m_record));
    // The first set's values come in with the settings; the browser toolbar is shown.
    std::ofstream f(StorePath());
    f << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quelbrix\\Morvane]\n"
      << "\"Command\"=\"/usr/bin/perl\"\n"
      << "\"RootDir\"=\"" << m_server.DocRoot() << "\"\n"
      << "\"Server\"=\"" << m_server.Address() << "\"\n"
      << "\"Stream\"=\"a=1\\r\\nb=日本語\"\n"
      << "\"CgiEnvironment\"=dword:00000001\n"
      << "\"ExtraEnvironment\"=\"X_MARK=first\\r\\nHTTP_X_NOTE=値\"\n"
      << "\"WaitTime\"=dword:00002710\n"
      << "\"ShowBrowserBar\"=dword:10000000\n";
  }

  std::string StorePath() const { return m_config + "/morvane/registry.reg"; }
  std::string Store() const { return TempDir::Read(StorePath()); }

  std::unique_ptr<Program> Start() {
    const std::vector<std::string> env =
        e2e::ProgramEnvironment(s_desktop->Display(), m_config, m_dir.Path().string());
    auto p = std::make_unique<Program>(MORVANE_BINARY, std::vector<std::string>{m_script}, env);
    p->WaitWindow();
    p->Activate();
    p->Click(400, 200);  // XTEST keys reach the program once it has the focus
    return p;
  }

  // Replaces a field's whole text with typed text.
  void Retype(Program& p, int x, int y, const std::string& text) {
    p.Click(x, y);
    p.Key("ctrl+a");
    p.Key("BackSpace");
    if (!text.empty()) p.Type(text);
  }
  void ChooseMethod(Program& p, const char* key) {
    p.Click(kMethodX, kMethodY);
    p.Key(key);
    p.Key("Return");
  }
  // Saves the fields as a set named `name` through the button and the name dialog.
  void SaveSet(Program& p, const std::string& name, int number) {
    p.Click(ClientWidth(p) - kSaveFromRight, kSaveY);
    ASSERT_TRUE(WaitFor([&] { return p.Windows("リクエストの組を保存").size() == 1; }))
        << "no name dialog";
    p.Key("ctrl+a");
    p.Type(name);
    p.Key("Return");
    const std::string value = "\"Name" + std::to_string(number) + "\"=\"" + name + "\"";
    ASSERT_TRUE(WaitFor([&] { return Store().find(value) != std::string::npos; })) << Store();
  }
  bool RecordHas(const std::string& line) {
    return WaitFor([&] { return TempDir::Read(m_record).find(line) != std::string::npos; });
  }
  void Close(Program& p) {
    p.Close();
    ASSERT_EQ(p.WaitExit(20000), 0) << p.Log();
  }

  static std::unique_ptr<e2e::Desktop> s_desktop;
  static std::string s_desktopError;
  TempDir m_dir;
  test::Lighttpd m_server;
  std::string m_config, m_record, m_script;
};

std::unique_ptr<e2e::Desktop> PresetsEndToEnd::s_desktop;
std::string PresetsEndToEnd::s_desktopError;

TEST_F(PresetsEndToEnd, ANamedSetRestoresEveryFieldAfterARestartAndCtrl2PicksTheSecond) {
  {
    auto p = Start();
    p->Key("F8");
    usleep(300 * 1000);        // the pane is laid out by the program's event loop, unseen from here
    ChooseMethod(*p, "Down");  // POST
    Retype(*p, kOptionX, kOptionY, "opt=1");
    SaveSet(*p, "first", 1);

    ChooseMethod(*p, "Up");  // GET
    Retype(*p, kOptionX, kOptionY, "");
    Retype(*p, kStreamX, kStreamY, "s=2");
    p->Click(kCgiBoxX, kCgiBoxY);  // off
    Retype(*p, kExtraX, kExtraY, "X_MARK=second");
    SaveSet(*p, "second", 2);

    // What the pane holds at the close is neither set.
    Retype(*p, kStreamX, kStreamY, "s=3");
    Retype(*p, kExtraX, kExtraY, "X_MARK=none");
    Close(*p);
  }
  ASSERT_NE(Store().find("\"Stream\"=\"s=3\""), std::string::npos) << Store();

  auto p = Start();
  p->Key("F5");
  ASSERT_TRUE(RecordHas("M=GET Q=s=3 B= X=none G= A=run")) << TempDir::Read(m_record);

  p->Key("ctrl+1");
  p->Key("F5");
  // Both lines of the stream, its Japanese in the script's code (CP932), and the server's
  // variables.
  EXPECT_TRUE(RecordHas("M=POST Q= B=a=1&b=%93%FA%96%7B%8C%EA X=first G=CGI/1.1 A=run"))
      << TempDir::Read(m_record);
  if (m_server.Port() == 80) {
    p->Key("F6");  // the option is the server request's body
    EXPECT_TRUE(RecordHas("M=POST Q= B=opt=1 X= G=CGI/1.1 A=Http")) << TempDir::Read(m_record);
  }

  p->Key("ctrl+2");
  p->Key("F5");
  EXPECT_TRUE(RecordHas("M=GET Q=s=2 B= X=second G= A=run")) << TempDir::Read(m_record);

  // Picking ran nothing by itself: one line per key that runs.
  p->Key("ctrl+1");
  usleep(500 * 1000);
  const std::string record = TempDir::Read(m_record);
  EXPECT_EQ(std::count(record.begin(), record.end(), '\n'), m_server.Port() == 80 ? 4 : 3)
      << record;
  // The close keeps what the pane holds: the first set's values, exactly.
  Close(*p);
  const std::string store = Store();
  for (const char* value : {"\"Stream\"=\"a=1\\r\\nb=日本語\"", "\"CgiEnvironment\"=dword:00000001",
                            "\"ExtraEnvironment\"=\"X_MARK=first\\r\\nHTTP_X_NOTE=値\""})
    EXPECT_NE(store.find(value), std::string::npos) << value << "\n" << store;
}

}  // namespace
