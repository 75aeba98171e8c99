// Opening and saving a 50 MB EUC-JP script through the workspace window, against a raw read,
// iconv and QPlainTextEdit::setPlainText of the same content (open), and a raw write plus
// iconv (save).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "BenchIconv.h"
#include "ConfigHome.h"
#include "NoPrompts.h"
#include "shell/PaneFactory.h"
#include "workspace/WorkspaceWnd.h"

namespace {

// Stands in for the main frame: each callback returns a constant or does nothing, so the timings
// hold the workspace window's own work and no frame's.
class Frame : public workspace::IFrameWindow {
 public:
  intptr_t OnAddressRun() override { return 0; }
  intptr_t OnAddressFontSize(intptr_t) override { return 1; }
  intptr_t OnTabSelChange() override { return 1; }
  intptr_t OnPaneSelected() override { return 1; }
  void SetWindowText(const std::string&) override {}
  void OnCommand(int) override {}
};

// 50 MB of EUC-JP lines mixing ASCII code and Japanese text ("ン" makes the detection decide).
const std::string& EucScript() {
  // Built on the first call and then shared, so a benchmark that calls this before its loop keeps
  // the building out of its time.
  static const std::string text = [] {
    const std::string line =
        "print \"\xA5\xF3\xA4\xB3\xA4\xF3\xA4\xCB\xA4\xC1\xA4\xCF\";  # sample\n";
    std::string t;
    // A line is 32 bytes (7 + 12 of EUC-JP + 13), so 1,638,400 of them end at exactly 52,428,800
    // bytes and the string never outgrows this reserve.
    t.reserve(50u << 20);
    while (t.size() < (50u << 20)) t += line;
    return t;
  }();
  return text;
}

std::string Folder() {
  static const std::string dir = [] {
    // mkdtemp writes the real name over the X's in place, which is why the string is not const.
    std::string d = (std::filesystem::temp_directory_path() / "morvane-bench-XXXXXX").string();
    if (!mkdtemp(d.data())) std::abort();
    return d;
  }();
  return dir;
}

std::string ScriptPath() {
  static const std::string path = [] {
    std::string p = Folder() + "/big.cgi";
    // The temporary stream closes at the end of this statement, so the file is fully written
    // before its path is handed out.
    std::ofstream(p, std::ios::binary) << EucScript();
    return p;
  }();
  return path;
}

// A file that cannot be opened gives an empty string, not an error.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void BM_Open_Workspace(benchmark::State& state) {
  const std::string path = ScriptPath();
  // The window keeps to pointers to these two, so they are declared first and destroyed after it.
  Frame frame;
  shell::CPaneFactory panes;
  workspace::CWorkspaceWnd wnd(&frame, &panes);
  wnd.Create("");
  for (auto _ : state) {
    if (!wnd.OpenFile(codec::FsPath(path))) state.SkipWithError("open failed");
    benchmark::DoNotOptimize(wnd.EditPane().GetTextLength());
  }
  wnd.CanClose();
}
BENCHMARK(BM_Open_Workspace)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Open_Reference_ReadIconvSetPlainText(benchmark::State& state) {
  const std::string path = ScriptPath();
  QPlainTextEdit edit;
  for (auto _ : state) {
    const std::string bytes = ReadAll(path);
    const std::string utf16 = bench::Iconv("UTF-16LE", "EUC-JP", bytes, 2);
    // The bytes are taken as QChar units, two bytes each, which needs a little-endian host to
    // match UTF-16LE.
    edit.setPlainText(QString(reinterpret_cast<const QChar*>(utf16.data()),
                              static_cast<qsizetype>(utf16.size() / 2)));
    benchmark::DoNotOptimize(edit.document()->characterCount());
  }
}
BENCHMARK(BM_Open_Reference_ReadIconvSetPlainText)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Save_Workspace(benchmark::State& state) {
  Frame frame;
  shell::CPaneFactory panes;
  workspace::CWorkspaceWnd wnd(&frame, &panes);
  wnd.Create("");
  if (!wnd.OpenFile(codec::FsPath(ScriptPath()))) state.SkipWithError("open failed");
  for (auto _ : state) {
    // The text itself stays as loaded; marking it modified makes every pass save a document that
    // counts as changed.
    wnd.EditPane().SetModify(true);
    if (!wnd.SaveFile()) state.SkipWithError("save failed");
  }
  wnd.CanClose();
}
BENCHMARK(BM_Save_Workspace)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Save_Reference_IconvWrite(benchmark::State& state) {
  // Converted once outside the loop, so a pass times only the conversion back to EUC-JP, the write
  // and the fsync.
  const std::string sjis = bench::Iconv("SHIFT_JIS", "EUC-JP", EucScript());
  const std::string path = Folder() + "/raw.cgi";
  for (auto _ : state) {
    const std::string euc = bench::Iconv("EUC-JP", "SHIFT_JIS", sjis);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // A write that stores fewer bytes than asked counts as failed too.
    if (fd < 0 || ::write(fd, euc.data(), euc.size()) != static_cast<ssize_t>(euc.size()))
      state.SkipWithError("write failed");
    ::fsync(fd);
    ::close(fd);
  }
}
BENCHMARK(BM_Save_Reference_IconvWrite)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  bench::ConfigHome home;
  QApplication app(argc, argv);
  // Set before any window is made, so that no question waits for a user.
  platform::SetPrompts(std::make_shared<bench::NoPrompts>());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Comes after the last benchmark, since the cached script path points into this folder.
  std::filesystem::remove_all(Folder());
  return 0;
}
