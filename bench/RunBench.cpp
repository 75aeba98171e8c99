// The command thread's cost. One run, from Start to its output in the pane, of `perl -wc` on a
// small script, next to a bare spawn-and-wait of the same command; and the program's memory
// while a process writes 1 GB.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>

#include "editor/IPaneText.h"
#include "exec/RunRequest.h"
#include "exec/ThreadCommand.h"
#include "platform/WindowGate.h"

extern char** environ;

namespace {

class CountingPane : public editor::IPaneText {
 public:
  int SetTextBytes(const char*, int length) override {
    bytes = 0;
    return length;
  }
  int AppendBytes(const char*, int length) override {
    bytes += static_cast<size_t>(length);
    ++appends;
    return length;
  }
  size_t bytes = 0;
  uint64_t appends = 0;
};

// The window thread's side: a gate pumped by the benchmark's thread.
struct Window {
  Window() {
    gate = std::make_shared<platform::CWindowGate>([this] {
      std::lock_guard<std::mutex> lock(mutex);
      woken = true;
      cv.notify_all();
    });
    thread.SetOutput(editor::CPaneWriter(gate, &pane));
    thread.CreateThread();
  }
  ~Window() {
    thread.Quit();
    gate->Close();
    thread.Join();
  }
  // Runs `request` and pumps until its output is in the pane (`whole`: until the run has
  // ended, for output that comes in many blocks).
  void Run(const exec::CommandRequest& request, bool whole = false) {
    const uint64_t before = thread.CompletedRuns();
    const uint64_t appends = pane.appends;
    thread.SetRequest(request);
    thread.Start();
    while (whole ? thread.CompletedRuns() == before : pane.appends == appends) {
      {
        std::unique_lock<std::mutex> lock(mutex);
        cv.wait_for(lock, std::chrono::milliseconds(1), [this] { return woken; });
        woken = false;
      }
      gate->RunPending();
    }
  }
  std::shared_ptr<platform::CWindowGate> gate;
  CountingPane pane;
  exec::CThreadCommand thread;
  std::mutex mutex;
  std::condition_variable cv;
  bool woken = false;
};

const std::string& ScriptPath() {
  static const std::string path = [] {
    std::string p = (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + std::string("/morvane-bench.pl");
    std::ofstream(p) << "#!/usr/bin/perl\nuse strict;\nuse warnings;\nmy $x = shift // 1;\n"
                        "print \"Content-Type: text/plain\\n\\n\", $x * 2, \"\\n\";\n";
    return p;
  }();
  return path;
}

exec::CommandRequest PerlRequest() {
  exec::CommandRequest r;
  r.strCommandLine = exec::ComposeCommandLine(ScriptPath(), "/usr/bin/perl -wc");
  r.strDirectory = exec::ScriptFolder(ScriptPath());
  r.environment = exec::BuildEnvironmentBlock("GET", "");
  r.dwWaitTime = 20000;
  r.dwPause = 0;  // the pause between runs is not part of a run
  return r;
}

void BM_RunThroughCommandThread(benchmark::State& state) {
  Window window;
  const exec::CommandRequest request = PerlRequest();
  for (auto _ : state) {
    window.Run(request);
    if (window.pane.bytes == 0) state.SkipWithError("no output");
  }
}

// The same command started and collected directly: spawn, read to the end, wait.
void BM_BareSpawnAndWait(benchmark::State& state) {
  const std::string path = ScriptPath();
  char* argv[] = {const_cast<char*>("/usr/bin/perl"), const_cast<char*>("-wc"),
                  const_cast<char*>(path.c_str()), nullptr};
  char* envp[] = {nullptr};
  for (auto _ : state) {
    int fds[2];
    if (pipe(fds) != 0) state.SkipWithError("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    pid_t pid;
    posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    char buffer[4096];
    size_t total = 0;
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) total += static_cast<size_t>(n);
    close(fds[0]);
    int status;
    waitpid(pid, &status, 0);
    if (total == 0) state.SkipWithError("no output");
  }
}

long StatusKiB(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string key = std::string(field) + ":";
  while (std::getline(in, line))
    if (line.compare(0, key.size(), key) == 0) return std::stol(line.substr(key.size()));
  return -1;
}

// A process that writes 1 GB: the program keeps only the head it can show.
void BM_GigabyteOutput(benchmark::State& state) {
  Window window;
  exec::CommandRequest request = PerlRequest();
  request.strCommandLine = "head -c 1073741824 /dev/zero";
  request.dwWaitTime = 0xFFFFFFFF;
  double idle = 0, peak = 0;
  for (auto _ : state) {
    std::ofstream("/proc/self/clear_refs") << "5";  // restart the peak from here
    idle = static_cast<double>(StatusKiB("VmRSS"));
    window.Run(request, true);
    peak = static_cast<double>(StatusKiB("VmHWM"));
  }
  state.counters["idle_rss_KiB"] = idle;
  state.counters["peak_rss_KiB"] = peak;
  state.counters["peak_over_idle_KiB"] = peak - idle;
  state.counters["shown_bytes"] = static_cast<double>(window.pane.bytes);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (int64_t{1} << 30));
}

BENCHMARK(BM_RunThroughCommandThread)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareSpawnAndWait)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GigabyteOutput)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
