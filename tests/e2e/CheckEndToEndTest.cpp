// The syntax check while typing on the real program with the real perl, under Xvfb, driven
// with X keys and judged by what shows on the screen (the marks' colours in the margin, the
// status bar), the processes the program starts and the files a check's script writes.
#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdint>
#include <cstdio>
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

// The marks' fill on light paper (editor/CheckMarks.cpp), exactly as the screen shows it.
constexpr uint32_t kErrorFill = 0xD02B20;
constexpr uint32_t kWarningFill = 0xE07A00;
constexpr int kMarginRight = 60;  // the line numbers and the marks lie left of this

struct Picture {
  int width = 0, height = 0;
  std::string rgb;  // three bytes a pixel, row by row
  uint32_t At(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * width + x) * 3;
    return static_cast<uint32_t>(static_cast<unsigned char>(rgb[i])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(rgb[i + 1])) << 8 |
           static_cast<unsigned char>(rgb[i + 2]);
  }
};

Picture Capture(Program& p, const std::string& path) {
  e2e::Run({"import", "-window", p.Current(), "-depth", "8", "ppm:" + path});
  Picture pic;
  std::istringstream in(TempDir::Read(path));
  std::string magic;
  int maxValue = 0;
  in >> magic >> pic.width >> pic.height >> maxValue;
  in.get();
  if (magic != "P6" || maxValue != 255 || pic.width <= 0 || pic.height <= 0) return {};
  pic.rgb.assign(std::istreambuf_iterator<char>(in), {});
  if (pic.rgb.size() < static_cast<size_t>(pic.width) * pic.height * 3) return {};
  return pic;
}

// How many marks of `colour` the margin shows: runs of rows holding the colour.
int MarginMarks(const Picture& pic, uint32_t colour) {
  int marks = 0;
  bool inMark = false;
  for (int y = 0; y < pic.height; ++y) {
    bool row = false;
    for (int x = 0; x < kMarginRight && x < pic.width && !row; ++x) row = pic.At(x, y) == colour;
    if (row && !inMark) ++marks;
    inMark = row;
  }
  return marks;
}

// Pixels of the status bar's free space (its left half, the bottom rows) in the text colour.
int StatusTextPixels(const Picture& pic) {
  int n = 0;
  for (int y = std::max(0, pic.height - 22); y < pic.height; ++y)
    for (int x = 0; x < pic.width / 2; ++x) n += pic.At(x, y) == 0x000000;
  return n;
}

// The perl processes the program has started and not yet collected.
std::vector<pid_t> PerlChildren(pid_t parent) {
  std::vector<pid_t> out;
  DIR* proc = opendir("/proc");
  if (!proc) return out;
  while (const dirent* e = readdir(proc)) {
    const pid_t pid = std::atoi(e->d_name);
    if (pid <= 0) continue;
    // A process may end while it is read: its file then reads as nothing.
    std::string text;
    if (FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r")) {
      char buf[512];
      text.assign(buf, std::fread(buf, 1, sizeof buf, f));
      std::fclose(f);
    }
    const size_t close = text.rfind(')');
    if (close == std::string::npos || text.find("(perl)") == std::string::npos) continue;
    std::istringstream rest(text.substr(close + 2));
    char state = 0;
    pid_t ppid = 0;
    rest >> state >> ppid;
    if (ppid == parent && state != 'Z') out.push_back(pid);
  }
  closedir(proc);
  return out;
}

class CheckEndToEnd : public ::testing::Test {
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
    std::filesystem::create_directories(m_dir.Path() / "elsewhere");
  }

  // perl with -wc as the run command; the check on or left at its default.
  void SeedStore(bool checkOn) {
    std::ofstream f(m_config + "/morvane/registry.reg");
    f << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quelbrix\\Morvane]\n"
      << "\"Command\"=\"/usr/bin/perl -wc\"\n"
      << (checkOn ? "\"CheckWhileTyping\"=dword:00000001\n" : "");
  }

  // Started in a folder that is not the script's, so that a check finds its modules only in
  // the script's own.
  std::unique_ptr<Program> Start(const std::string& script) {
    const std::vector<std::string> env =
        e2e::ProgramEnvironment(s_desktop->Display(), m_config, m_dir.Path().string());
    auto p = std::make_unique<Program>(MORVANE_BINARY, std::vector<std::string>{script}, env, -1,
                                       m_dir.File("elsewhere"));
    p->WaitWindow();
    p->Activate();
    return p;
  }

  // How many marks of `colour` the window shows once it shows `count` of them.
  bool WaitMarks(Program& p, uint32_t colour, int count, int* seen = nullptr) {
    int n = -1;
    const bool ok = WaitFor(
        [&] { return (n = MarginMarks(Capture(p, m_dir.File("shot.ppm")), colour)) == count; },
        30000);
    if (seen) *seen = n;
    return ok;
  }

  // Saved first, so that closing asks nothing.
  void SaveAndClose(Program& p) {
    p.Key("ctrl+s");
    p.Close();
    EXPECT_EQ(p.WaitExit(20000), 0) << p.Log();
  }

  static std::unique_ptr<e2e::Desktop> s_desktop;
  static std::string s_desktopError;
  TempDir m_dir;
  std::string m_config;
};

std::unique_ptr<e2e::Desktop> CheckEndToEnd::s_desktop;
std::string CheckEndToEnd::s_desktopError;

TEST_F(CheckEndToEnd, AMissingSemicolonMarksItsLineAndPuttingItBackClearsTheMark) {
  SeedStore(true);
  const std::string script =
      m_dir.Write("semi.cgi", "#!/usr/bin/perl\nuse strict;\nmy $x = 1;\nprint $x;\n");
  auto p = Start(script);
  int seen = 0;
  // The check after opening finds nothing.
  ASSERT_TRUE(WaitMarks(*p, kErrorFill, 0, &seen)) << seen;
  p->Click(400, 200);  // XTEST keys reach the Edit pane once it has the focus
  for (const char* key : {"ctrl+Home", "Down", "Down", "End", "BackSpace"}) p->Key(key);
  EXPECT_TRUE(WaitMarks(*p, kErrorFill, 1, &seen)) << seen << p->Log();
  p->Type(";");
  EXPECT_TRUE(WaitMarks(*p, kErrorFill, 0, &seen)) << seen;
  SaveAndClose(*p);
}

TEST_F(CheckEndToEnd, ATaintScriptIsCheckedWithTaintAndUseLibFindsTheScriptsFolder) {
  SeedStore(true);
  // Without -T on its command line perl stops at line 1 with one error; with it, strict
  // names both undeclared variables.
  const std::string tainted =
      m_dir.Write("taint.cgi", "#!/usr/bin/perl -T\nuse strict;\n\n$p = 1;\n\n\n$q = 2;\n");
  auto p = Start(tainted);
  int seen = 0;
  EXPECT_TRUE(WaitMarks(*p, kErrorFill, 2, &seen)) << seen << p->Log();
  p->Close();
  EXPECT_EQ(p->WaitExit(20000), 0) << p->Log();

  // The module is found in the script's folder although the program runs elsewhere; the
  // warning after it shows the check went on past the use.
  std::filesystem::create_directories(m_dir.Path() / "lib");
  m_dir.Write("lib/Here.pm", "package Here;\nsub f { 1 }\n1;\n");
  const std::string lib = m_dir.Write(
      "lib.cgi", "#!/usr/bin/perl -w\nuse lib 'lib';\nuse Here;\nmy $u = Here::f();\n$u == 2;\n");
  p = Start(lib);
  EXPECT_TRUE(WaitMarks(*p, kWarningFill, 1, &seen)) << seen << p->Log();
  EXPECT_EQ(MarginMarks(Capture(*p, m_dir.File("lib.ppm")), kErrorFill), 0);
  p->Close();
  EXPECT_EQ(p->WaitExit(20000), 0) << p->Log();
}

TEST_F(CheckEndToEnd, ABeginBlockRunsNotWhileTheSettingIsOffItsDefault) {
  SeedStore(false);
  const std::string written = m_dir.File("written");
  const std::string script = m_dir.Write(
      "begin.cgi", "BEGIN { open my $f, '>', '" + written + "'; close $f }\nprint 1;\n");
  auto p = Start(script);
  p->Click(400, 200);
  p->Key("ctrl+End");
  p->Type("# typed\n");
  // Nothing to wait for but time: more than the quiet time after the last key, twice over.
  EXPECT_FALSE(WaitFor([&] { return std::filesystem::exists(written); }, 2000));
  EXPECT_TRUE(PerlChildren(p->Pid()).empty());

  // The View menu's item turns it on, and the check runs the block: the test above could
  // have seen it.
  p->Key("alt+v");
  p->Key("y");
  EXPECT_TRUE(WaitFor([&] { return std::filesystem::exists(written); }, 15000));
  SaveAndClose(*p);
  EXPECT_NE(
      TempDir::Read(m_config + "/morvane/registry.reg").find("\"CheckWhileTyping\"=dword:00000001"),
      std::string::npos);
}

TEST_F(CheckEndToEnd, AnEndlessBeginBlockIsEndedAndTheStatusBarSaysSo) {
  SeedStore(true);
  const std::string script = m_dir.Write("endless.cgi", "BEGIN { 1 while 1 }\nprint 1;\n");
  auto p = Start(script);
  std::vector<pid_t> running;
  ASSERT_TRUE(WaitFor([&] { return !(running = PerlChildren(p->Pid())).empty(); }, 15000));
  EXPECT_EQ(StatusTextPixels(Capture(*p, m_dir.File("running.ppm"))), 0);
  EXPECT_TRUE(WaitFor([&] { return PerlChildren(p->Pid()).empty(); }, 30000));
  EXPECT_TRUE(
      WaitFor([&] { return StatusTextPixels(Capture(*p, m_dir.File("ended.ppm"))) > 20; }, 15000));
  p->Close();
  EXPECT_EQ(p->WaitExit(20000), 0) << p->Log();
}

}  // namespace
