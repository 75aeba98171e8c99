// The history through the real program under Xvfb, driven with X input only; judged by the
// database read back with the sqlite3 command, the script's own log, the clipboard, and the
// pixels of the comparison.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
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

std::string Read(const std::string& path) { return TempDir::Read(path); }

// Appends a line per run or request to `log`, answers with a line of `line` (a file) when
// given, and with `bytes` bytes of output before its last line when BIG is set.
std::string LogScript(const std::string& log, const std::string& line) {
  return "#!/usr/bin/perl\n"
         "binmode STDIN; binmode STDOUT; my $len = $ENV{CONTENT_LENGTH} || 0; my $body = '';\n"
         "read(STDIN, $body, $len) if $len > 0;\n"
         "open(my $f, '>>', '" +
         log +
         "') or die; print $f \"M=$ENV{REQUEST_METHOD} Q=$ENV{QUERY_STRING} B=$body A=\" . "
         "($ENV{HTTP_USER_AGENT} // 'run') . \"\\n\"; close $f;\n"
         "print \"Content-Type: text/plain\\r\\n\\r\\nanswer for $ENV{REQUEST_METHOD}\\n\";\n"
         "print \"line $_\\n\" for 1 .. 20;\n"
         "if (open(my $l, '<', '" +
         line +
         "')) { print <$l>; }\n"
         "print \"line $_\\n\" for 21 .. 40;\n";
}

class HistoryEndToEnd : public ::testing::Test {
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
      GTEST_SKIP() << "the Server pane connects to port 80 only (no network of the suite's own: "
                   << e2e::PrivateNamespacesFailure() << ")";
    m_config = m_dir.File("config");
    m_data = m_dir.File("data");
    std::filesystem::create_directories(m_config + "/morvane");
    m_log = m_dir.File("log.txt");
    m_line = m_dir.File("line.txt");
    m_script = m_server.WriteFile("cgi-bin/log.cgi", LogScript(m_log, m_line));
    std::ofstream f(m_config + "/morvane/registry.reg");
    f << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quelbrix\\Morvane]\n"
      << "\"Command\"=\"/usr/bin/perl\"\n"
      << "\"RootDir\"=\"" << m_server.DocRoot() << "\"\n"
      << "\"Server\"=\"" << m_server.Address() << "\"\n"
      << "\"Stream\"=\"a=1\\r\\nb=2\"\n"
      << "\"WaitTime\"=dword:00002710\n"
      << "\"SplitCommand\"=dword:00000000\n";
  }

  std::unique_ptr<Program> Start() {
    const std::vector<std::string> env =
        e2e::ProgramEnvironment(s_desktop->Display(), m_config, m_dir.Path().string(), m_data);
    auto p = std::make_unique<Program>(MORVANE_BINARY, std::vector<std::string>{m_script}, env);
    p->WaitWindow();
    p->Activate();
    return p;
  }

  std::string Db() const { return m_data + "/morvane/history.sqlite3"; }
  std::string Sql(const std::string& sql) const {
    std::string out = e2e::Run({"sqlite3", Db(), sql});
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  bool EntriesReach(int n) {
    return WaitFor([&] {
      return std::filesystem::exists(Db()) &&
             Sql("SELECT COUNT(*) FROM entries") == std::to_string(n);
    });
  }
  // The body of entry `id` as stored, byte for byte.
  std::string Body(const std::string& id) {
    const std::string file = m_dir.File("body-" + id);
    Sql("SELECT writefile('" + file + "', body) FROM bodies WHERE entry_id = " + id);
    return Read(file);
  }
  std::string Bash(const std::string& command) {
    const std::string file = m_dir.Write("copied.sh", command);
    std::string out;
    if (FILE* p = popen(("bash " + file + " 2>/dev/null").c_str(), "r")) {
      char buf[65536];
      size_t n;
      while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
      pclose(p);
    }
    return out;
  }
  std::string Clipboard() { return e2e::Run({"xclip", "-o", "-selection", "clipboard"}); }
  bool LogHas(const std::string& line, size_t times = 1) {
    return WaitFor([&] {
      const std::string log = Read(m_log);
      size_t n = 0;
      for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
      return n >= times;
    });
  }
  // Opens 表示 → 履歴 and waits for its window.
  std::string OpenPanel(Program& p) {
    p.Key("alt+v");
    usleep(300 * 1000);
    p.Key("h");
    std::string id;
    WaitFor([&] {
      const auto ids = p.Windows("^履歴$");
      if (!ids.empty()) id = ids.front();
      return !id.empty();
    });
    if (!id.empty()) e2e::Run({"xdotool", "windowactivate", "--sync", id});
    usleep(300 * 1000);
    return id;
  }
  // From the list, shift+Tab `n` times back through the enabled buttons of the bar (更新 first),
  // pressed with the space bar.
  void PressButton(Program& p, int n) {
    for (int i = 0; i < n; ++i) p.Key("shift+Tab");
    p.Key("space");
    usleep(300 * 1000);
  }

  static std::unique_ptr<e2e::Desktop> s_desktop;
  static std::string s_desktopError;
  TempDir m_dir;
  test::Lighttpd m_server;
  std::string m_config, m_data, m_log, m_line, m_script;
};

std::unique_ptr<e2e::Desktop> HistoryEndToEnd::s_desktop;
std::string HistoryEndToEnd::s_desktopError;

// Rows of the picture whose middle third in a half holds many pixels of `rgb`, as bands of
// consecutive rows: [first, last] per band.
std::vector<std::pair<int, int>> Bands(const std::string& png, int half, unsigned rgb) {
  const std::string ppm = png + ".ppm";
  e2e::Run({"convert", png, "ppm:" + ppm});
  std::ifstream in(ppm, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, max = 0;
  in >> magic >> w >> h >> max;
  in.get();
  std::vector<unsigned char> px(static_cast<size_t>(w) * h * 3);
  in.read(reinterpret_cast<char*>(px.data()), static_cast<std::streamsize>(px.size()));
  std::vector<std::pair<int, int>> bands;
  const int from = half * w / 2 + w / 12, to = half * w / 2 + w / 2 - w / 12;
  for (int y = 0; y < h; ++y) {
    int hits = 0;
    for (int x = from; x < to; ++x) {
      const unsigned char* c = &px[(static_cast<size_t>(y) * w + x) * 3];
      hits += static_cast<unsigned>((c[0] << 16) | (c[1] << 8) | c[2]) == rgb;
    }
    if (hits < (to - from) / 2) continue;
    if (!bands.empty() && bands.back().second == y - 1)
      bands.back().second = y;
    else
      bands.push_back({y, y});
  }
  return bands;
}

TEST_F(HistoryEndToEnd, RunsAndRequestsAreKeptReplayedAndCopiedAsCommands) {
  auto p = Start();
  p->Key("F5");  // GET: the stream is the query
  ASSERT_TRUE(LogHas("M=GET Q=a=1&b=2 B= A=run")) << Read(m_log);
  p->Key("F6");
  ASSERT_TRUE(LogHas("M=GET Q= B= A=Http")) << Read(m_log);
  p->Key("F5");
  ASSERT_TRUE(LogHas("M=GET Q=a=1&b=2 B= A=run", 2)) << Read(m_log);
  // The method box (at its place in the first window): POST, for a run, then a request.
  p->Key("F8");
  usleep(300 * 1000);
  p->Click(373, 401);
  p->Key("Down");
  p->Key("Return");
  p->Key("F5");
  ASSERT_TRUE(LogHas("M=POST Q= B=a=1&b=2 A=run")) << Read(m_log);
  p->Key("F6");
  ASSERT_TRUE(LogHas("M=POST Q= B= A=Http")) << Read(m_log);
  ASSERT_TRUE(EntriesReach(5)) << Sql("SELECT id, kind, CAST(method AS TEXT), at_ms FROM entries")
                               << Read(m_log) << Read(m_server.AccessLog());
  EXPECT_EQ(Sql("SELECT kind, CAST(method AS TEXT), CAST(stream AS TEXT), end_kind, status, "
                "CAST(script AS TEXT) = '" +
                m_script + "' FROM entries ORDER BY id"),
            "0|GET|a=1&b=2|0|0|1\n"
            "2|GET|a=1&b=2|6|200|1\n"
            "0|GET|a=1&b=2|0|0|1\n"
            "0|POST|a=1&b=2|0|0|1\n"
            "2|POST|a=1&b=2|6|200|1");
  EXPECT_EQ(Sql("SELECT CAST(status_line AS TEXT) FROM entries WHERE kind = 2 LIMIT 1"),
            "HTTP/1.1 200 OK");
  EXPECT_EQ(Body("1").substr(0, 43), "Content-Type: text/plain\r\n\r\nanswer for GET\n");
  EXPECT_EQ(Body("5").substr(0, 16), "answer for POST\n");
  EXPECT_NE(Sql("SELECT instr(CAST(environment AS TEXT), 'REQUEST_METHOD=POST') > 0 FROM entries "
                "WHERE id = 4"),
            "0");

  // The panel: the newest first. The copied commands do the same outside the program.
  ASSERT_FALSE(OpenPanel(*p).empty());
  PressButton(*p, 2);  // the newest, the POST request: コマンドとしてコピー
  EXPECT_EQ(Clipboard().rfind("curl ", 0), 0u) << Clipboard();
  EXPECT_EQ(Bash(Clipboard()), Body("5"));
  p->Key("Tab");
  p->Key("Tab");
  p->Key("Down");  // the POST run
  PressButton(*p, 2);
  EXPECT_EQ(Clipboard().rfind("cd ", 0), 0u) << Clipboard();
  EXPECT_EQ(Bash(Clipboard()), Body("4"));

  // The first run again, with its GET stream, though the pane says POST now.
  p->Key("Tab");
  p->Key("Tab");
  p->Key("End");
  p->Key("Return");
  ASSERT_TRUE(LogHas("M=GET Q=a=1&b=2 B= A=run", 3)) << Read(m_log);
  ASSERT_TRUE(EntriesReach(6));
  EXPECT_EQ(Sql("SELECT kind, CAST(method AS TEXT) FROM entries WHERE id = 6"), "0|GET");

  p->Close();
  EXPECT_EQ(p->WaitExit(20000), 0) << p->Log();
}

TEST_F(HistoryEndToEnd, AComparisonOfTwoRunsMarksTheOneLineThatDiffers) {
  auto p = Start();
  std::ofstream(m_line) << "first answer\n";
  p->Key("F5");
  ASSERT_TRUE(EntriesReach(1));
  std::ofstream(m_line) << "second answer\n";
  p->Key("F5");
  ASSERT_TRUE(EntriesReach(2));
  ASSERT_FALSE(OpenPanel(*p).empty());
  p->Key("Home");
  p->Key("shift+Down");
  PressButton(*p, 2);  // 比較: with two rows the only other enabled button
  std::string cmp;
  ASSERT_TRUE(WaitFor([&] {
    const auto ids = p->Windows("^比較");
    if (!ids.empty()) cmp = ids.front();
    return !cmp.empty();
  }));
  usleep(500 * 1000);
  const std::string png = m_dir.File("compare.png");
  e2e::Run({"import", "-window", cmp, png});
  // The changed line's tint on light paper, once on each side, one line high, at one height.
  const auto left = Bands(png, 0, 0xFFF0B3);
  const auto right = Bands(png, 1, 0xFFF0B3);
  ASSERT_EQ(left.size(), 1u);
  ASSERT_EQ(right.size(), 1u);
  EXPECT_EQ(left[0], right[0]);
  EXPECT_LT(left[0].second - left[0].first, 30);
  p->Close();
  EXPECT_EQ(p->WaitExit(20000), 0) << p->Log();
}

TEST_F(HistoryEndToEnd, ShowAllOpensTheWholeOfATenMegabyteOutputToItsLastLine) {
  m_server.WriteFile("cgi-bin/log.cgi",
                     "#!/usr/bin/perl\nprint \"y\" x 99, \"\\n\" for 1 .. 100000; "
                     "print \"THE LAST LINE\\n\";\n");
  auto p = Start();
  p->Key("F5");
  ASSERT_TRUE(EntriesReach(1));
  EXPECT_EQ(Sql("SELECT length(body) FROM bodies"), "10000014");
  usleep(500 * 1000);
  p->Click(400, 300, 3);  // the Run pane's context menu: すべて表示
  usleep(500 * 1000);
  p->Key("a");
  std::string whole;
  ASSERT_TRUE(WaitFor([&] {
    const auto ids = p->Windows("^すべての出力");
    if (!ids.empty()) whole = ids.front();
    return !whole.empty();
  }));
  e2e::Run({"xdotool", "windowactivate", "--sync", whole});
  usleep(300 * 1000);
  p->Key("ctrl+End");
  p->Key("Up");
  p->Key("Home");
  p->Key("shift+End");
  p->Key("ctrl+c");
  EXPECT_TRUE(WaitFor([&] { return Clipboard() == "THE LAST LINE"; })) << Clipboard();
  p->Close();
  EXPECT_EQ(p->WaitExit(20000), 0) << p->Log();
}

}  // namespace
