// Start-up of the real program to its main window's first complete painted frame, beside two
// bare Qt main windows: one holding a QsciScintilla (no web view), one holding a web view. The
// programs take turns, in a different order each round. Each run is a fresh process started
// from here with MORVANE_REPORT_PAINT set: it writes "phase NAME MS" lines (monotonic clock),
// the last one "phase painted MS" when every widget of its window that can be seen has been
// painted. After that the process idles for a moment and its memory is taken over it and all
// its children (the web engine's helpers): resident (RSS) and proportional (PSS) set size, and
// the shared libraries the program has mapped.
//
//   StartupBench <morvane> <BareEditWindow> <BareWebWindow> [runs]
//
// Output, one line each, times in ms from the start of the process, memory in MB:
//   time NAME median=.. min=.. max=.. n=..        to the complete frame
//   phase NAME main=.. app=.. frame=.. painted=..  medians of each stage
//   rss NAME median=.. min=.. max=.. n=..
//   pss NAME median=.. min=.. max=.. n=..
//   libs NAME median=.. min=.. max=.. n=..
//   processes NAME median=.. min=.. max=.. n=..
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

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void PrintStat(const char* what, const std::string& name, const std::vector<double>& v) {
  if (v.empty()) return;
  std::printf("%s %s median=%.1f min=%.1f max=%.1f n=%zu\n", what, name.c_str(), Median(v),
              *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()),
              v.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s <morvane> <BareEditWindow> <BareWebWindow> [runs]\n", argv[0]);
    return 2;
  }
  const int runs = std::max(5, argc > 4 ? std::atoi(argv[4]) : 7);
  const std::vector<std::pair<std::string, std::string>> programs = {
      {"morvane", argv[1]}, {"bare_edit", argv[2]}, {"bare_web", argv[3]}};
  char tmpl[] = "/tmp/morvane-startup-XXXXXX";
  if (!mkdtemp(tmpl)) return 2;
  const std::string config = tmpl;
  setenv("MORVANE_REPORT_PAINT", "1", 1);
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  if (!getenv("QT_QPA_PLATFORM") && !getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 1);

  std::map<std::string, std::vector<Sample>> samples;
  for (int round = 0; round < runs; ++round) {
    for (size_t k = 0; k < programs.size(); ++k) {
      const auto& [name, binary] = programs[(round + k) % programs.size()];
      const Sample s = RunOnce(binary);
      if (!s.bComplete) std::fprintf(stderr, "%s: no complete frame reported\n", name.c_str());
      samples[name].push_back(s);
    }
  }
  std::filesystem::remove_all(config);

  for (const auto& [name, binary] : programs) {
    const std::vector<Sample>& list = samples[name];
    std::vector<double> painted, rss, pss, libs, processes;
    std::map<std::string, std::vector<double>> phases;
    for (const Sample& s : list) {
      if (s.bComplete) painted.push_back(s.phases.at("painted"));
      for (const auto& [phase, ms] : s.phases) phases[phase].push_back(ms);
      rss.push_back(s.rssMb);
      pss.push_back(s.pssMb);
      libs.push_back(s.libs);
      processes.push_back(s.processes);
    }
    PrintStat("time", name, painted);
    std::printf("phase %s", name.c_str());
    for (const char* phase : {"main", "app", "frame", "painted"})
      if (phases.count(phase)) std::printf(" %s=%.1f", phase, Median(phases[phase]));
    std::printf("\n");
    PrintStat("rss", name, rss);
    PrintStat("pss", name, pss);
    PrintStat("libs", name, libs);
    PrintStat("processes", name, processes);
  }
  return 0;
}
