// A run as the user waits for it: F5 on the real main frame (offscreen) with a small Perl CGI
// open and the run command `perl -wc`, until the Run pane has painted the run's output and its
// strip, under Qt's own event loop. Beside it, in each repetition and in turn first, a bare
// posix_spawn of the same command with the same environment that reads its output pipe to the
// end and waits for it.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "FrameBench.h"
#include "exec/RunRequest.h"
#include "exec/ThreadCommand.h"
#include "res/Ids.h"

namespace {

using bench::Clock;

std::string g_folder;

const std::string& ScriptPath() {
  static const std::string path = [] {
    const std::string p = g_folder + "/bench.cgi";
    std::ofstream(p) << "#!/usr/bin/perl\nuse strict;\nuse warnings;\n"
                        "my %in = map { split /=/, $_, 2 } split /&/, $ENV{QUERY_STRING} // '';\n"
                        "print \"Content-Type: text/plain\\n\\n\";\n"
                        "print \"$_=$in{$_}\\n\" for sort keys %in;\n";
    return p;
  }();
  return path;
}

struct Program {
  Program() : app(bench::StartProgram(ScriptPath())), frame(*app->MainFrame()) {
    Ws().SetFieldText(ids::IDC_SET_STREAM, "a=1\r\nb=2");
    watch = std::make_unique<bench::FinalPaint>(Ws().CommandPane(), "");
    // A first run, untimed, makes what a first run makes once, and gives the text to wait for.
    Idle();
    bench::PressKey(frame, Qt::Key_F5);
    const uint64_t before = 0;
    while (Ws().CommandThread().CompletedRuns() == before) bench::Settle(5);
    bench::Settle(100);
    final = Ws().CommandPane().GetWholeText();
    if (final.find("syntax OK") == std::string::npos) {
      std::fprintf(stderr, "unexpected run output: %s\n", final.c_str());
      std::abort();
    }
    watch->SetFinal(final);
  }
  workspace::CWorkspaceWnd& Ws() { return frame.Workspace(); }

  // The command thread back in its idle wait (the pause after a run is over), the window still.
  void Idle() {
    while (Ws().CommandThread().GetState() != exec::CThreadCommand::State::Idle) bench::Settle(5);
  }

  // F5 to the painted output; milliseconds.
  double Run() {
    Idle();
    watch->Blank();
    bench::Settle(50);
    watch->Arm();
    const auto t0 = Clock::now();
    bench::PressKey(frame, Qt::Key_F5);
    if (!watch->Wait(20000)) std::abort();
    return bench::Millis(Clock::now() - t0);
  }

  std::unique_ptr<shell::CCgiApp> app;
  shell::CMainFrame& frame;
  std::unique_ptr<bench::FinalPaint> watch;
  std::string final;
};

std::unique_ptr<Program> g_program;

Program& TheProgram() {
  if (!g_program) g_program = std::make_unique<Program>();
  return *g_program;
}

// The same command as the Run pane's, started and collected directly.
double BareSpawnAndWait() {
  const std::string path = ScriptPath();
  std::string envBlock = exec::BuildEnvironmentBlock("GET", "a=1&b=2");
  std::vector<char*> envp;
  for (size_t i = 0; i < envBlock.size() && envBlock[i]; i = envBlock.find('\0', i) + 1)
    envp.push_back(envBlock.data() + i);
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>("/usr/bin/perl"), const_cast<char*>("-wc"),
                  const_cast<char*>(path.c_str()), nullptr};
  const auto t0 = Clock::now();
  int fds[2];
  if (pipe(fds) != 0) std::abort();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data()) != 0) std::abort();
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  char buffer[4096];
  std::string out;
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
    out.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  const double ms = bench::Millis(Clock::now() - t0);
  if (out.find("syntax OK") == std::string::npos) std::abort();
  return ms;
}

void BM_Run_Frame(benchmark::State& state) {
  Program& p = TheProgram();
  bench::Paired paired(state);
  for (auto _ : state) paired.Repetition([&] { return p.Run(); }, BareSpawnAndWait);
}
BENCHMARK(BM_Run_Frame)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(15);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  bench::ConfigHome home;
  g_folder = home.Path();
  QApplication app(argc, argv);
  platform::SetPrompts(std::make_shared<bench::NoPrompts>());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_program) {
    g_program->watch.reset();
    g_program->app.reset();
  }
  return 0;
}
