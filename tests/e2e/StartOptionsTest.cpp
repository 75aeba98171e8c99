// The built program as a real process with a cleaned environment, before any window exists:
// --help and --version, the one-argument rule, and a missing or unreachable display.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace {

struct Outcome {
  int status = -1;  // the exit status; -1 when killed by a signal or after the time limit
  std::string out;
  std::string err;
};

// Runs the program with exactly `env` (plus the suite's sanitizer settings) and collects
// what it writes. `stdoutPath` sends standard output to a file instead.
Outcome RunProgram(const std::vector<std::string>& args, std::vector<std::string> env,
                   const char* stdoutPath = nullptr) {
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS", "LSAN_OPTIONS"})
    if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
  std::vector<std::string> all = {MORVANE_BINARY};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv, envp;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (stdoutPath)
    posix_spawn_file_actions_addopen(&fa, 1, stdoutPath, O_WRONLY, 0);
  else
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_adddup2(&fa, err[1], 2);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  close(out[1]);
  close(err[1]);
  if (rc != 0) throw std::runtime_error("cannot start " + all[0]);

  Outcome o;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&o.out, &o.err};
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int open = 2;
  while (open > 0 && std::chrono::steady_clock::now() < end) {
    if (poll(fds, 2, 1000) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buf[4096];
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (const pollfd& p : fds)
    if (p.fd >= 0) close(p.fd);
  if (open > 0) kill(pid, SIGKILL);  // still running after the limit: the outcome says -1
  int status = 0;
  waitpid(pid, &status, 0);
  if (open == 0 && WIFEXITED(status)) o.status = WEXITSTATUS(status);
  return o;
}

const std::vector<std::string> kNoDisplay = {"PATH=/usr/bin:/bin", "HOME=/nonexistent",
                                             "LANG=C.UTF-8"};

std::vector<std::string> With(std::vector<std::string> env, const std::string& entry) {
  env.push_back(entry);
  return env;
}

TEST(StartOptions, HelpAndVersionAnswerWithoutADisplay) {
  // A display that cannot be opened shows that the answer comes before the window system.
  for (const auto& env : {kNoDisplay, With(kNoDisplay, "DISPLAY=:9999")}) {
    const Outcome version = RunProgram({"--version"}, env);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "Morvane " MORVANE_VERSION_TEXT "\n");
    EXPECT_EQ(version.err, "");

    const Outcome help = RunProgram({"--help"}, env);
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: morvane [SCRIPT]"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("morvane ./--help"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("registry.reg"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("ホームページ Home page: https://"), std::string::npos) << help.out;
    EXPECT_EQ(help.err, "");
  }
  // Only the first argument counts, as for a script's path.
  EXPECT_EQ(RunProgram({"--version", "a.cgi"}, kNoDisplay).out,
            "Morvane " MORVANE_VERSION_TEXT "\n");
}

TEST(StartOptions, AnAnswerThatCannotBeWrittenFails) {
  EXPECT_EQ(RunProgram({"--help"}, kNoDisplay, "/dev/full").status, 1);
  EXPECT_EQ(RunProgram({"--version"}, kNoDisplay, "/dev/full").status, 1);
}

TEST(StartOptions, WithoutADisplayOneLineAndStatus1) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> env;
  } cases[] = {
      {{}, kNoDisplay},
      {{"a.cgi"}, kNoDisplay},
      // Not exactly an option: the script's path.
      {{"./--help"}, kNoDisplay},
      {{"--"}, kNoDisplay},
      {{"\"--version\""}, kNoDisplay},
      {{"-h"}, kNoDisplay},
      {{"--help=x"}, kNoDisplay},
      {{"a.cgi", "--help"}, kNoDisplay},
      // Set but empty, or a platform that needs the display that is missing.
      {{}, With(With(kNoDisplay, "DISPLAY="), "WAYLAND_DISPLAY=")},
      {{}, With(kNoDisplay, "QT_QPA_PLATFORM=xcb")},
      {{}, With(With(kNoDisplay, "QT_QPA_PLATFORM=wayland"), "DISPLAY=:0")},
      {{"-platform", "xcb"}, kNoDisplay},
  };
  for (const Case& c : cases) {
    const std::string label = c.args.empty() ? "(none)" : c.args[0];
    const Outcome o = RunProgram(c.args, c.env);
    EXPECT_EQ(o.status, 1) << label;
    EXPECT_EQ(o.out, "") << label;
    const std::string expected = "Morvane: ディスプレイがありません";
    EXPECT_EQ(o.err.rfind(expected, 0), 0u) << label << ": " << o.err;
    EXPECT_NE(o.err.find("No display: neither DISPLAY nor WAYLAND_DISPLAY is set."),
              std::string::npos)
        << label << ": " << o.err;
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << label << ": one line: " << o.err;
  }
}

// A display that is named but takes no connection ends the program as a missing one does,
// naming it, instead of Qt's abort (status 134).
TEST(StartOptions, AnUnreachableDisplayOneLineNamingItAndStatus1) {
  test::TempDir runtime;
  // A compositor that has gone leaves its socket behind.
  const std::string stale = runtime.File("wayland-stale");
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", stale.c_str());
  ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  close(fd);
  const std::vector<std::string> env =
      With(kNoDisplay, "XDG_RUNTIME_DIR=" + runtime.Path().string());
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> env;
    std::string named;
  } cases[] = {
      // No X server has this number.
      {{}, With(env, "DISPLAY=:9999"), "DISPLAY=:9999"},
      {{"a.cgi"}, With(env, "DISPLAY=:9999"), "DISPLAY=:9999"},
      {{"-display", ":9999"}, With(env, "DISPLAY=:0.bad"), "DISPLAY=:9999"},
      {{},
       With(With(env, "QT_QPA_PLATFORM=wayland"), "WAYLAND_DISPLAY=wayland-none"),
       "WAYLAND_DISPLAY=wayland-none"},
      {{},
       With(With(env, "DISPLAY=:9999"), "WAYLAND_DISPLAY=wayland-stale"),
       "DISPLAY=:9999, WAYLAND_DISPLAY=wayland-stale"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    const Outcome o = RunProgram(c.args, c.env);
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "Morvane: ディスプレイに接続できません (" + c.named +
                         ")。 Cannot connect to the display (" + c.named + ").\n");
  }
}

}  // namespace
