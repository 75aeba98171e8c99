// The real program under Xvfb and openbox, driven only with X input events; judged only by
// what is visible outside it: files, the server's log, the store file, the title, windows.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "e2e/Desktop.h"
#include "e2e/LayoutKey.h"
#include "e2e/PrivateNamespaces.h"
#include "support/Lighttpd.h"
#include "support/ProcessGone.h"
#include "support/TempDir.h"

namespace {

using e2e::Program;
using e2e::WaitFor;
using test::IsGone;
using test::TempDir;

std::string Read(const std::string& path) { return TempDir::Read(path); }

// A CGI script that appends one line per request: the method, query, body and agent.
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

class EndToEnd : public ::testing::Test {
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
  }

  // Settings of the first start: run with perl itself, the test server, a two-line stream.
  void SeedStore(const std::string& extra = "") {
    std::ofstream f(m_config + "/morvane/registry.reg");
    f << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quelbrix\\Morvane]\n"
      << "\"Command\"=\"/usr/bin/perl\"\n"
      << "\"RootDir\"=\"" << m_server.DocRoot() << "\"\n"
      << "\"Server\"=\"" << m_server.Address() << "\"\n"
      << "\"Stream\"=\"a=1\\r\\nb=2\"\n"
      << "\"WaitTime\"=dword:00002710\n"
      << extra;
  }

  // XTEST input reaches a widget only once it has the focus: click into the Edit pane.
  void ClickEditPane(Program& p) { p.Click(400, 200); }

  std::vector<std::string> Environment() const {
    std::vector<std::string> env = {"DISPLAY=" + s_desktop->Display(),
                                    "XDG_CONFIG_HOME=" + m_config, "HOME=" + m_dir.Path().string(),
                                    "PATH=/usr/local/bin:/usr/bin:/bin", "LANG=C.UTF-8"};
    // A sanitizer build of the program keeps the suite's sanitizer settings.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS", "LSAN_OPTIONS"})
      if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
    return env;
  }

  std::unique_ptr<Program> Start(const std::vector<std::string>& args, long long fileSizeLimit = -1,
                                 const std::string& binary = MORVANE_BINARY,
                                 const std::string& directory = std::string()) {
    auto p = std::make_unique<Program>(binary, args, Environment(), fileSizeLimit, directory);
    p->WaitWindow();
    p->Activate();
    return p;
  }

  bool RecordHas(const std::string& line) {
    return WaitFor([&] { return Read(m_record).find(line) != std::string::npos; });
  }

  // Closes the main window the way the window manager's close button does.
  void CloseWindow(Program& p) { p.Close(); }

  static std::unique_ptr<e2e::Desktop> s_desktop;
  static std::string s_desktopError;
  TempDir m_dir;
  test::Lighttpd m_server;
  std::string m_config;
  std::string m_record;
};

std::unique_ptr<e2e::Desktop> EndToEnd::s_desktop;
std::string EndToEnd::s_desktopError;

// A laptop's screen, 1366 by 768.
class SmallScreen : public EndToEnd {
 protected:
  static void SetUpTestSuite() {
    try {
      s_desktop = std::make_unique<e2e::Desktop>("1366x768x24");
    } catch (const std::exception& e) {
      s_desktopError = e.what();
    }
  }
};

struct Rect {
  int left = 0, top = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rect& r) {
  return out << r.left << "," << r.top << " " << r.width << "x" << r.height;
}

int Field(const std::string& text, const std::string& label) {
  const size_t at = text.find(label);
  return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + label.size());
}

// The window's client area on the screen, and the same with the window manager's frame.
Rect ClientRect(const std::string& window) {
  const std::string info = e2e::Run({"xwininfo", "-id", window});
  return {Field(info, "Absolute upper-left X:"), Field(info, "Absolute upper-left Y:"),
          Field(info, "Width:"), Field(info, "Height:")};
}

Rect FrameRect(const std::string& window) {
  Rect r = ClientRect(window);
  // _NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom
  const std::string extents = e2e::Run({"xprop", "-id", window, "_NET_FRAME_EXTENTS"});
  const size_t eq = extents.find('=');
  int left = 0, right = 0, top = 0, bottom = 0;
  if (eq != std::string::npos)
    std::sscanf(extents.c_str() + eq + 1, "%d, %d, %d, %d", &left, &right, &top, &bottom);
  return {r.left - left, r.top - top, r.width + left + right, r.height + top + bottom};
}

bool Inside(const Rect& r, int width, int height) {
  return r.left >= 0 && r.top >= 0 && r.left + r.width <= width && r.top + r.height <= height &&
         r.width > 0 && r.height > 0;
}

bool Maximised(const std::string& window) {
  const std::string state = e2e::Run({"xprop", "-id", window, "_NET_WM_STATE"});
  return state.find("_NET_WM_STATE_MAXIMIZED_VERT") != std::string::npos &&
         state.find("_NET_WM_STATE_MAXIMIZED_HORZ") != std::string::npos;
}

TEST_F(EndToEnd, RunsRequestsAndShowsTheScriptWithTheStream) {
  if (m_server.Port() != 80)
    GTEST_SKIP() << "the Server pane connects to port 80 only, and the test server could not "
                    "have it (no network of the suite's own: "
                 << e2e::PrivateNamespacesFailure() << ")";
  SeedStore();
  const std::string script = m_server.WriteFile("cgi-bin/rec.cgi", RecordScript(m_record));
  auto p = Start({"\"" + script + "\""});  // a quoted path, as a shell would leave it
  EXPECT_EQ(p->WindowName(), "Morvane - [" + script + "]");

  p->Key("F5");  // run, GET: the stream is the query, no input
  EXPECT_TRUE(RecordHas("M=GET Q=a=1&b=2 B= A=run")) << Read(m_record);

  p->Key("F6");  // request from the server
  EXPECT_TRUE(RecordHas("A=Http")) << Read(m_record);
  EXPECT_TRUE(WaitFor([&] {
    return Read(m_server.AccessLog()).find("GET /cgi-bin/rec.cgi") != std::string::npos;
  })) << Read(m_server.AccessLog());

  p->Key("F7");  // the embedded browser, GET with the stream as the query
  EXPECT_TRUE(RecordHas("M=GET Q=a=1&b=2 B= A=Mozilla")) << Read(m_record);

  // The Settings pane's method box (at its place in the 853 wide first window): POST.
  p->Key("F8");
  usleep(300 * 1000);  // the pane is laid out by the program's event loop, unseen from here
  p->Click(373, 401);
  p->Key("Down");
  p->Key("Return");
  p->Key("F5");  // the stream on standard input
  EXPECT_TRUE(RecordHas("M=POST Q= B=a=1&b=2 A=run")) << Read(m_record);
  p->Key("F7");  // the browser posts the stream as form data
  EXPECT_TRUE(RecordHas("M=POST Q= B=a=1&b=2 A=Mozilla")) << Read(m_record);

  CloseWindow(*p);
  EXPECT_EQ(p->WaitExit(20000), 0) << p->Log();
  const std::string store = Read(m_config + "/morvane/registry.reg");
  for (const char* name : {"\"Command\"",
                           "\"RootDir\"",
                           "\"Server\"",
                           "\"DefaultExt\"",
                           "\"FontSizeEditer\"",
                           "\"FontSizeCommand\"",
                           "\"FontSizeServer\"",
                           "\"WaitTime\"",
                           "\"TempPath\"",
                           "\"CurrentDirectory\"",
                           "\"RecentFiles\"",
                           "\"LeftMargin\"",
                           "\"SplitCommand\"",
                           "\"SplitServer\"",
                           "\"SplitBrowser\"",
                           "\"FontName\"",
                           "\"DbClickEditGoLine\"",
                           "\"Stream\"=\"a=1\\r\\nb=2\"",
                           "\"ShowToolBar\"=dword:10000000",
                           "\"ShowStatusBar\"=dword:10000000",
                           "\"ShowAddressBar\"=dword:10000000",
                           "\"ShowTabBar\"=dword:10000000",
                           "\"ShowBrowserBar\"=dword:00000000",
                           "@="})
    EXPECT_NE(store.find(name), std::string::npos) << name << "\n" << store;
}

TEST_F(EndToEnd, EditsAndSavesAnEucScript) {
  SeedStore();
  // "ン" in EUC-JP makes the detection decide for EUC-JP.
  const std::string script = m_dir.Write("euc.cgi", "# \xA5\xF3\nprint 1;\n");
  auto p = Start({script});  // unquoted
  EXPECT_EQ(p->WindowName(), "Morvane - [" + script + "]");
  ClickEditPane(*p);
  p->Key("ctrl+End");
  p->Type("#x");
  p->Key("Return");
  // File menu, "上書き保存(&S)".
  p->Key("alt+f");
  p->Key("s");
  EXPECT_TRUE(WaitFor([&] { return Read(script) == "# \xA5\xF3\nprint 1;\n#x\n"; }))
      << Read(script);
  CloseWindow(*p);
  EXPECT_EQ(p->WaitExit(20000), 0) << p->Log();
}

// The script named on the command line is the file named, whatever its bytes; a UTF-8 script
// keeps every character through an edit and a save.
TEST_F(EndToEnd, EditsAndSavesAUtf8ScriptOfAnyName) {
  SeedStore();
  for (const char* name : {"caf\xC3\xA9.cgi", "x\xFF.cgi"}) {
    SCOPED_TRACE(name);
    const std::string body =
        "# \xED\x95\x9C\xEA\xB8\x80 \xF0\xA0\x80\x8B \xF0\x9F\x98\x80\nprint 1;\n";
    const std::string script = m_dir.Write(name, body);
    auto p = Start({script});
    EXPECT_NE(p->WindowName().find("Morvane - ["), std::string::npos) << p->WindowName();
    ClickEditPane(*p);
    p->Key("ctrl+End");
    p->Type("#x");
    p->Key("Return");
    p->Key("ctrl+s");
    EXPECT_TRUE(WaitFor([&] { return Read(script) == body + "#x\n"; })) << Read(script);
    CloseWindow(*p);
    EXPECT_EQ(p->WaitExit(20000), 0) << p->Log();
  }
}

TEST_F(EndToEnd, EscBreaksAScriptThatSleeps) {
  SeedStore("\"WaitTime\"=dword:ffffffff\n");
  const std::string pidFile = m_dir.File("pid");
  const std::string script = m_dir.Write(
      "sleep.cgi", "open(my $f, '>', '" + pidFile + "'); print $f $$; close $f; sleep 60;\n");
  auto p = Start({script});
  p->Key("F5");
  ASSERT_TRUE(WaitFor([&] { return !Read(pidFile).empty(); }));
  const pid_t child = static_cast<pid_t>(std::atoi(Read(pidFile).c_str()));
  ASSERT_GT(child, 0);
  EXPECT_EQ(kill(child, 0), 0);
  p->Key("Escape");
  EXPECT_TRUE(WaitFor([&] { return kill(child, 0) != 0; })) << "the script still runs";
  CloseWindow(*p);
  EXPECT_EQ(p->WaitExit(20000), 0) << p->Log();
}

TEST_F(EndToEnd, AChangeByAnotherProgramIsOfferedAfterActivation) {
  SeedStore();
  const std::string script = m_dir.Write("w.cgi", "print 1;\n");
  auto p = Start({script});
  const std::string main = p->Current();
  // Another program comes to the foreground.
  Program other("/usr/bin/xmessage", {"-name", "other", "-title", "other", "another program"},
                {"DISPLAY=" + s_desktop->Display()});
  other.WaitWindow("other|another");
  other.Activate();
  // The program learns of its deactivation through the X server; nothing outside shows when.
  usleep(500 * 1000);
  TempDir staging;
  const std::string temp = staging.File("new");
  ASSERT_EQ(std::system(("printf 'print 2;\\n' > '" + temp + "' && touch -d @" +
                         std::to_string(time(nullptr) + 5) + " '" + temp + "' && mv '" + temp +
                         "' '" + script + "'")
                            .c_str()),
            0);
  // Windows of the program that are on the screen, other than its main window.
  auto others = [&] {
    std::string list = e2e::Run({"xdotool", "search", "--onlyvisible", "--pid",
                                 std::to_string(p->Pid()), "--name", "Morvane"});
    size_t n = 0;
    for (size_t at = 0, nl; (nl = list.find('\n', at)) != std::string::npos; at = nl + 1)
      n += list.substr(at, nl - at) != main;
    return n;
  };
  // While the program is in the background, no question appears.
  EXPECT_FALSE(WaitFor([&] { return others() > 0; }, 1500));
  e2e::Run({"xdotool", "windowactivate", main});
  EXPECT_TRUE(WaitFor([&] { return others() == 1; }));
  p->Key("Return");  // Yes is the default answer: the file is read again, unmodified
  EXPECT_TRUE(WaitFor([&] { return others() == 0; }));
  CloseWindow(*p);
  EXPECT_EQ(p->WaitExit(20000), 0) << p->Log();  // no save question: nothing was left modified
  EXPECT_EQ(Read(script), "print 2;\n");
}

// The program's windows on the screen other than `main`.
std::vector<std::string> OtherWindows(Program& p, const std::string& main) {
  std::vector<std::string> ids = p.Windows();
  ids.erase(std::remove(ids.begin(), ids.end(), main), ids.end());
  return ids;
}

// A FIFO as the script is refused with the open failure message, and the window goes on:
// nothing waits for a writer that never comes. Here, the FIFO named at start.
TEST_F(EndToEnd, AFifoNamedAtStartIsRefused) {
  SeedStore();
  const std::string fifo = m_dir.File("fifo.cgi");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  Program p(MORVANE_BINARY, {fifo}, Environment());
  // The failure box comes before the main window, which then holds a new script.
  ASSERT_TRUE(WaitFor([&] { return p.Windows().size() == 1 || !p.Running(); }, 30000))
      << "no window: the program waits in the FIFO's open\n"
      << p.Log();
  p.WaitWindow();
  p.Activate();
  p.Key("Return");
  EXPECT_TRUE(WaitFor([&] { return p.WindowName() == "Morvane" && p.Windows().size() == 1; }));
  CloseWindow(p);
  EXPECT_EQ(p.WaitExit(20000), 0) << p.Log();
}

// And a FIFO put in the script's place, when the question to read it again is answered Yes.
TEST_F(EndToEnd, AFifoInTheScriptsPlaceIsRefusedAtAReload) {
  SeedStore();
  TempDir staging;
  const std::string fifo = staging.File("fifo.cgi");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const std::string script = m_dir.Write("r.cgi", "print 1;\n");
  auto p = Start({script});
  const std::string main = p->Current();
  // The FIFO takes the script's place with a new time: the watcher asks to read it again.
  ASSERT_EQ(std::system(("touch -d @" + std::to_string(time(nullptr) + 5) + " '" + fifo +
                         "' && mv '" + fifo + "' '" + script + "'")
                            .c_str()),
            0);
  std::vector<std::string> question;
  ASSERT_TRUE(WaitFor([&] { return (question = OtherWindows(*p, main)).size() == 1; }));
  p->Key("Return");  // Yes: read it again
  // A new box, the open failure, once the question has gone.
  std::vector<std::string> failure;
  ASSERT_TRUE(WaitFor([&] {
    failure = OtherWindows(*p, main);
    return failure.size() == 1 && failure != question;
  })) << "no failure box: the window waits in the FIFO's open";
  p->Key("Return");
  EXPECT_TRUE(WaitFor([&] { return OtherWindows(*p, main).empty(); }));
  EXPECT_EQ(p->WindowName(), "Morvane - [" + script + "]");
  CloseWindow(*p);
  EXPECT_EQ(p->WaitExit(20000), 0) << p->Log();  // the script was left unmodified
  struct stat st {};
  EXPECT_EQ(stat(script.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(EndToEnd, ClosingWithAModifiedScriptAsksToSave) {
  SeedStore();
  const std::string script = m_dir.Write("m.cgi", "print 1;\r\n");
  auto p = Start({script});
  ClickEditPane(*p);
  p->Key("ctrl+End");
  p->Type("#m");
  CloseWindow(*p);
  // The save question: Yes (the default) saves, then the program ends.
  EXPECT_TRUE(WaitFor([&] {
    return e2e::Run({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(p->Pid()),
                     "--name", "Morvane"})
               .size() > p->Current().size() + 1;
  }));
  p->Key("Return");
  EXPECT_EQ(p->WaitExit(20000), 0) << p->Log();
  EXPECT_EQ(Read(script), "print 1;\r\n#m");
}

TEST_F(EndToEnd, KeysGoToThePaneOnScreen) {
  SeedStore();
  const std::string script = m_dir.Write("f.cgi", "print 1;\n");
  auto p = Start({script});
  ClickEditPane(*p);  // the script has the keys
  p->Key("F8");       // now the Settings pane's first field, the command line, has them
  p->Type("zzz");
  p->Key("Tab");  // and Tab moves on to the document root, selecting it as a dialog does
  p->Type("yy");
  CloseWindow(*p);
  // Nothing was typed into the script: no save question, and the store has the fields' texts.
  EXPECT_EQ(p->WaitExit(20000), 0) << p->Log();
  EXPECT_EQ(Read(script), "print 1;\n");
  const std::string store = Read(m_config + "/morvane/registry.reg");
  EXPECT_NE(store.find("\"Command\"=\"/usr/bin/perlzzz\""), std::string::npos) << store;
  EXPECT_NE(store.find("\"RootDir\"=\"yy\""), std::string::npos) << store;
}

TEST_F(EndToEnd, ReplaceThenTypeKeepsTheRestAndCtrlSSaves) {
  SeedStore();
  const std::string script = m_dir.Write("r.cgi", "a b a c");
  auto p = Start({script});
  p->Key("alt+v");  // 表示(V), 検索＆置換(E): the search bar under the bars
  p->Key("e");
  // Its controls at their places in the 853 wide window.
  p->Click(210, 98);  // search text
  p->Type("a");
  p->Click(210, 141);  // replacement
  p->Type("xyz");
  p->Click(371, 99);   // 検索: the first 'a'
  p->Click(371, 141);  // 置換
  p->Key("F4");        // back to the script, as it was left
  p->Type("Q");        // goes in after the replacement, deleting nothing
  p->Click(429, 99);   // 次を検索: the next 'a', found from there on
  p->Click(371, 141);  // 置換
  p->Key("ctrl+s");
  EXPECT_TRUE(WaitFor([&] { return Read(script) == "xyzQ b xyz c"; })) << Read(script);
  CloseWindow(*p);
  EXPECT_EQ(p->WaitExit(20000), 0) << p->Log();  // saved: no question
}

TEST_F(EndToEnd, ClosingDuringARunEndsTheScriptAndItsChildren) {
  SeedStore("\"WaitTime\"=dword:ffffffff\n");
  const std::string pids = m_dir.File("pids");
  const std::string script = m_dir.Write("loop.cgi",
                                         "my $kid = fork(); if (!$kid) { exec 'sleep', '600'; }\n"
                                         "open(my $f, '>', '" +
                                             pids +
                                             ".new'); print $f \"$$ $kid\\n\"; close $f;\n"
                                             "rename('" +
                                             pids + ".new', '" + pids +
                                             "');\n"
                                             "1 while 1;\n");
  auto p = Start({script});
  p->Key("F5");
  ASSERT_TRUE(WaitFor([&] { return !Read(pids).empty(); })) << p->Log();
  pid_t loop = 0, kid = 0;
  std::istringstream(Read(pids)) >> loop >> kid;
  ASSERT_GT(loop, 0);
  ASSERT_GT(kid, 0);
  EXPECT_FALSE(IsGone(loop));
  CloseWindow(*p);
  EXPECT_EQ(p->WaitExit(20000), 0) << p->Log();
  EXPECT_TRUE(WaitFor([&] { return IsGone(loop); })) << "the script still runs";
  EXPECT_TRUE(WaitFor([&] { return IsGone(kid); })) << "the script's child still runs";
  for (pid_t pid : {loop, kid})
    if (!IsGone(pid)) kill(pid, SIGKILL);
}

TEST_F(EndToEnd, ASaveBeyondTheFileSizeLimitFailsAndTheProgramGoesOn) {
  SeedStore();
  std::filesystem::create_directories(m_dir.File("big"));
  std::string original;
  while (original.size() < 5 * 1024 * 1024) original += "print 'a line of the script';\n";
  const std::string script = m_dir.Write("big/big.cgi", original);
  auto p = Start({script}, 2048 * 1024);  // ulimit -f 2048
  ClickEditPane(*p);
  p->Type("x");
  p->Key("ctrl+s");
  // The failure box ("Morvane") comes up beside the main window ("Morvane - [...]"), and the
  // program is still there. (Counts are waited for: while Qt maps and unmaps windows, a single
  // look may see one too many or too few.)
  auto boxShown = [&] {
    for (const std::string& id : p->Windows())
      if (e2e::Run({"xdotool", "getwindowname", id}) == "Morvane\n") return true;
    return false;
  };
  EXPECT_TRUE(WaitFor([&] { return boxShown() || !p->Running(); }, 60000));
  ASSERT_TRUE(p->Running()) << "ended with status " << p->WaitExit(0) << "\n" << p->Log();
  EXPECT_TRUE(WaitFor([&] { return p->Windows().size() == 2; }));
  p->Key("Return");  // closes the box
  EXPECT_TRUE(WaitFor([&] { return !boxShown() && p->Windows().size() == 1; }));
  EXPECT_TRUE(p->Running());
  EXPECT_TRUE(Read(script) == original) << "the script on disk changed";
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(m_dir.File("big")))
    names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"big.cgi"});
}

// How often `part` occurs in `text`.
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A relative name given at start is the file of the folder the program was started in, not
// of the folder the last session stored, and it is the name exactly: a blank at its end is
// part of it; only enclosing quotes are not. The edit is saved to that file too.
TEST_F(EndToEnd, ARelativeStartNameIsTheFileOfTheStartingFolder) {
  std::filesystem::create_directories(m_dir.File("A"));
  std::filesystem::create_directories(m_dir.File("B"));
  const std::string stored = m_dir.Write("A/index.cgi", "print 'A';\n");
  const std::string here = m_dir.Write("B/index.cgi", "print 'B';\n");
  const std::string plain = m_dir.Write("B/t.cgi", "print 't';\n");
  const std::string blank = m_dir.Write("B/t.cgi ", "print 't blank';\n");
  SeedStore("\"CurrentDirectory\"=\"" + m_dir.File("A") + "\"\n");
  struct Case {
    std::string argument, file;
  } cases[] = {{"index.cgi", here}, {"t.cgi ", blank}, {"\"t.cgi \"", blank}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    const std::string before = Read(c.file);
    auto p = Start({c.argument}, -1, MORVANE_BINARY, m_dir.File("B"));
    EXPECT_EQ(p->WindowName(), "Morvane - [" + c.file + "]");
    ClickEditPane(*p);
    p->Key("ctrl+End");
    p->Type("#x");
    p->Key("ctrl+s");
    EXPECT_TRUE(WaitFor([&] { return Read(c.file) == before + "#x"; })) << Read(c.file);
    CloseWindow(*p);
    EXPECT_EQ(p->WaitExit(20000), 0) << p->Log();
  }
  EXPECT_EQ(Read(stored), "print 'A';\n");
  EXPECT_EQ(Read(plain), "print 't';\n");
}

// F5, F6 and F7 save a modified script first. When that save fails (beyond the file-size
// limit: root passes a read-only folder), the failure is shown and nothing is run or
// requested with what is still on disk. Once the limit is lifted, the same keys save, run and
// show the script.
TEST_F(EndToEnd, AfterAFailedSaveNothingIsRunOrRequested) {
  SeedStore();
  std::string body = RecordScript(m_record);
  while (body.size() < 3 * 1024 * 1024) body += "# a line that makes the script large\n";
  const std::string script = m_server.WriteFile("cgi-bin/big.cgi", body);
  auto p = Start({script}, 2048 * 1024);  // ulimit -f 2048
  auto boxShown = [&] {
    for (const std::string& id : p->Windows())
      if (e2e::Run({"xdotool", "getwindowname", id}) == "Morvane\n") return true;
    return false;
  };
  ClickEditPane(*p);
  p->Key("ctrl+End");
  p->Type("#");
  for (const char* key : {"F5", "F6", "F7"}) {
    SCOPED_TRACE(key);
    p->Key(key);
    ASSERT_TRUE(WaitFor([&] { return boxShown() || !p->Running(); }, 60000));
    ASSERT_TRUE(p->Running()) << p->Log();
    p->Key("Return");  // closes the save failure box
    ASSERT_TRUE(WaitFor([&] { return !boxShown(); }));
  }
  ASSERT_TRUE(p->LiftFileSizeLimit());
  p->Key("F5");
  EXPECT_TRUE(RecordHas("A=run")) << Read(m_record);
  p->Key("F7");
  EXPECT_TRUE(RecordHas("A=Mozilla")) << Read(m_record);
  const std::string record = Read(m_record);
  EXPECT_EQ(Count(record, "A=run"), 1u) << record;
  EXPECT_EQ(Count(record, "A=Http"), 0u) << record;
  EXPECT_EQ(Count(record, "A=Mozilla"), 1u) << record;
  // The server's log comes after the answer: the browser's request is waited for.
  auto requests = [&] { return Count(Read(m_server.AccessLog()), "/cgi-bin/big.cgi"); };
  EXPECT_TRUE(WaitFor([&] { return requests() > 0; }));
  EXPECT_EQ(requests(), 1u) << Read(m_server.AccessLog());
  EXPECT_TRUE(Read(script) == body + "#") << "the script was not saved once";
  p->Activate();
  CloseWindow(*p);
  EXPECT_EQ(p->WaitExit(20000), 0) << p->Log();
}

// The main window as the screen shows it, taken with ImageMagick's import as a plain PPM.
struct Picture {
  int width = 0, height = 0;
  std::string rgb;  // three bytes a pixel, row by row
};

Picture Capture(Program& p, const std::string& path) {
  e2e::Run({"import", "-window", p.Current(), "-depth", "8", "ppm:" + path});
  Picture pic;
  std::istringstream in(Read(path));
  std::string magic;
  int maxValue = 0;
  in >> magic >> pic.width >> pic.height >> maxValue;
  in.get();  // the one white space before the pixels
  if (magic != "P6" || maxValue != 255 || pic.width <= 0 || pic.height <= 0) return {};
  pic.rgb.assign(std::istreambuf_iterator<char>(in), {});
  if (pic.rgb.size() < static_cast<size_t>(pic.width) * pic.height * 3) return {};
  return pic;
}

// Where the picture has exactly the colour `rgb`: how many pixels, and the box around them.
struct Patch {
  int count = 0, left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};

Patch Find(const Picture& pic, uint32_t rgb) {
  Patch patch;
  for (int y = 0; y < pic.height; ++y) {
    for (int x = 0; x < pic.width; ++x) {
      const size_t at = (static_cast<size_t>(y) * pic.width + x) * 3;
      const uint32_t c = static_cast<uint32_t>(static_cast<unsigned char>(pic.rgb[at])) << 16 |
                         static_cast<uint32_t>(static_cast<unsigned char>(pic.rgb[at + 1])) << 8 |
                         static_cast<unsigned char>(pic.rgb[at + 2]);
      if (c != rgb) continue;
      ++patch.count;
      patch.left = std::min(patch.left, x);
      patch.top = std::min(patch.top, y);
      patch.right = std::max(patch.right, x);
      patch.bottom = std::max(patch.bottom, y);
    }
  }
  return patch;
}

// F6 on a CGI that dies: the strip at the top of the Server pane shows the answer's 500 on
// the server-error colour, seen on the screen itself; once the script answers, the success
// colour takes its place.
TEST_F(EndToEnd, F6OnAScriptThatDiesShows500InTheStrip) {
  constexpr uint32_t kServerError = 0xC0262D;  // the strip's 5xx and 2xx badges, light paper
  constexpr uint32_t kSuccess = 0x1B7A35;
  SeedStore();
  const std::string mended = m_dir.File("mended");
  const std::string script = m_server.WriteFile(
      "cgi-bin/dies.cgi", "#!/usr/bin/perl\ndie \"boom\" unless -e '" + mended +
                              "';\nprint \"Content-Type: text/plain\\r\\n\\r\\nok\\n\";\n");
  auto p = Start({script});
  const Picture before = Capture(*p, m_dir.File("before.ppm"));
  ASSERT_GT(before.width, 0);
  EXPECT_EQ(Find(before, kServerError).count, 0);
  p->Key("F6");
  Patch red;
  EXPECT_TRUE(WaitFor([&] {
    red = Find(Capture(*p, m_dir.File("500.ppm")), kServerError);
    return red.count > 150;
  })) << red.count;
  EXPECT_TRUE(WaitFor([&] {
    return Read(m_server.AccessLog()).find("GET /cgi-bin/dies.cgi  500") != std::string::npos;
  })) << Read(m_server.AccessLog());
  // At the strip's place: the top left of the pane, below the bars, one line high.
  const Picture shot = Capture(*p, m_dir.File("500.ppm"));
  EXPECT_LT(red.left, 40);
  EXPECT_LT(red.bottom, shot.height / 3);
  EXPECT_LT(red.bottom - red.top, 30);
  EXPECT_EQ(Find(shot, kSuccess).count, 0);

  std::ofstream(mended).close();
  p->Key("F6");
  Patch green;
  EXPECT_TRUE(WaitFor([&] {
    const Picture now = Capture(*p, m_dir.File("200.ppm"));
    green = Find(now, kSuccess);
    return green.count > 150 && Find(now, kServerError).count == 0;
  })) << green.count;
  EXPECT_LT(green.left, 40);
  CloseWindow(*p);
  EXPECT_EQ(p->WaitExit(20000), 0) << p->Log();
}

// F5 on a perl -w script that warns before its headers: the strip still reads them (the 404
// of their Status line shows on the client-error colour), and the Run pane draws the warning
// in the standard-error colour, on its own line below the strip, as the screen shows it.
TEST_F(EndToEnd, AWarningBeforeTheHeadersLeavesThemToTheStrip) {
  constexpr uint32_t kClientError = 0xA35200;    // the strip's 4xx badge, light paper
  constexpr uint32_t kStandardError = 0xB3261E;  // the Run pane's standard error, light paper
  // The Run pane on its own, its strokes wide enough to hold the colour.
  SeedStore("\"FontSizeCommand\"=dword:00000018\n\"SplitCommand\"=dword:00000000\n");
  const std::string script =
      m_dir.Write("warns.cgi",
                  "#!/usr/bin/perl -w\nmy $x;\nmy $y = 'a' . $x;\n"
                  "print \"Status: 404 Not Found\\r\\nContent-Type: text/plain\\r\\n\\r\\n"
                  "not here\\n\";\n");
  auto p = Start({script});
  p->Key("F5");
  Patch badge, warning;
  EXPECT_TRUE(WaitFor([&] {
    const Picture shot = Capture(*p, m_dir.File("run.ppm"));
    badge = Find(shot, kClientError);
    warning = Find(shot, kStandardError);
    return badge.count > 150 && warning.count > 50;
  })) << badge.count
      << " " << warning.count;
  EXPECT_LT(badge.bottom - badge.top, 30);
  EXPECT_GT(warning.top, badge.bottom);
  EXPECT_LT(warning.bottom - warning.top, 50);  // one line of the pane's text
  CloseWindow(*p);
  EXPECT_EQ(p->WaitExit(20000), 0) << p->Log();
}

// What the clipboard holds now; empty when nothing does.
std::string Clipboard() { return e2e::Run({"xclip", "-o", "-selection", "clipboard"}); }

// The highest N of the lines "line N" in `text`; 0 without one.
int LastLineNumber(const std::string& text) {
  int last = 0;
  for (size_t at = text.find("line "); at != std::string::npos; at = text.find("line ", at + 1))
    last = std::max(last, std::atoi(text.c_str() + at + 5));
  return last;
}

// F6 on a CGI that answers without end: the body grows in the Server pane while it comes, Esc
// stops the request, and the strip says so with the time and the bytes that came; a request
// under way keeps nothing from closing the window.
TEST_F(EndToEnd, F6OnAnEndlessAnswerShowsItAsItComesAndEscStopsIt) {
  if (m_server.Port() != 80)
    GTEST_SKIP() << "the Server pane connects to port 80 only, and the test server could not "
                    "have it (no network of the suite's own: "
                 << e2e::PrivateNamespacesFailure() << ")";
  SeedStore();
  const std::string script = m_server.WriteFile(
      "cgi-bin/forever.cgi",
      "#!/usr/bin/perl\n$| = 1;\nprint \"Content-Type: text/plain\\r\\n\\r\\n\";\n"
      "for (my $i = 1; ; ++$i) { print \"line $i\\n\"; select(undef, undef, undef, 0.05); }\n");
  auto p = Start({script});
  p->Key("F6");
  p->Click(400, 300);  // into the Server pane, whose text then goes to the clipboard
  auto shownLast = [&] {
    p->Key("ctrl+a");
    p->Key("ctrl+c");
    return LastLineNumber(Clipboard());
  };
  int first = 0;
  ASSERT_TRUE(WaitFor([&] { return (first = shownLast()) >= 3; })) << Clipboard() << p->Log();
  EXPECT_TRUE(WaitFor([&] { return shownLast() >= first + 10; })) << Clipboard();
  // lighttpd logs a request once it is over: this one still goes on.
  EXPECT_EQ(Read(m_server.AccessLog()).find("forever.cgi"), std::string::npos);

  p->Key("Escape");
  EXPECT_TRUE(WaitFor([&] {
    return Read(m_server.AccessLog()).find("GET /cgi-bin/forever.cgi") != std::string::npos;
  })) << Read(m_server.AccessLog());
  // The strip's badge, in the tone of what the program ended; Copy while the strip has the
  // focus takes its line.
  constexpr uint32_t kEnded = 0x5F6B7A;
  Patch grey;
  ASSERT_TRUE(WaitFor([&] {
    grey = Find(Capture(*p, m_dir.File("cancelled.ppm")), kEnded);
    return grey.count > 150;
  })) << grey.count;
  p->Click((grey.left + grey.right) / 2, (grey.top + grey.bottom) / 2);
  p->Key("ctrl+c");
  const std::string head = "中止  受信を中止しました　　";
  std::string strip;
  ASSERT_TRUE(WaitFor([&] { return (strip = Clipboard()).rfind(head, 0) == 0; })) << strip;
  // "... 1,234 ms　　本文 5,678 バイト"
  auto number = [](std::string digits) {
    digits.erase(std::remove(digits.begin(), digits.end(), ','), digits.end());
    return digits.empty() ? -1LL : std::atoll(digits.c_str());
  };
  const size_t ms = strip.find(" ms　　本文 ", head.size());
  ASSERT_NE(ms, std::string::npos) << strip;
  const size_t bytesAt = ms + std::string(" ms　　本文 ").size();
  const size_t bytesEnd = strip.find(" バイト", bytesAt);
  ASSERT_NE(bytesEnd, std::string::npos) << strip;
  EXPECT_GT(number(strip.substr(head.size(), ms - head.size())), 0) << strip;
  const long long bytes = number(strip.substr(bytesAt, bytesEnd - bytesAt));
  // The pane keeps what came, all of it: the strip counts its bytes (a last line cut short
  // gets a line end of its own).
  p->Click(400, 300);
  p->Key("ctrl+a");
  p->Key("ctrl+c");
  std::string body;
  ASSERT_TRUE(WaitFor([&] { return (body = Clipboard()).rfind("line 1\n", 0) == 0; })) << body;
  EXPECT_GE(LastLineNumber(body), first + 10);
  EXPECT_GE(static_cast<long long>(body.size()), bytes) << strip;
  EXPECT_LE(static_cast<long long>(body.size()), bytes + 1) << strip;

  // A new request, under way as the window closes.
  p->Key("F6");
  EXPECT_TRUE(WaitFor([&] { return shownLast() >= 3; })) << Clipboard();
  CloseWindow(*p);
  EXPECT_EQ(p->WaitExit(20000), 0) << p->Log();
}

// A link at the store's place to a file that holds no settings, a copy of the password file:
// the file is the same one, byte for byte, after the program started and closed, and the
// program said once that it keeps the settings in memory.
TEST_F(EndToEnd, AStoreLinkToAPasswordFileLeavesTheFileAsItIs) {
  const std::string passwd = m_dir.File("passwd");
  std::filesystem::copy_file("/etc/passwd", passwd);
  const std::string original = Read(passwd);
  ASSERT_FALSE(original.empty());
  struct stat before {};
  ASSERT_EQ(stat(passwd.c_str(), &before), 0);
  const std::string link = m_config + "/morvane/registry.reg";
  std::filesystem::create_symlink(passwd, link);
  const std::string script = m_dir.Write("s.cgi", "print 1;\n");

  auto p = Start({script});
  CloseWindow(*p);
  EXPECT_EQ(p->WaitExit(20000), 0) << p->Log();

  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_TRUE(Read(passwd) == original) << "the copy of the password file changed";
  struct stat after {};
  ASSERT_EQ(stat(passwd.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);  // not replaced by another file of the same bytes
  for (const auto& e : std::filesystem::directory_iterator(m_dir.Path()))
    EXPECT_EQ(e.path().filename().string().rfind("passwd.", 0), std::string::npos)
        << e.path();  // nothing set aside or left half-written beside it
  const std::string log = p->Log();
  size_t told = 0;
  for (size_t at = log.find("kept in memory"); at != std::string::npos;
       at = log.find("kept in memory", at + 1))
    ++told;
  EXPECT_EQ(told, 1u) << log;
  EXPECT_NE(log.find(passwd), std::string::npos) << log;
}

// A build tree in a folder where others may write: a plugin planted where an installed
// program would have its library folder is never loaded, the one beside the program is.
TEST_F(EndToEnd, ABuildTreeLoadsTheWebViewPluginOnlyFromBesideItself) {
  namespace fs = std::filesystem;
  const fs::path tree = m_dir.Path() / "shared";
  fs::create_directories(tree / "build");
  fs::create_directories(tree / MORVANE_PLUGIN_DIR);
  const fs::path program = tree / "build/morvane";
  const fs::path beside = tree / "build/morvane_webview.so";
  const fs::path planted = tree / MORVANE_PLUGIN_DIR / "morvane_webview.so";
  fs::copy_file(MORVANE_BINARY, program);
  fs::copy_file(MORVANE_WEBVIEW_PLUGIN, beside);
  fs::copy_file(MORVANE_WEBVIEW_PLUGIN, planted);  // a working plugin, so loading it shows
  SeedStore();
  const std::string script = m_dir.Write("s.cgi", "print 1;\n");

  auto p = Start({script}, -1, program.string());
  const std::string maps = "/proc/" + std::to_string(p->Pid()) + "/maps";
  const std::string window = p->Current();
  p->Key("F7");  // the Browser pane's first page loads the plugin
  EXPECT_TRUE(WaitFor(
      [&] {
        const std::string m = Read(maps);
        return m.find(beside.string()) != std::string::npos ||
               m.find(planted.string()) != std::string::npos;
      },
      30000))
      << p->Log();
  const std::string loaded = Read(maps);
  EXPECT_NE(loaded.find(beside.string()), std::string::npos);
  EXPECT_EQ(loaded.find(planted.string()), std::string::npos) << planted;
  // The web view's first showing makes Qt recreate the main window, which loses the focus.
  EXPECT_TRUE(WaitFor([&] { return p->Current() != window; }));
  p->Activate();
  CloseWindow(*p);
  EXPECT_EQ(p->WaitExit(20000), 0) << p->Log();
}

// The processor time (user and system, all threads) the process has used, in seconds.
double CpuSeconds(pid_t pid) {
  const std::string stat = Read("/proc/" + std::to_string(pid) + "/stat");
  const size_t paren = stat.rfind(')');
  if (paren == std::string::npos) return -1;
  std::istringstream fields(stat.substr(paren + 2));
  std::string field;
  long long utime = 0, stime = 0;
  // After the name: the state is field 3; utime and stime are fields 14 and 15.
  for (int n = 3; n <= 15 && fields >> field; ++n) {
    if (n == 14) utime = std::stoll(field);
    if (n == 15) stime = std::stoll(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A window left alone uses no processor time, whatever it holds: text without Perl colouring
// (a .txt, a .sh, a new script typed into) as well as a Perl script. The four wait side by side.
TEST_F(EndToEnd, AnIdleWindowUsesNoProcessorTime) {
  SeedStore();
  auto typed = Start({});
  ClickEditPane(*typed);
  typed->Type("abc");
  struct Open {
    const char* what;
    Program* program;
  };
  std::vector<std::unique_ptr<Program>> files;
  std::vector<Open> open = {{"a new script with abc typed", typed.get()}};
  for (const auto& [name, text] : {std::pair{"notes.txt", "one line\nand another\n"},
                                   std::pair{"run.sh", "#!/bin/sh\necho hello\n"},
                                   std::pair{"hello.cgi", "#!/usr/bin/perl\nprint 1;\n"}}) {
    files.push_back(Start({m_dir.Write(name, text)}));
    open.push_back({name, files.back().get()});
  }
  // What the start and the keys still set going (painting, styling what is shown) ends well
  // within this.
  sleep(2);
  std::vector<double> before;
  for (const Open& o : open) before.push_back(CpuSeconds(o.program->Pid()));
  sleep(10);
  for (size_t i = 0; i < open.size(); ++i) {
    SCOPED_TRACE(open[i].what);
    ASSERT_TRUE(open[i].program->Running()) << open[i].program->Log();
    EXPECT_LT(CpuSeconds(open[i].program->Pid()) - before[i], 0.1);
  }
  // The keys reached the new script: closing it asks whether to save it.
  typed->Activate();
  CloseWindow(*typed);
  EXPECT_TRUE(WaitFor([&] { return typed->Windows().size() == 2; })) << typed->Log();
}

}  // namespace

namespace {

std::string StoredPlacement(const std::string& store) {
  const std::string name = "\"WindowPlacement\"=\"";
  const size_t at = store.find(name);
  if (at == std::string::npos) return {};
  const size_t start = at + name.size();
  return store.substr(start, store.find('"', start) - start);
}

// The first window, its frame and its status bar included, lies on a 1366 by 768 screen; its
// place, size and maximised state are kept at close and come back at the next start, fitted
// to the screen.
TEST_F(SmallScreen, TheWindowFitsTheScreenAndComesBackAsItWasLeft) {
  SeedStore();
  const std::string script = m_dir.Write("s.cgi", "print 1;\n");
  const std::string storePath = m_config + "/morvane/registry.reg";
  auto p = Start({script});
  std::string window = p->Current();
  EXPECT_TRUE(WaitFor([&] { return Inside(FrameRect(window), 1366, 768); }, 5000))
      << FrameRect(window);

  // The user moves and sizes it.
  e2e::Run({"xdotool", "windowsize", "--sync", window, "960", "600"});
  e2e::Run({"xdotool", "windowmove", "--sync", window, "200", "90"});
  Rect left;
  EXPECT_TRUE(WaitFor([&] {
    left = ClientRect(window);
    return left.width == 960 && left.height == 600;
  })) << left;
  CloseWindow(*p);
  ASSERT_EQ(p->WaitExit(20000), 0) << p->Log();
  const std::string stored = StoredPlacement(Read(storePath));
  EXPECT_EQ(stored, std::to_string(left.left) + "," + std::to_string(left.top) + ",960,600,0");

  p = Start({script});
  window = p->Current();
  Rect back;
  EXPECT_TRUE(WaitFor([&] { return (back = ClientRect(window)) == left; }, 5000)) << back;
  CloseWindow(*p);
  ASSERT_EQ(p->WaitExit(20000), 0) << p->Log();

  // Kept from a larger screen, partly beyond this one's edge: fitted to this one.
  SeedStore("\"WindowPlacement\"=\"900,500,1800,1000,0\"\n");
  p = Start({script});
  window = p->Current();
  EXPECT_TRUE(WaitFor([&] { return Inside(FrameRect(window), 1366, 768); }, 5000))
      << FrameRect(window);
  CloseWindow(*p);
  ASSERT_EQ(p->WaitExit(20000), 0) << p->Log();

  // Maximised: shown so again, and kept with its normal place.
  SeedStore("\"WindowPlacement\"=\"100,80,960,600,1\"\n");
  p = Start({script});
  window = p->Current();
  EXPECT_TRUE(WaitFor([&] { return Maximised(window); }, 5000));
  CloseWindow(*p);
  ASSERT_EQ(p->WaitExit(20000), 0) << p->Log();
  const std::string again = StoredPlacement(Read(storePath));
  EXPECT_EQ(again.substr(again.size() - 2), ",1") << again;
  EXPECT_NE(again.find(",960,600,"), std::string::npos) << again;
}

// The keys a Linux user tries first: Ctrl+F puts the keys in the search bar, F3 finds the next
// match, Esc there closes the bar and gives the keys back to the script, Ctrl+Q quits.
TEST_F(EndToEnd, CtrlFF3EscAndCtrlQSearchAndQuit) {
  SeedStore();
  const std::string script = m_dir.Write("k.cgi", "a b a b");
  auto p = Start({script});
  ClickEditPane(*p);
  p->Key("ctrl+Home");
  p->Key("ctrl+f");
  p->Type("b");      // into the search field, not the script
  p->Key("F3");      // selects the first "b"
  p->Key("F3");      // and then the second
  p->Key("Escape");  // the bar closes; the script has the keys again, the match selected
  p->Type("Z");      // replaces it
  p->Key("ctrl+s");
  EXPECT_TRUE(WaitFor([&] { return Read(script) == "a b a Z"; })) << Read(script);
  p->Key("ctrl+q");
  EXPECT_EQ(p->WaitExit(20000), 0) << p->Log();
  EXPECT_EQ(Read(script), "a b a Z");
}

// A character beyond the Basic Multilingual Plane typed as one key (its keysym, as a keyboard
// layout or a compose table gives it) goes into a UTF-8 script whole.
TEST_F(EndToEnd, AnEmojiKeyGoesIntoAUtf8ScriptWhole) {
  SeedStore();
  const std::string body = "# caf\xC3\xA9\n";
  const std::string script = m_dir.Write("e.cgi", body);
  // The layout has the key before the program starts, as a user's layout would.
  e2e::LayoutKey emoji(s_desktop->Display(), "U1F600");
  auto p = Start({script});
  ClickEditPane(*p);
  p->Key("ctrl+End");
  p->Key("U1F600");
  p->Type("x");
  p->Key("ctrl+s");
  EXPECT_TRUE(WaitFor([&] { return Read(script) == body + "\xF0\x9F\x98\x80x"; })) << Read(script);
  CloseWindow(*p);
  EXPECT_EQ(p->WaitExit(20000), 0) << p->Log();
}

}  // namespace

namespace {

// The recent list as the store holds it: "file1", "file2", ... until one is missing.
std::vector<std::string> StoredRecent(const std::string& store) {
  std::vector<std::string> paths;
  for (int n = 1;; ++n) {
    const std::string name = "\"file" + std::to_string(n) + "\"=\"";
    const size_t at = store.find(name);
    if (at == std::string::npos) return paths;
    const size_t start = at + name.size();
    paths.push_back(store.substr(start, store.find('"', start) - start));
  }
}

// Two windows on one store, each opening its own script, the command line changed in one:
// whichever closes last, the store keeps that change and both scripts in the recent list, the
// closing window's first, then the store's entries in their order, up to the list's size (4).
TEST_F(EndToEnd, TwoWindowsKeepEachOthersSettingsAndRecentFiles) {
  const std::string a = m_dir.Write("a.cgi", "print 1;\n");
  const std::string b = m_dir.Write("b.cgi", "print 2;\n");
  const std::string storePath = m_config + "/morvane/registry.reg";
  for (const bool aFirst : {true, false}) {
    SCOPED_TRACE(aFirst ? "A closes first" : "B closes first");
    SeedStore(
        "\n[HKEY_CURRENT_USER\\Software\\Quelbrix\\Morvane\\Recent]\n"
        "\"file1\"=\"/old/one.cgi\"\n\"file2\"=\"/old/two.cgi\"\n"
        "\"file3\"=\"/old/three.cgi\"\n");
    auto pa = Start({a});
    auto pb = Start({b});
    pa->Activate();
    ClickEditPane(*pa);
    pa->Key("F8");  // the Settings pane's command line
    pa->Type("zzz");
    Program& first = aFirst ? *pa : *pb;
    Program& second = aFirst ? *pb : *pa;
    first.Activate();
    CloseWindow(first);
    ASSERT_EQ(first.WaitExit(20000), 0) << first.Log();
    second.Activate();
    CloseWindow(second);
    ASSERT_EQ(second.WaitExit(20000), 0) << second.Log();

    const std::string store = Read(storePath);
    EXPECT_NE(store.find("\"Command\"=\"/usr/bin/perlzzz\""), std::string::npos) << store;
    const std::vector<std::string> expected =
        aFirst ? std::vector<std::string>{b, a, "/old/one.cgi", "/old/two.cgi"}
               : std::vector<std::string>{a, b, "/old/one.cgi", "/old/two.cgi"};
    EXPECT_EQ(StoredRecent(store), expected) << store;
  }
}

}  // namespace
