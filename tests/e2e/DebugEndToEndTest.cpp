// Debug runs of the real program under Xvfb, driven with X keys and clicks and judged by what
// it shows: the current line's highlight on the screen, the debugger panel's rows and the Run
// pane as the clipboard gets them, the script's processes, the debugger's socket.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/Desktop.h"
#include "support/TempDir.h"

namespace {

using e2e::Program;
using e2e::WaitFor;
using test::TempDir;

// Places in the first window (853 wide on the suite's 1280 by 900 screen), the Run pane split
// below the Edit pane and the debugger panel at the right.
constexpr int kEditX = 300, kEditY = 200;
constexpr int kRunX = 300, kRunY = 760;
constexpr int kStripX = 30, kStripY = 728;  // its middle: 718 is the splitter bar
constexpr int kStackRowX = 650, kStackRowY = 110;
constexpr int kFirstLexicalX = 650, kFirstLexicalY = 256;
constexpr int kWatchFieldX = 715, kWatchFieldY = 616;
constexpr int kFirstWatchX = 650, kFirstWatchY = 496;
// The current line's background on light paper, across the Edit pane's text.
constexpr uint32_t kCurrentLine = 0xFFF2C2;
constexpr int kTextLeft = 80, kTextRight = 570;

std::string Read(const std::string& path) { return TempDir::Read(path); }
std::string Clipboard() { return e2e::Run({"xclip", "-o", "-selection", "clipboard"}); }

struct Picture {
  int width = 0, height = 0;
  std::string rgb;
};

Picture Capture(Program& p, const std::string& path) {
  e2e::Run({"import", "-window", p.Current(), "-depth", "8", "ppm:" + path});
  Picture pic;
  std::istringstream in(Read(path));
  std::string magic;
  int maxValue = 0;
  in >> magic >> pic.width >> pic.height >> maxValue;
  in.get();
  if (magic != "P6" || maxValue != 255 || pic.width <= 0 || pic.height <= 0) return {};
  pic.rgb.assign(std::istreambuf_iterator<char>(in), {});
  if (pic.rgb.size() < static_cast<size_t>(pic.width) * pic.height * 3) return {};
  return pic;
}

// The rows of the Edit pane's text the current line's background covers: top and height, or
// {-1, 0} when no line is marked.
struct Rows {
  int top = -1, height = 0;
};
Rows MarkedRows(const Picture& pic) {
  Rows rows;
  for (int y = 0; y < pic.height; ++y) {
    int count = 0;
    for (int x = kTextLeft; x < std::min(kTextRight, pic.width); ++x) {
      const size_t at = (static_cast<size_t>(y) * pic.width + x) * 3;
      const uint32_t c = static_cast<uint32_t>(static_cast<unsigned char>(pic.rgb[at])) << 16 |
                         static_cast<uint32_t>(static_cast<unsigned char>(pic.rgb[at + 1])) << 8 |
                         static_cast<unsigned char>(pic.rgb[at + 2]);
      count += c == kCurrentLine;
    }
    if (count < (kTextRight - kTextLeft) / 3) continue;
    if (rows.top < 0) rows.top = y;
    rows.height = y - rows.top + 1;
  }
  return rows;
}

// The strip's line without its time ("1,234 ms"), which differs from run to run.
std::string WithoutTime(std::string strip) {
  const size_t ms = strip.find(" ms");
  if (ms == std::string::npos) return strip;
  size_t from = ms;
  while (from > 0 &&
         (std::isdigit(static_cast<unsigned char>(strip[from - 1])) || strip[from - 1] == ','))
    --from;
  return strip.replace(from, ms - from, "N");
}

class DebugEndToEnd : public ::testing::Test {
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
    std::ofstream f(m_config + "/morvane/registry.reg");
    f << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quelbrix\\Morvane]\n"
      << "\"Command\"=\"/usr/bin/perl\"\n"
      << "\"Stream\"=\"a=1\\r\\nb=2\"\n"
      << "\"WaitTime\"=dword:00002710\n";
  }

  std::unique_ptr<Program> Start(const std::string& script) {
    const std::vector<std::string> env =
        e2e::ProgramEnvironment(s_desktop->Display(), m_config, m_dir.Path().string());
    auto p = std::make_unique<Program>(MORVANE_BINARY, std::vector<std::string>{script}, env);
    p->WaitWindow();
    p->Activate();
    return p;
  }

  // The Settings pane's method box: POST.
  void ChoosePost(Program& p) {
    p.Key("F8");
    usleep(300 * 1000);  // laid out by the program's event loop, unseen from here
    p.Click(373, 401);
    p.Key("Down");
    p.Key("Return");
  }

  // A breakpoint on `line` of the Edit pane (through its caret and F9).
  void Breakpoint(Program& p, int line) {
    p.Click(kEditX, kEditY);
    p.Key("ctrl+Home");
    for (int n = 1; n < line; ++n) p.Key("Down");
    p.Key("F9");
  }

  // What a click at (x, y) and Copy put on the clipboard, once it satisfies `done`.
  template <typename F>
  std::string CopyAt(Program& p, int x, int y, F done, bool all = false) {
    std::string text;
    WaitFor([&] {
      p.Click(x, y);
      if (all) p.Key("ctrl+a");
      p.Key("ctrl+c");
      return done(text = Clipboard());
    });
    return text;
  }

  // The marked rows once a line is marked other than `before`.
  Rows WaitMarked(Program& p, int before = -2) {
    Rows rows;
    WaitFor([&] {
      rows = MarkedRows(Capture(p, m_dir.File("shot.ppm")));
      return rows.top >= 0 && rows.top != before;
    });
    return rows;
  }

  // The strip's line, taken with a click that unfolds its headers and given back with another.
  // The strip appears only once the run is over, so this also waits for that: until then the
  // click lands on the pane's text and unfolds nothing.
  std::string CopyStrip(Program& p) {
    std::string line;
    WaitFor([&] {
      p.Click(kStripX, kStripY);
      p.Key("ctrl+c");
      return (line = Clipboard()).find(" ms") != std::string::npos;
    });
    p.Click(kStripX, kStripY);
    return line;
  }

  void AddWatch(Program& p, const std::string& expression) {
    p.Click(kWatchFieldX, kWatchFieldY);
    p.Type(expression);
    p.Key("Return");
  }

  static std::unique_ptr<e2e::Desktop> s_desktop;
  static std::string s_desktopError;
  TempDir m_dir;
  std::string m_config;
};

std::unique_ptr<e2e::Desktop> DebugEndToEnd::s_desktop;
std::string DebugEndToEnd::s_desktopError;

constexpr const char* kPostScript =
    "#!/usr/bin/perl -w\n"                               // 1
    "use strict;\n"                                      // 2
    "my $in = '';\n"                                     // 3
    "read(STDIN, $in, $ENV{CONTENT_LENGTH});\n"          // 4
    "my $n = length $in;\n"                              // 5
    "print \"Content-Type: text/plain\\r\\n\\r\\n\";\n"  // 6
    "print \"got $in ($n)\\n\";\n"                       // 7
    "warn \"noted\\n\";\n"                               // 8
    "print \"end\\n\";\n";                               // 9

// A POST script stopped after it read its body: the watch shows the body, F10 moves the
// current line one line down, Ctrl+F5 runs on, and the Run pane and its strip end as those of
// an F5 run of the same script and stream.
TEST_F(DebugEndToEnd, APostScriptStopsAfterItsReadShowsTheBodyAndEndsAsARun) {
  const std::string script = m_dir.Write("post.cgi", kPostScript);
  auto p = Start(script);
  ChoosePost(*p);
  p->Key("F5");  // the Run pane, split below the script
  // The output shows while the process runs: the text is the run's own only once the strip
  // says the run is over.
  const std::string runStrip = CopyStrip(*p);
  auto ended = [](const std::string& t) { return t.find("end") != std::string::npos; };
  const std::string runText = CopyAt(*p, kRunX, kRunY, ended, true);
  ASSERT_NE(runText.find("got a=1&b=2 (7)"), std::string::npos) << runText;
  ASSERT_NE(runText.find("noted"), std::string::npos) << runText;
  ASSERT_EQ(runText.find("Msg: "), std::string::npos) << runText;

  Breakpoint(*p, 5);
  p->Key("ctrl+F5");
  const Rows at5 = WaitMarked(*p);
  ASSERT_GE(at5.top, 0) << p->Log();
  EXPECT_EQ(CopyAt(*p, kStackRowX, kStackRowY,
                   [](const std::string& t) { return t.find("line 5") != std::string::npos; }),
            script + " line 5  ");
  AddWatch(*p, "$in");
  const std::string watch = CopyAt(*p, kFirstWatchX, kFirstWatchY,
                                   [](const std::string& t) { return t.rfind("$in", 0) == 0; });
  EXPECT_EQ(watch, "$in = 'a=1&b=2'");

  p->Key("F10");
  const Rows at6 = WaitMarked(*p, at5.top);
  EXPECT_EQ(at6.height, at5.height);
  EXPECT_EQ(at6.top, at5.top + at5.height) << "the marker moved by more or less than a line";

  p->Key("ctrl+F5");
  EXPECT_TRUE(WaitFor([&] { return MarkedRows(Capture(*p, m_dir.File("shot.ppm"))).top < 0; }));
  const std::string debugStrip = CopyStrip(*p);
  const std::string debugText = CopyAt(
      *p, kRunX, kRunY, [&](const std::string& t) { return t == runText; }, true);
  EXPECT_EQ(debugText, runText);
  EXPECT_EQ(WithoutTime(debugStrip), WithoutTime(runStrip));
  p->Close();
  EXPECT_EQ(p->WaitExit(20000), 0) << p->Log();
}

// A GET script, stopped at its first statement, sees the stream as its QUERY_STRING; Esc ends
// the run and the Run pane says so as it does for a break.
TEST_F(DebugEndToEnd, AGetScriptSeesItsQueryStringAndEscBreaksTheRun) {
  const std::string script = m_dir.Write(
      "get.cgi", "my $q = $ENV{QUERY_STRING};\nprint \"Content-Type: text/plain\\n\\n$q\\n\";\n");
  auto p = Start(script);
  p->Key("F5");  // the Run pane, split below the script
  CopyAt(
      *p, kRunX, kRunY, [](const std::string& t) { return t.find("a=1") != std::string::npos; },
      true);
  p->Key("ctrl+F5");
  ASSERT_GE(WaitMarked(*p).top, 0) << p->Log();
  AddWatch(*p, "$ENV{QUERY_STRING}");
  EXPECT_EQ(CopyAt(*p, kFirstWatchX, kFirstWatchY,
                   [](const std::string& t) { return t.find("'") != std::string::npos; }),
            "$ENV{QUERY_STRING} = 'a=1&b=2'");
  p->Key("Escape");
  EXPECT_TRUE(WaitFor([&] { return MarkedRows(Capture(*p, m_dir.File("shot.ppm"))).top < 0; }));
  const std::string broken = CopyAt(
      *p, kRunX, kRunY,
      [](const std::string& t) { return t.find("ブレークしました") != std::string::npos; }, true);
  EXPECT_NE(broken.find("Msg: ブレークしました。"), std::string::npos) << broken;
  p->Close();
  EXPECT_EQ(p->WaitExit(20000), 0) << p->Log();
}

// A Shift-JIS script's string shows as Japanese among the lexicals; its "-T" line debugs.
TEST_F(DebugEndToEnd, AShiftJisTaintScriptShowsItsJapaneseString) {
  const std::string script =
      m_dir.Write("sjis.cgi",
                  "#!/usr/bin/perl -T\n"
                  "my $s = \"\x93\xfa\x96\x7b\x8c\xea\";\n"  // 日本語
                  "print \"Content-Type: text/plain\\n\\n\", ${^TAINT}, \"\\n\";\n");
  auto p = Start(script);
  Breakpoint(*p, 3);
  p->Key("ctrl+F5");
  ASSERT_GE(WaitMarked(*p).top, 0) << p->Log();
  EXPECT_EQ(CopyAt(*p, kFirstLexicalX, kFirstLexicalY,
                   [](const std::string& t) { return t.rfind("$s", 0) == 0; }),
            "$s = '日本語'");
  p->Key("ctrl+F5");
  EXPECT_TRUE(WaitFor([&] { return MarkedRows(Capture(*p, m_dir.File("shot.ppm"))).top < 0; }));
  p->Close();
  EXPECT_EQ(p->WaitExit(20000), 0) << p->Log();
}

// Whether `pid` still exists (a zombie left for its parent counts as gone).
bool Alive(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(stat)), {});
  const size_t paren = all.rfind(')');
  return paren != std::string::npos && paren + 2 < all.size() && all[paren + 2] != 'Z';
}

// A script that forks and sleeps keeps the window answering, and Esc ends the whole group.
TEST_F(DebugEndToEnd, AForkingSleepingScriptLeavesTheWindowAnsweringAndEscEndsItsGroup) {
  const std::string parentFile = m_dir.File("parent");
  const std::string childFile = m_dir.File("child");
  const std::string script =
      m_dir.Write("fork.cgi",
                  "my $pid = fork();\n"
                  "if ($pid == 0) { open(my $f, '>', '" +
                      childFile +
                      "'); print $f $$; close $f; sleep 60; exit 0 }\n"
                      "open(my $f, '>', '" +
                      parentFile + "'); print $f $$; close $f;\nsleep 60;\n");
  auto p = Start(script);
  p->Key("ctrl+F5");
  ASSERT_GE(WaitMarked(*p).top, 0) << p->Log();
  p->Key("ctrl+F5");  // into the sleep
  ASSERT_TRUE(WaitFor([&] { return !Read(parentFile).empty() && !Read(childFile).empty(); }));
  const pid_t parent = std::atoi(Read(parentFile).c_str());
  const pid_t child = std::atoi(Read(childFile).c_str());
  ASSERT_TRUE(Alive(parent) && Alive(child));
  // The window answers: the script's text goes to the clipboard.
  EXPECT_EQ(
      CopyAt(
          *p, kEditX, kEditY, [](const std::string& t) { return t.rfind("my $pid", 0) == 0; }, true)
          .substr(0, 16),
      "my $pid = fork()");
  p->Key("Escape");
  EXPECT_TRUE(WaitFor([&] { return !Alive(parent) && !Alive(child); })) << "the group runs on";
  p->Close();
  EXPECT_EQ(p->WaitExit(20000), 0) << p->Log();
}

// The loopback ports `pid` listens on.
std::vector<int> ListeningPorts(pid_t pid) {
  std::vector<std::string> inodes;
  std::error_code ec;
  for (const auto& fd :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    const std::string target = std::filesystem::read_symlink(fd.path(), ec).string();
    if (target.rfind("socket:[", 0) == 0) inodes.push_back(target.substr(8, target.size() - 9));
  }
  std::vector<int> ports;
  std::ifstream tcp("/proc/net/tcp");
  std::string line;
  std::getline(tcp, line);
  while (std::getline(tcp, line)) {
    std::istringstream in(line);
    std::string slot, local, remote, state, queues, timer, retransmit, uid, timeout, inode;
    in >> slot >> local >> remote >> state >> queues >> timer >> retransmit >> uid >> timeout >>
        inode;
    if (state != "0A" || std::find(inodes.begin(), inodes.end(), inode) == inodes.end()) continue;
    ports.push_back(std::stoi(local.substr(local.find(':') + 1), nullptr, 16));
  }
  return ports;
}

// Another process's connection to the debugger's socket is closed at once, and the run goes
// on as before.
TEST_F(DebugEndToEnd, ASecondConnectionToTheDebuggerIsRefusedAndChangesNothing) {
  const std::string script = m_dir.Write("two.cgi", "my $a = 1;\nmy $b = 2;\nmy $c = 3;\n");
  auto p = Start(script);
  p->Key("ctrl+F5");
  const Rows first = WaitMarked(*p);
  ASSERT_GE(first.top, 0) << p->Log();
  const std::vector<int> ports = ListeningPorts(p->Pid());
  ASSERT_EQ(ports.size(), 1u);
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(ports[0]));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Said nothing and closed: the debugger's prompt never reaches another process.
  pollfd wait{fd, POLLIN, 0};
  ASSERT_EQ(poll(&wait, 1, 15000), 1);
  char byte = 0;
  EXPECT_EQ(read(fd, &byte, 1), 0);
  close(fd);
  p->Key("F10");
  const Rows second = WaitMarked(*p, first.top);
  EXPECT_EQ(second.top, first.top + first.height);
  p->Key("Escape");
  p->Close();
  EXPECT_EQ(p->WaitExit(20000), 0) << p->Log();
}

}  // namespace
