// A run whose process writes 1 GB, through the real main frame and Run pane up to the painted
// result: with the output shown as it comes (the program's way), with it shown only at the
// end (the first build's way, the command thread's live output switched off), and a bare
// spawn that reads the same output to its end. Time and the program's peak memory over idle.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ConfigHome.h"
#include "NoPrompts.h"
#include "exec/ThreadCommand.h"
#include "platform/WebEngineSetup.h"
#include "res/Ids.h"
#include "shell/CgiApp.h"
#include "shell/MainFrame.h"

extern char** environ;

namespace {

// 1 GB in writes of 1 MiB, so that neither side of the pipe waits for the other needlessly.
constexpr const char* kFlood = "dd if=/dev/zero bs=1048576 count=1024 status=none";

long StatusKiB(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string key = std::string(field) + ":";
  while (std::getline(in, line))
    if (line.compare(0, key.size(), key) == 0) return std::stol(line.substr(key.size()));
  return -1;
}

std::string ScriptPath() {
  static const std::string path = [] {
    const std::string p = std::filesystem::temp_directory_path() / "morvane-live-bench.cgi";
    std::ofstream(p) << "print 1;\n";
    return p;
  }();
  return path;
}

// The program as the user has it: the main frame with its workspace, the script open.
struct Program {
  Program() {
    app = std::make_unique<shell::CCgiApp>();
    if (!app->InitInstance(ScriptPath())) std::abort();
    frame = app->MainFrame();
    frame->resize(1066, 733);
  }
  workspace::CWorkspaceWnd& Ws() { return frame->Workspace(); }

  // F5 on the flood, timed from the key's command to the Run pane painted with the output.
  double Run(bool live) {
    exec::CThreadCommand& thread = Ws().CommandThread();
    // The pause after the last run is over, so that the run begins at once.
    while (thread.GetState() != exec::CThreadCommand::State::Idle)
      QApplication::processEvents(QEventLoop::AllEvents, 5);
    thread.SetLiveOutput(live);
    Ws().Settings().WaitTime = -1;
    Ws().SetFieldText(ids::IDC_SET_RUNLINE, kFlood);
    const uint64_t before = thread.CompletedRuns();
    const auto t0 = std::chrono::steady_clock::now();
    Ws().SelectPane(Ws().Pane(workspace::PANE_COMMAND));
    while (thread.CompletedRuns() == before) QApplication::processEvents(QEventLoop::AllEvents, 1);
    QApplication::processEvents();  // the strip's report, posted after the text
    Ws().CommandPane().repaint();
    const auto t1 = std::chrono::steady_clock::now();
    if (Ws().CommandPane().GetTextLength() < 32000) std::abort();
    return std::chrono::duration<double>(t1 - t0).count();
  }

  std::unique_ptr<shell::CCgiApp> app;
  shell::CMainFrame* frame = nullptr;
};

// Made once; a first run of each way, untimed, makes what a first run makes only once.
Program& TheProgram() {
  static Program program;
  static const bool warm = [] {
    program.Run(true);
    program.Run(false);
    return true;
  }();
  (void)warm;
  return program;
}

void Flood(benchmark::State& state, bool live) {
  Program& p = TheProgram();
  double idle = 0, peak = 0;
  for (auto _ : state) {
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak counts from here
    idle = static_cast<double>(StatusKiB("VmRSS"));
    state.SetIterationTime(p.Run(live));
    peak = static_cast<double>(StatusKiB("VmHWM"));
  }
  state.counters["idle_rss_KiB"] = idle;
  state.counters["peak_rss_KiB"] = peak;
  state.counters["peak_over_idle_KiB"] = peak - idle;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (int64_t{1} << 30));
}

void BM_Flood_Live(benchmark::State& state) { Flood(state, true); }
void BM_Flood_FinalOnly(benchmark::State& state) { Flood(state, false); }

// Both ways back to back in each repetition, in turn first, so that a change of the shared
// machine's load between repetitions falls on both: the ratio of the two times.
void BM_Flood_LiveOverFinalOnly(benchmark::State& state) {
  Program& p = TheProgram();
  static bool liveFirst = true;
  for (auto _ : state) {
    double live = 0, final = 0;
    if (liveFirst) {
      live = p.Run(true);
      final = p.Run(false);
    } else {
      final = p.Run(false);
      live = p.Run(true);
    }
    liveFirst = !liveFirst;
    state.SetIterationTime(live);
    state.counters["live_over_final"] = live / final;
  }
}

// The same output read by a bare process start: spawn, read to the end, wait.
void BM_Flood_BareRead(benchmark::State& state) {
  char* argv[] = {const_cast<char*>("dd"),          const_cast<char*>("if=/dev/zero"),
                  const_cast<char*>("bs=1048576"),  const_cast<char*>("count=1024"),
                  const_cast<char*>("status=none"), nullptr};
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    int fds[2];
    if (pipe(fds) != 0) state.SkipWithError("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    pid_t pid;
    posix_spawnp(&pid, "dd", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    static char buffer[64 * 1024];
    size_t total = 0;
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) total += static_cast<size_t>(n);
    close(fds[0]);
    int status;
    waitpid(pid, &status, 0);
    if (total != (size_t{1} << 30)) state.SkipWithError("short read");
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
}

// Fifteen times each in one run, the repetitions of the three interleaved in random order (see
// main), so that a change of the machine's load falls on all of them alike.
BENCHMARK(BM_Flood_Live)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(15);
BENCHMARK(BM_Flood_FinalOnly)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(15);
BENCHMARK(BM_Flood_LiveOverFinalOnly)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(15);
BENCHMARK(BM_Flood_BareRead)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(15);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  bench::ConfigHome home;
  platform::PrepareWebEngine();
  QApplication app(argc, argv);
  platform::SetPrompts(std::make_shared<bench::NoPrompts>());
  std::vector<char*> args(argv, argv + argc);
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave.data());
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  TheProgram().app.reset();
  return 0;
}
