#include "e2e/Desktop.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

extern char** environ;

namespace e2e {
namespace {

std::vector<char*> Argv(const std::vector<std::string>& args) {
  std::vector<char*> v;
  for (const std::string& a : args) v.push_back(const_cast<char*>(a.c_str()));
  v.push_back(nullptr);
  return v;
}

pid_t Spawn(const std::vector<std::string>& args, char** env, int stdoutFd = -1) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&fa, stdoutFd, 1);
  pid_t pid = -1;
  std::vector<char*> argv = Argv(args);
  int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), env);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) throw std::runtime_error("cannot start " + args[0]);
  return pid;
}

void Stop(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  pid = -1;
}

}  // namespace

std::string Run(const std::vector<std::string>& argv, int* exitCode) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  pid_t pid = Spawn(argv, environ, fds[1]);
  close(fds[1]);
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (exitCode) *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

Desktop::Desktop() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  // Xvfb writes its display number to the given descriptor once it accepts clients.
  int keep = dup(fds[1]);  // not close-on-exec: Xvfb must inherit it
  m_xvfb = Spawn({"Xvfb", "-displayfd", std::to_string(keep), "-screen", "0", "1280x900x24",
                  "-nolisten", "tcp"},
                 environ);
  close(keep);
  close(fds[1]);
  pollfd p{fds[0], POLLIN, 0};
  std::string number;
  while (poll(&p, 1, 20000) > 0) {
    char c;
    if (read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(fds[0]);
  if (number.empty()) throw std::runtime_error("Xvfb did not start");
  m_display = ":" + number;
  setenv("DISPLAY", m_display.c_str(), 1);
  m_wm = Spawn({"openbox", "--sm-disable"}, environ);
  // openbox is ready once it owns the window-manager selection.
  for (int i = 0; i < 500; ++i) {
    int rc = 0;
    Run({"xdotool", "getactivewindow"}, &rc);
    std::string wm = Run({"sh", "-c", "xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null"});
    if (wm.find("window id") != std::string::npos) return;
    usleep(20000);
  }
  throw std::runtime_error("openbox did not start");
}

Desktop::~Desktop() {
  Stop(m_wm);
  Stop(m_xvfb);
}

Program::Program(const std::string& binary, const std::vector<std::string>& args,
                 const std::vector<std::string>& env) {
  std::vector<std::string> all = {binary};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  m_pid = Spawn(all, envp.data());
}

Program::~Program() {
  if (Running()) {
    kill(m_pid, SIGKILL);
    int status = 0;
    waitpid(m_pid, &status, 0);
  }
}

std::string Program::WaitWindow(const std::string& namePattern) {
  m_pattern = namePattern;
  // The main window is the large one: Qt and the web engine map small helper windows too.
  for (int i = 0; i < 1500 && m_window.empty(); ++i) {
    std::string out = Run({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(m_pid),
                           "--name", namePattern});
    for (size_t at = 0, nl; (nl = out.find('\n', at)) != std::string::npos; at = nl + 1) {
      const std::string id = out.substr(at, nl - at);
      const std::string geometry = Run({"xdotool", "getwindowgeometry", id});
      const size_t g = geometry.find("Geometry: ");
      if (g == std::string::npos) continue;
      const int w = std::atoi(geometry.c_str() + g + 10);
      const int h = std::atoi(geometry.c_str() + geometry.find('x', g) + 1);
      if (w >= 100 && h >= 40) {
        m_window = id;
        break;
      }
    }
    if (m_window.empty()) usleep(20000);
  }
  if (m_window.empty()) throw std::runtime_error("the program's window did not appear");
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
  Run({"xdotool", "mousemove", "--window", Current(), std::to_string(x), std::to_string(y),
       "click", std::to_string(button)});
}

void Program::Activate() { Run({"xdotool", "windowactivate", "--sync", Current()}); }

void Program::Screenshot(const std::string& pngPath) {
  Run({"import", "-window", Current(), pngPath});
}

int Program::WaitExit(int timeoutMs) {
  for (int waited = 0; waited <= timeoutMs; waited += 20) {
    int status = 0;
    if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
      m_pid = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    usleep(20000);
  }
  return -1;
}

bool Program::Running() {
  if (m_pid <= 0) return false;
  int status = 0;
  if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
    m_pid = -1;
    return false;
  }
  return true;
}

}  // namespace e2e
