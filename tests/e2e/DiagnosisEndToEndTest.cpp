// The real program under Xvfb, with real perl and lighttpd: when a run's output or the
// server's answer is no valid CGI response, the strip's second line says why. Read from the
// screen (the line's badge) and through the clipboard (Copy while the strip has the focus).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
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
#include "e2e/PrivateNamespaces.h"
#include "res/Texts.h"
#include "support/Lighttpd.h"
#include "support/TempDir.h"

namespace {

using e2e::Program;
using e2e::WaitFor;
using res::TextId;
using test::TempDir;

constexpr uint32_t kDiagnosisBadge = 0x735A00;  // light paper
constexpr uint32_t kSuccessBadge = 0x1B7A35;

std::string Utf8(TextId id) { return res::TextUtf8(id); }
std::string Utf8(TextId id, const std::string& a, const std::string& b = "") {
  return res::Format(res::TextUtf8(id), a, b, "", "");
}

std::string Clipboard() { return e2e::Run({"xclip", "-o", "-selection", "clipboard"}); }

// Where the window shows exactly the colour `rgb`: how many pixels, and their middle.
struct Patch {
  int count = 0, x = 0, y = 0;
};

Patch Find(Program& p, const std::string& ppm, uint32_t rgb) {
  e2e::Run({"import", "-window", p.Current(), "-depth", "8", "ppm:" + ppm});
  std::istringstream in(TempDir::Read(ppm));
  std::string magic;
  int width = 0, height = 0, maxValue = 0;
  in >> magic >> width >> height >> maxValue;
  in.get();
  const std::string rgbBytes{std::istreambuf_iterator<char>(in), {}};
  Patch patch;
  if (magic != "P6" || rgbBytes.size() < static_cast<size_t>(width) * height * 3) return patch;
  long sx = 0, sy = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const size_t at = (static_cast<size_t>(y) * width + x) * 3;
      const uint32_t c = static_cast<uint32_t>(static_cast<unsigned char>(rgbBytes[at])) << 16 |
                         static_cast<uint32_t>(static_cast<unsigned char>(rgbBytes[at + 1])) << 8 |
                         static_cast<unsigned char>(rgbBytes[at + 2]);
      if (c != rgb) continue;
      ++patch.count;
      sx += x;
      sy += y;
    }
  }
  if (patch.count > 0) {
    patch.x = static_cast<int>(sx / patch.count);
    patch.y = static_cast<int>(sy / patch.count);
  }
  return patch;
}

class Diagnosis : public ::testing::Test {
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

  // A run with perl itself, the test server; `extra` adds store lines.
  void SeedStore(const std::string& extra = "") {
    std::ofstream f(m_config + "/morvane/registry.reg");
    f << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quelbrix\\Morvane]\n"
      << "\"Command\"=\"/usr/bin/perl\"\n"
      << "\"RootDir\"=\"" << m_server.DocRoot() << "\"\n"
      << "\"Server\"=\"" << m_server.Address() << "\"\n"
      << "\"WaitTime\"=dword:00002710\n"
      << extra;
  }

  std::unique_ptr<Program> Start(const std::string& script) {
    const std::vector<std::string> env =
        e2e::ProgramEnvironment(s_desktop->Display(), m_config, m_dir.Path().string());
    auto p = std::make_unique<Program>(MORVANE_BINARY, std::vector<std::string>{script}, env);
    p->WaitWindow();
    p->Activate();
    return p;
  }

  // Presses `key` (F5 or F6) and returns what the strip says, both its lines, once its
  // diagnosis badge shows; empty when it never does.
  std::string StripAfter(Program& p, const std::string& key) {
    p.Key(key);
    Patch badge;
    if (!WaitFor([&] {
          badge = Find(p, m_dir.File("shot.ppm"), kDiagnosisBadge);
          return badge.count > 50;
        }))
      return {};
    p.Click(badge.x, badge.y);  // the strip takes the focus; Copy takes its lines
    std::string text;
    WaitFor([&] {
      p.Key("ctrl+c");
      text = Clipboard();
      return text.find('\n') != std::string::npos;
    });
    return text;
  }

  void Close(Program& p) {
    p.Close();
    EXPECT_EQ(p.WaitExit(20000), 0) << p.Log();
  }

  bool HavePort80() const { return m_server.Port() == 80; }

  static std::unique_ptr<e2e::Desktop> s_desktop;
  static std::string s_desktopError;
  TempDir m_dir;
  // The server starts a .cgi itself, as its file's mode and "#!" line allow.
  test::Lighttpd m_server{test::Lighttpd::Cgi::Direct};
  std::string m_config;
};

std::unique_ptr<e2e::Desktop> Diagnosis::s_desktop;
std::string Diagnosis::s_desktopError;

#define SKIP_WITHOUT_PORT_80()                                                               \
  if (!HavePort80())                                                                         \
  GTEST_SKIP() << "the Server pane connects to port 80 only, and the test server could not " \
                  "have it (no network of the suite's own: "                                 \
               << e2e::PrivateNamespacesFailure() << ")"

// F5: a warning sent to standard output before the headers, a script that leaves out the
// blank line after them, and a valid answer, which shows only the exit badge as before.
TEST_F(Diagnosis, F5SaysWhyTheRunsOutputIsNoCgiResponse) {
  SeedStore();
  struct Case {
    const char* name;
    std::string script;
    std::string diagnosis;  // empty: none
  } cases[] = {
      {"a warning first",
       "#!/usr/bin/perl -w\nopen STDERR, '>&', \\*STDOUT;\nwarn \"no config here\\n\";\n"
       "print \"Content-Type: text/plain\\n\\nok\\n\";\n",
       Utf8(TextId::DiagTextBefore, "1", "no config here")},
      {"no blank line", "#!/usr/bin/perl\nprint \"Content-Type: text/plain\\nok\\n\";\n",
       Utf8(TextId::DiagNoBlankLine, "2", "ok")},
      {"valid", "#!/usr/bin/perl\nprint \"Content-Type: text/plain\\n\\nok\\n\";\n", ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Start(m_dir.Write("run" + std::to_string(n++) + ".cgi", c.script));
    if (c.diagnosis.empty()) {
      p->Key("F5");
      // The exit badge in full colour (a run under way fades it), and no diagnosis beside it.
      EXPECT_TRUE(WaitFor([&] {
        const std::string shot = m_dir.File("ok.ppm");
        return Find(*p, shot, kSuccessBadge).count > 50 &&
               Find(*p, shot, kDiagnosisBadge).count == 0;
      }));
    } else {
      const std::string strip = StripAfter(*p, "F5");
      EXPECT_NE(strip.find("\n" + Utf8(TextId::StripDiagBadge) + "  " + c.diagnosis),
                std::string::npos)
          << strip;
    }
    Close(*p);
  }
}

// F6 behind a server that starts the script itself: a script without its execute bit, then
// one whose "#!" line ends in CR.
TEST_F(Diagnosis, F6SaysWhatKeepsTheServerFromStartingTheScript) {
  SKIP_WITHOUT_PORT_80();
  SeedStore();
  const std::string script = m_server.WriteFile(
      "cgi-bin/plain.cgi", "#!/usr/bin/perl\nprint \"Content-Type: text/plain\\n\\nok\\n\";\n");
  ASSERT_EQ(chmod(script.c_str(), 0644), 0);
  const std::string cr = m_server.WriteFile(
      "cgi-bin/cr.cgi", "#!/usr/bin/perl\r\nprint \"Content-Type: text/plain\\r\\n\\r\\nok\";\r\n");
  {
    auto p = Start(script);
    const std::string strip = StripAfter(*p, "F6");
    EXPECT_NE(strip.find("500"), std::string::npos) << strip;
    EXPECT_NE(strip.find(Utf8(TextId::DiagNotExecutable)), std::string::npos) << strip;
    Close(*p);
  }
  auto p = Start(cr);
  const std::string strip = StripAfter(*p, "F6");
  EXPECT_NE(strip.find(Utf8(TextId::DiagShebangCr)), std::string::npos) << strip;
  Close(*p);
}

// F6 on a script that dies, with the Settings pane naming the server's error log: the strip
// shows the die message the server wrote there during that request, not an older line.
TEST_F(Diagnosis, F6OnADyingScriptShowsItsDieMessageFromTheServersLog) {
  SKIP_WITHOUT_PORT_80();
  SeedStore("\"ServerErrorLog\"=\"" + m_server.ErrorLog() + "\"\n");
  { std::ofstream(m_server.ErrorLog(), std::ios::app) << "an older line\n"; }
  const std::string script = m_server.WriteFile(
      "cgi-bin/dies.cgi", "#!/usr/bin/perl\ndie \"no database connection\\n\";\n");
  auto p = Start(script);
  const std::string strip = StripAfter(*p, "F6");
  EXPECT_NE(strip.find(Utf8(TextId::DiagErrorLog, "no database connection")), std::string::npos)
      << strip;
  EXPECT_EQ(strip.find("an older line"), std::string::npos) << strip;
  Close(*p);
}

}  // namespace
