// Start-up time to the first painted main window, and memory of all processes at idle
// (proportional set size), for the program and for a bare Qt window with a web view.
//
//   StartupBench <morvane binary> <BareWebWindow binary> [runs]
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
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Sample {
  double startMs = 0;
  double pssMb = 0;
};

// Children of `pid`, recursively, from /proc.
void Descendants(pid_t pid, std::vector<pid_t>& out) {
  DIR* d = opendir("/proc");
  if (!d) return;
  std::vector<std::pair<pid_t, pid_t>> all;
  while (dirent* e = readdir(d)) {
    pid_t p = static_cast<pid_t>(std::atoi(e->d_name));
    if (p <= 0) continue;
    std::ifstream stat("/proc/" + std::string(e->d_name) + "/stat");
    std::string s((std::istreambuf_iterator<char>(stat)), {});
    size_t close = s.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(s.substr(close + 2));
    char state;
    pid_t ppid;
    rest >> state >> ppid;
    all.emplace_back(p, ppid);
  }
  closedir(d);
  std::vector<pid_t> frontier{pid};
  while (!frontier.empty()) {
    pid_t parent = frontier.back();
    frontier.pop_back();
    for (auto [p, pp] : all)
      if (pp == parent) {
        out.push_back(p);
        frontier.push_back(p);
      }
  }
}

double PssMb(pid_t pid) {
  std::vector<pid_t> tree{pid};
  Descendants(pid, tree);
  double kb = 0;
  for (pid_t p : tree) {
    std::ifstream f("/proc/" + std::to_string(p) + "/smaps_rollup");
    std::string key;
    double value;
    std::string unit;
    while (f >> key) {
      if (key == "Pss:") {
        f >> value >> unit;
        kb += value;
        break;
      }
      std::getline(f, unit);
    }
  }
  return kb / 1024.0;
}

Sample RunOnce(const std::string& binary, const std::string& config) {
  int fds[2];
  if (pipe(fds) != 0) std::exit(2);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
  posix_spawn_file_actions_addclose(&fa, fds[0]);
  setenv("MORVANE_REPORT_PAINT", "1", 1);
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  if (!getenv("QT_QPA_PLATFORM") && !getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const char* argv[] = {binary.c_str(), nullptr};
  pid_t pid;
  const auto start = std::chrono::steady_clock::now();
  if (posix_spawn(&pid, binary.c_str(), &fa, nullptr, const_cast<char**>(argv), environ) != 0) {
    std::fprintf(stderr, "cannot start %s\n", binary.c_str());
    std::exit(2);
  }
  posix_spawn_file_actions_destroy(&fa);
  close(fds[1]);
  Sample s;
  std::string line;
  char c;
  pollfd p{fds[0], POLLIN, 0};
  while (line != "painted" && poll(&p, 1, 30000) > 0 && read(fds[0], &c, 1) == 1) {
    if (c == '\n') {
      if (line == "painted") break;
      line.clear();
    } else {
      line += c;
    }
  }
  s.startMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                  .count();
  // Idle: give the event loop a moment to settle before measuring memory.
  usleep(1500 * 1000);
  s.pssMb = PssMb(pid);
  kill(pid, SIGKILL);
  int status;
  waitpid(pid, &status, 0);
  close(fds[0]);
  return s;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <morvane> <BareWebWindow> [runs]\n", argv[0]);
    return 2;
  }
  const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
  char tmpl[] = "/tmp/morvane-startup-XXXXXX";
  const std::string config = mkdtemp(tmpl);
  std::vector<double> oursT, oursM, bareT, bareM;
  for (int i = 0; i < runs; ++i) {
    Sample a = RunOnce(argv[1], config);
    Sample b = RunOnce(argv[2], config);
    oursT.push_back(a.startMs);
    oursM.push_back(a.pssMb);
    bareT.push_back(b.startMs);
    bareM.push_back(b.pssMb);
  }
  std::printf("startup_ms morvane=%.1f bare=%.1f ratio=%.3f\n", Median(oursT), Median(bareT),
              Median(oursT) / Median(bareT));
  std::printf("idle_pss_mb morvane=%.1f bare=%.1f ratio=%.3f\n", Median(oursM), Median(bareM),
              Median(oursM) / Median(bareM));
  return 0;
}
