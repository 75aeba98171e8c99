#include "e2e/Desktop.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

// Last: its macros (None, Status, Bool) would clash with the names above.
#include <X11/Xlib.h>

extern char** environ;

namespace e2e {
namespace {

constexpr int kStartAttempts = 2;  // a failed start is tried once more
// For the display number, a client's connection and the window manager, each.
constexpr int kReadyMs = 20000;
constexpr int kStopMs = 5000;  // a process asked to end gets this long before it is killed

std::vector<std::string> OurEnvironment() {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  return env;
}

// A program name without '/' as the shell finds it on our PATH.
std::string Resolve(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  throw std::runtime_error("cannot find " + name + " on PATH");
}

// A new log file under $TMPDIR; its descriptor (close-on-exec) and its path.
int NewLog(const std::string& stem, std::string& path) {
  path = (std::filesystem::temp_directory_path() / (stem + "-XXXXXX.log")).string();
  const int fd = mkostemps(path.data(), 4, O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot make " + path);
  return fd;
}

std::string Tail(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  const std::string text = s.str();
  return text.size() > 8000 ? text.substr(text.size() - 8000) : text;
}

struct Streams {
  int out = -1;   // standard output; -1: the same as `err`
  int err = -1;   // standard error; -1: /dev/null
  int keep = -1;  // handed on as descriptor 3
};

// fork and exec, so that the child can be prepared as no spawn attribute can: it dies with
// us, starts with default signal handling (so a test cannot hand down a signal it ignores
// itself), takes only the given descriptors, and carries the file-size limit and the working
// directory (empty: ours).
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
            const Streams& streams, long long fileSizeLimit = -1,
            const std::string& directory = std::string()) {
  const std::string path = Resolve(args[0]);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null < 0) throw std::runtime_error("cannot open /dev/null");
  const int err = streams.err >= 0 ? streams.err : null;
  const int out = streams.out >= 0 ? streams.out : err;
  // Only the soft limit: the test may lift it again while the program runs.
  rlimit limit = {};
  getrlimit(RLIMIT_FSIZE, &limit);
  if (fileSizeLimit >= 0) limit.rlim_cur = static_cast<rlim_t>(fileSizeLimit);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    // Only async-signal-safe calls from here to exec.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    for (int s = 1; s < NSIG; ++s) sigaction(s, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const int keep = streams.keep >= 0 ? fcntl(streams.keep, F_DUPFD, 10) : -1;
    if (dup2(null, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
    if (keep >= 0 && dup2(keep, 3) < 0) _exit(127);
    close_range(keep >= 0 ? 4 : 3, ~0U, 0);
    if (fileSizeLimit >= 0 && setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
    if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(127);
    execve(path.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  close(null);
  if (pid < 0) throw std::runtime_error("cannot start " + args[0]);
  return pid;
}

// False once the process has ended (it is then collected and `pid` becomes -1).
bool Alive(pid_t& pid) {
  if (pid <= 0) return false;
  int status = 0;
  if (waitpid(pid, &status, WNOHANG) != pid) return true;
  pid = -1;
  return false;
}

// Asks the process to end, kills it when it does not in time, and collects it.
void Stop(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  if (WaitFor([&] { return !Alive(pid); }, kStopMs)) return;
  kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  pid = -1;
}

}  // namespace

std::string Run(const std::vector<std::string>& argv, int* exitCode) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  pid_t pid = -1;
  try {
    pid = Spawn(argv, OurEnvironment(), Streams{fds[1], -1, -1});
  } catch (...) {
    close(fds[0]);
    close(fds[1]);
    throw;
  }
  close(fds[1]);
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
    if (n > 0) out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (exitCode) *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

Desktop::Desktop(const std::string& screen) : m_screen(screen) {
  for (int attempt = 1;; ++attempt) {
    try {
      Start();
      return;
    } catch (const std::exception&) {
      Stop();
      if (attempt == kStartAttempts) throw;
    }
  }
}

Desktop::~Desktop() { Stop(); }

void Desktop::Start() {
  const int log = NewLog("desktop", m_log);
  struct LogCloser {
    int fd;
    ~LogCloser() { close(fd); }
  } closer{log};
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  // Xvfb writes its display number to descriptor 3 once it accepts clients.
  try {
    // Only the abstract socket, which is the private network's own (see PrivateNamespaces.h).
    // -noreset: by default the server resets when its last client leaves, here the probe
    // below, and a reset drops a connection still being made, the window manager's.
    // -r: no auto-repeat. On a loaded machine xdotool can be held up between a key's press and
    // its release for longer than the repeat delay, and one tap of F5 became two runs.
    m_xvfb = Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", m_screen, "-nolisten", "tcp",
                    "-nolisten", "unix", "-noreset", "-r"},
                   OurEnvironment(), Streams{-1, log, fds[1]});
  } catch (...) {
    close(fds[0]);
    close(fds[1]);
    throw;
  }
  close(fds[1]);
  std::string number;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadyMs);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    pollfd p{fds[0], POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char c;
    // End of file without a number: Xvfb has gone.
    if (read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(fds[0]);
  if (number.empty()) throw std::runtime_error("Xvfb did not start:\n" + Tail(m_log));
  m_display = ":" + number;
  setenv("DISPLAY", m_display.c_str(), 1);
  // The number comes when the server listens; a client must also get through.
  auto connects = [] {
    int rc = -1;
    Run({"xdpyinfo"}, &rc);
    return rc == 0;
  };
  if (!WaitFor([&] { return !Alive(m_xvfb) || connects(); }, kReadyMs) || !Alive(m_xvfb))
    throw std::runtime_error("no client can connect to Xvfb on " + m_display + ":\n" + Tail(m_log));
  m_wm = Spawn({"openbox", "--sm-disable"}, OurEnvironment(), Streams{-1, log, -1});
  // openbox is ready once it owns the window-manager selection.
  auto managed = [] {
    return Run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") !=
           std::string::npos;
  };
  if (!WaitFor([&] { return !Alive(m_wm) || managed(); }, kReadyMs) || !Alive(m_wm))
    throw std::runtime_error("openbox did not start on " + m_display + ":\n" + Tail(m_log));
}

void Desktop::Stop() {
  e2e::Stop(m_wm);
  e2e::Stop(m_xvfb);
  m_display.clear();
}

Program::Program(const std::string& binary, const std::vector<std::string>& args,
                 const std::vector<std::string>& env, long long fileSizeLimit,
                 const std::string& directory) {
  std::vector<std::string> all = {binary};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<std::string> environment = env;
  bool hasTmp = false;
  for (const std::string& e : env) hasTmp = hasTmp || e.rfind("TMPDIR=", 0) == 0;
  if (const char* tmp = std::getenv("TMPDIR"); tmp && !hasTmp)
    environment.push_back(std::string("TMPDIR=") + tmp);
  const int log = NewLog("program", m_log);
  try {
    m_pid = Spawn(all, environment, Streams{-1, log, -1}, fileSizeLimit, directory);
  } catch (...) {
    close(log);
    throw;
  }
  close(log);
}

Program::~Program() {
  if (Running()) {
    kill(m_pid, SIGKILL);
    int status = 0;
    waitpid(m_pid, &status, 0);
  }
}

std::string Program::Log() const { return Tail(m_log); }

bool Program::LiftFileSizeLimit() {
  rlimit limit = {};
  if (m_pid <= 0 || prlimit(m_pid, RLIMIT_FSIZE, nullptr, &limit) != 0) return false;
  limit.rlim_cur = limit.rlim_max;
  return prlimit(m_pid, RLIMIT_FSIZE, &limit, nullptr) == 0;
}

std::vector<std::string> Program::Windows(const std::string& namePattern) {
  std::vector<std::string> ids;
  if (m_pid <= 0) return ids;
  // --all: the window must be the program's and match the name (without it either will do).
  const std::string out = Run({"xdotool", "search", "--all", "--onlyvisible", "--pid",
                               std::to_string(m_pid), "--name", namePattern});
  for (size_t at = 0, nl; (nl = out.find('\n', at)) != std::string::npos; at = nl + 1)
    ids.push_back(out.substr(at, nl - at));
  return ids;
}

std::string Program::WaitWindow(const std::string& namePattern) {
  m_pattern = namePattern;
  // The main window is the large one: Qt and the web engine map small helper windows too.
  WaitFor(
      [&] {
        std::vector<std::string> ids = Windows(namePattern);
        // A program that does not name its process on its windows (xmessage) is found by name.
        if (ids.empty()) {
          const std::string out =
              Run({"xdotool", "search", "--onlyvisible", "--name", namePattern});
          for (size_t at = 0, nl; (nl = out.find('\n', at)) != std::string::npos; at = nl + 1)
            ids.push_back(out.substr(at, nl - at));
        }
        for (const std::string& id : ids) {
          const std::string geometry = Run({"xdotool", "getwindowgeometry", id});
          const size_t g = geometry.find("Geometry: ");
          if (g == std::string::npos) continue;
          const int w = std::atoi(geometry.c_str() + g + 10);
          const int h = std::atoi(geometry.c_str() + geometry.find('x', g) + 1);
          if (w >= 100 && h >= 40) {
            m_window = id;
            return true;
          }
        }
        return !Running();
      },
      30000);
  if (m_window.empty()) throw std::runtime_error("the program's window did not appear:\n" + Log());
  return m_window;
}

std::string Program::Current() {
  // Qt recreates the main window's X window when the web view first appears: look it up anew.
  m_window.clear();
  return WaitWindow(m_pattern);
}

std::string Program::WindowName() {
  std::string n = Run({"xdotool", "getwindowname", Current()});
  while (!n.empty() && n.back() == '\n') n.pop_back();
  return n;
}

void Program::Key(const std::string& keys) const {
  Run({"xdotool", "key", "--clearmodifiers", keys});
}

void Program::Type(const std::string& text) const {
  Run({"xdotool", "type", "--delay", "20", text});
}

void Program::Click(int x, int y, int button) {
  Run({"xdotool", "mousemove", "--window", Current(), std::to_string(x), std::to_string(y), "click",
       std::to_string(button)});
}

void Program::Close() {
  const Window window = std::stoul(Current());
  Display* display = XOpenDisplay(nullptr);
  if (!display) throw std::runtime_error("cannot open the display");
  XEvent message = {};
  message.xclient.type = ClientMessage;
  message.xclient.window = window;
  message.xclient.message_type = XInternAtom(display, "_NET_CLOSE_WINDOW", False);
  message.xclient.format = 32;
  message.xclient.data.l[0] = CurrentTime;
  message.xclient.data.l[1] = 2;  // from a pager or taskbar: the user's own request
  XSendEvent(display, DefaultRootWindow(display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &message);
  XCloseDisplay(display);  // waits until the server has it
}

void Program::Activate() { Run({"xdotool", "windowactivate", "--sync", Current()}); }

void Program::Screenshot(const std::string& pngPath) {
  Run({"import", "-window", Current(), pngPath});
}

int Program::WaitExit(int timeoutMs) {
  return WaitFor([&] { return !Running(); }, timeoutMs) ? m_nExit : -1;
}

bool Program::Running() {
  if (m_pid <= 0) return false;
  int status = 0;
  if (waitpid(m_pid, &status, WNOHANG) != m_pid) return true;
  m_pid = -1;
  m_nExit = WIFEXITED(status)     ? WEXITSTATUS(status)
            : WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                  : -1;
  return false;
}

std::vector<std::string> ProgramEnvironment(const std::string& display, const std::string& config,
                                            const std::string& home, const std::string& data) {
  std::vector<std::string> env = {"DISPLAY=" + display, "XDG_CONFIG_HOME=" + config, "HOME=" + home,
                                  "PATH=/usr/local/bin:/usr/bin:/bin", "LANG=C.UTF-8"};
  if (!data.empty()) env.push_back("XDG_DATA_HOME=" + data);
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS", "LSAN_OPTIONS"})
    if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
  return env;
}

}  // namespace e2e
