// Quitting right after a request, in a program of its own each time (RequestQuitProgram): the
// process ends cleanly however far the request has come, and a request to a server that never
// answers is stopped rather than waited for.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Child {
  pid_t pid = -1;
  int out = -1;  // its standard output and error together
  std::string text;
  int status = -1;  // the wait status
};

Child Start(const char* mode) {
  Child run;
  int pipe[2];
  if (pipe2(pipe, O_CLOEXEC) != 0) return run;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, pipe[1], 1);
  posix_spawn_file_actions_adddup2(&fa, pipe[1], 2);
  char* argv[] = {const_cast<char*>(MORVANE_REQUEST_QUIT), const_cast<char*>(mode), nullptr};
  if (posix_spawn(&run.pid, argv[0], &fa, nullptr, argv, environ) != 0) run.pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  close(pipe[1]);
  if (run.pid < 0) {
    close(pipe[0]);
    return run;
  }
  run.out = pipe[0];
  return run;
}

// Runs the program `count` times in `mode`, `together` at a time; the runs that did not end
// with status 0 and nothing written (a sanitizer's report, a crash), and how many ended at all
// before `limit`. Runs still going at the limit are killed.
std::vector<Child> RunMany(const char* mode, int count, size_t together, std::chrono::seconds limit,
                           int& ended) {
  std::vector<Child> failed, going;
  ended = 0;
  int started = 0;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while ((started < count || !going.empty()) && std::chrono::steady_clock::now() < deadline) {
    while (started < count && going.size() < together) {
      going.push_back(Start(mode));
      ++started;
      if (going.back().pid < 0) {
        failed.push_back(going.back());
        going.pop_back();
      }
    }
    std::vector<pollfd> fds;
    for (const Child& r : going) fds.push_back({r.out, POLLIN, 0});
    if (poll(fds.data(), fds.size(), 1000) <= 0) continue;
    for (size_t i = going.size(); i-- > 0;) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      Child& r = going[i];
      char buf[4096];
      const ssize_t n = read(r.out, buf, sizeof buf);
      if (n > 0) {
        r.text.append(buf, static_cast<size_t>(n));
        continue;
      }
      close(r.out);
      waitpid(r.pid, &r.status, 0);
      ++ended;
      if (!WIFEXITED(r.status) || WEXITSTATUS(r.status) != 0 || !r.text.empty())
        failed.push_back(r);
      going.erase(going.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  for (Child& r : going) {
    kill(r.pid, SIGKILL);
    close(r.out);
    waitpid(r.pid, &r.status, 0);
  }
  return failed;
}

std::string Describe(const Child& r) {
  std::string s = r.pid < 0               ? "not started"
                  : WIFSIGNALED(r.status) ? "signal " + std::to_string(WTERMSIG(r.status))
                                          : "status " + std::to_string(WEXITSTATUS(r.status));
  return s + ": " + r.text.substr(0, 2000);
}

// The request thread is still loading and setting up libcurl (and OpenSSL with it) as the
// program ends; before the exit waited for it, about one run in four crashed under the address
// sanitizer, and some without it.
TEST(RequestQuit, QuittingRightAfterARequestEndsCleanly) {
#if defined(__SANITIZE_THREAD__)
  constexpr int kRuns = 40;  // each run starts slowly here; the races show in every one
#else
  constexpr int kRuns = 300;
#endif
  int ended = 0;
  const std::vector<Child> failed = RunMany("refused", kRuns, 8, std::chrono::seconds(240), ended);
  EXPECT_EQ(ended, kRuns);
  EXPECT_EQ(failed.size(), 0u) << "first of the failed runs: " << Describe(failed.front());
}

// The server holds the request and would for the program's 60 seconds: the end stops it, and
// the program closes its connection before it exits.
TEST(RequestQuit, QuittingStopsARequestTheServerNeverAnswers) {
  constexpr int kRuns = 8;
  int ended = 0;
  const std::vector<Child> failed = RunMany("hang", kRuns, 4, std::chrono::seconds(40), ended);
  EXPECT_EQ(ended, kRuns);
  EXPECT_EQ(failed.size(), 0u) << "first of the failed runs: " << Describe(failed.front());
}

}  // namespace
