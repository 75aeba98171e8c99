// Start-up of the real program to its main window's first complete painted frame, beside two
// bare Qt main windows: one holding a QsciScintilla (no web view), one holding a web view. Each
// repetition is a fresh process started from here with MORVANE_REPORT_PAINT set: it writes
// "phase NAME MS" lines (monotonic clock), the last one "phase painted MS" when every widget of
// its window that can be seen has been painted. The process then idles for a moment and its
// memory is taken over it and all its children (the web engine's helpers): resident (RSS) and
// proportional (PSS) set size; and the shared libraries it has mapped are counted.
//
//   StartupBench [benchmark flags] [<morvane> <BareEditWindow> <BareWebWindow>]
//
// Without the three paths it starts the programs of its own build. The repetitions of the
// three take turns in a random order (random interleaving, on unless the flag says otherwise),
// so that a machine busy at one moment weighs on all alike. Times are ms from the spawn to the
// complete frame; counters give the stages (main_ms: the program's libraries are loaded and
// main() runs; app_ms: the QApplication exists; frame_ms: the main frame is made, the
// program only), rss_idle_MiB and pss_idle_MiB, libraries and processes.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int kReportWaitMs = 60000;
constexpr int kIdleMs = 2000;

struct Sample {
  bool bComplete = false;
  std::map<std::string, double> phases;  // ms from the spawn
  double rssMb = 0;
  double pssMb = 0;
  double libs = 0;
  double processes = 0;
};

double NowMs() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Children of `pid`, recursively, from /proc.
std::vector<pid_t> Tree(pid_t pid) {
  std::vector<std::pair<pid_t, pid_t>> all;
  if (DIR* d = opendir("/proc")) {
    while (dirent* e = readdir(d)) {
      const pid_t p = static_cast<pid_t>(std::atoi(e->d_name));
      if (p <= 0) continue;
      std::ifstream stat("/proc/" + std::string(e->d_name) + "/stat");
      const std::string s((std::istreambuf_iterator<char>(stat)), {});
      const size_t close = s.rfind(')');
      if (close == std::string::npos) continue;
      std::istringstream rest(s.substr(close + 2));
      char state;
      pid_t ppid;
      rest >> state >> ppid;
      all.emplace_back(p, ppid);
    }
    closedir(d);
  }
  std::vector<pid_t> tree{pid};
  for (size_t i = 0; i < tree.size(); ++i)
    for (auto [p, pp] : all)
      if (pp == tree[i]) tree.push_back(p);
  return tree;
}

// The value of `key` ("Rss:", "Pss:") in kB from a process's smaps_rollup.
double RollupKb(pid_t pid, const std::string& key) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string word;
  while (f >> word) {
    if (word == key) {
      double kb = 0;
      f >> kb;
      return kb;
    }
  }
  return 0;
}

// Distinct shared objects mapped by the process.
int Libraries(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::set<std::string> libs;
  std::string line;
  while (std::getline(maps, line)) {
    const size_t slash = line.find('/');
    if (slash == std::string::npos) continue;
    const std::string path = line.substr(slash);
    const std::string name = std::filesystem::path(path).filename().string();
    if (name.find(".so") != std::string::npos) libs.insert(path);
  }
  return static_cast<int>(libs.size());
}

Sample RunOnce(const std::string& binary) {
  Sample s;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) std::exit(2);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
  const char* argv[] = {binary.c_str(), nullptr};
  pid_t pid;
  const double start = NowMs();
  if (posix_spawn(&pid, binary.c_str(), &fa, nullptr, const_cast<char**>(argv), environ) != 0) {
    std::fprintf(stderr, "cannot start %s\n", binary.c_str());
    std::exit(2);
  }
  posix_spawn_file_actions_destroy(&fa);
  close(fds[1]);
  std::string line;
  char c;
  pollfd p{fds[0], POLLIN, 0};
  bool done = false;
  while (!done && poll(&p, 1, kReportWaitMs) > 0 && read(fds[0], &c, 1) == 1) {
    if (c != '\n') {
      line += c;
      continue;
    }
    std::istringstream words(line);
    std::string kind, name;
    double ms = 0;
    if (words >> kind >> name >> ms && kind == "phase") {
      s.phases[name] = ms - start;
      if (name == "painted") s.bComplete = done = true;
      if (name == "incomplete") done = true;
    }
    line.clear();
  }
  usleep(kIdleMs * 1000);  // idle: the event loop settles, the web engine's helpers start
  const std::vector<pid_t> tree = Tree(pid);
  for (pid_t member : tree) {
    s.rssMb += RollupKb(member, "Rss:") / 1024.0;
    s.pssMb += RollupKb(member, "Pss:") / 1024.0;
  }
  s.libs = Libraries(pid);
  s.processes = static_cast<double>(tree.size());
  // The whole tree goes, helpers first.
  for (auto it = tree.rbegin(); it != tree.rend(); ++it) kill(*it, SIGKILL);
  int status;
  waitpid(pid, &status, 0);
  close(fds[0]);
  return s;
}

void BM_Startup(benchmark::State& state, const std::string& binary) {
  Sample last;
  for (auto _ : state) {
    last = RunOnce(binary);
    if (!last.bComplete) {
      state.SkipWithError("no complete frame reported");
      return;
    }
    state.SetIterationTime(last.phases.at("painted") / 1e3);
  }
  for (const char* phase : {"main", "app", "frame"})
    if (last.phases.count(phase)) state.counters[std::string(phase) + "_ms"] = last.phases[phase];
  state.counters["rss_idle_MiB"] = last.rssMb;
  state.counters["pss_idle_MiB"] = last.pssMb;
  state.counters["libraries"] = last.libs;
  state.counters["processes"] = last.processes;
}

constexpr int kReps = 7;

}  // namespace

int main(int argc, char** argv) {
  // Turns by default; a flag given on the command line comes later and wins.
  std::vector<char*> args(argv, argv + argc);
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave.data());
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  std::vector<std::string> paths = {MORVANE_PROGRAM, MORVANE_BARE_EDIT, MORVANE_BARE_WEB};
  if (count == 4) {
    for (int i = 0; i < 3; ++i) paths[i] = args[i + 1];
  } else if (count != 1) {
    std::fprintf(stderr,
                 "usage: %s [benchmark flags] [<morvane> <BareEditWindow> <BareWebWindow>]\n",
                 argv[0]);
    return 2;
  }

  char tmpl[] = "/tmp/morvane-startup-XXXXXX";
  if (!mkdtemp(tmpl)) return 2;
  const std::string config = tmpl;
  setenv("MORVANE_REPORT_PAINT", "1", 1);
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  setenv("XDG_DATA_HOME", config.c_str(), 1);
  if (!getenv("QT_QPA_PLATFORM") && !getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 1);

  const char* names[] = {"BM_Startup_Program", "BM_Startup_Reference_BareScintilla",
                         "BM_Startup_Reference_BareWebView"};
  for (int i = 0; i < 3; ++i)
    benchmark::RegisterBenchmark(names[i], BM_Startup, paths[i])
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(kReps);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(config);
  return 0;
}
