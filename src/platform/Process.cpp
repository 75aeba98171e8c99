#include "platform/Process.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

#include "platform/CommandLine.h"

namespace platform {
namespace {

bool IsExecutableFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

// The program on our PATH (the process's own environment has none).
bool FindOnPath(const std::string& name, std::string& found) {
  const char* path = std::getenv("PATH");
  const std::string_view dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  // The "<=" lets an empty entry after a trailing colon count: for "/bin:" start becomes 5, the
  // size, and one more turn tries the current folder.
  for (size_t start = 0; start <= dirs.size();) {
    size_t colon = dirs.find(':', start);
    if (colon == std::string_view::npos) colon = dirs.size();
    const std::string_view dir = dirs.substr(start, colon - start);
    // An empty entry is our current folder; the process starts in another one.
    std::filesystem::path candidate = std::filesystem::path(dir.empty() ? "." : dir) / name;
    if (candidate.is_relative()) candidate = std::filesystem::absolute(candidate);
    if (IsExecutableFile(candidate.string())) {
      found = candidate.string();
      return true;
    }
    start = colon + 1;
  }
  return false;
}

namespace {

// Called through syscall(2): glibc 2.36 declares these without C linkage for C++.
int PidfdOpen(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }
int PidfdKill(int pidFd, int signal) {
  return static_cast<int>(syscall(SYS_pidfd_send_signal, pidFd, signal, nullptr, 0));
}

// Ties the two spawn objects to a scope, so that every return from Spawn destroys them.
class SpawnAttributes {
 public:
  SpawnAttributes() {
    posix_spawnattr_init(&m_attr);
    posix_spawn_file_actions_init(&m_actions);
  }
  ~SpawnAttributes() {
    posix_spawn_file_actions_destroy(&m_actions);
    posix_spawnattr_destroy(&m_attr);
  }
  posix_spawnattr_t m_attr;
  posix_spawn_file_actions_t m_actions;
};

}  // namespace

CProcess::~CProcess() {
  if (m_pid > 0 && !m_bReaped) {
    int status;
    // WNOHANG returns at once when the process still runs, so the destructor does not wait for it.
    waitpid(m_pid, &status, WNOHANG);
  }
}

namespace {

// The program, its words and its environment as execve takes them.
struct ExecImage {
  std::string program;
  std::vector<std::string> words;
  std::string env;
  std::vector<char*> argv;
  std::vector<char*> envp;

  bool Prepare(const std::string& commandLine, const std::string& environmentBlock) {
    if (!SplitCommandLine(commandLine, words) || words.empty()) {
      errno = EINVAL;
      return false;
    }
    program = words[0];
    if (program.find('/') == std::string::npos && !FindOnPath(program, program)) {
      errno = ENOENT;
      return false;
    }
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    env = environmentBlock;
    for (size_t i = 0; i < env.size() && env[i] != '\0';) {
      envp.push_back(env.data() + i);
      i = env.find('\0', i);
      if (i == std::string::npos)
        break;  // an unterminated last entry: the string's own NUL ends it
      ++i;
    }
    envp.push_back(nullptr);
    return true;
  }
};

// What the child of a limited start needs, made ready by the parent.
struct LimitedChild {
  const char* program;
  char* const* argv;
  char* const* envp;
  const char* directory;  // null: ours
  int fds[3];
  uint64_t addressSpace;
  int nice;
  int errorFd = -1;  // close-on-exec: the child writes its errno there when it cannot execve
};

// The kernel's sigaction: a handler and zeros (flags, restorer and mask alike).
struct KernelSigaction {
  void (*handler)(int);
  unsigned long rest[3];
};

// Runs in the child, a copy of a threaded process: raw system calls only, nothing that may wait
// for a lock another thread held at the copy (malloc, a sanitizer's interceptors).
__attribute__((no_sanitize("address", "thread", "undefined"))) int StartLimitedChild(void* arg) {
  auto* c = static_cast<LimitedChild*>(arg);
  const KernelSigaction dfl{SIG_DFL, {0, 0, 0}};
  for (long sig = 1; sig < NSIG; ++sig) syscall(SYS_rt_sigaction, sig, &dfl, nullptr, 8L);
  long rc = 0;
  for (long target = 0; target < 3 && rc >= 0; ++target)
    if (c->fds[target] != target)
      rc = syscall(SYS_dup3, static_cast<long>(c->fds[target]), target, 0L);
  const long keep = c->errorFd;
  if (rc >= 0 && keep > 3) rc = syscall(SYS_close_range, 3L, keep - 1, 0L);
  if (rc >= 0) rc = syscall(SYS_close_range, keep + 1, static_cast<long>(~0U), 0L);
  if (rc >= 0 && c->directory) rc = syscall(SYS_chdir, c->directory);
  if (rc >= 0) rc = syscall(SYS_setsid);
  if (rc >= 0 && c->nice > 0)
    rc = syscall(SYS_setpriority, static_cast<long>(PRIO_PROCESS), 0L, static_cast<long>(c->nice));
  if (rc >= 0 && c->addressSpace > 0) {
    const rlimit limit{c->addressSpace, c->addressSpace};
    rc = syscall(SYS_prlimit64, 0L, static_cast<long>(RLIMIT_AS), &limit, nullptr);
  }
  if (rc >= 0) {
    const unsigned long none = 0;
    syscall(SYS_rt_sigprocmask, static_cast<long>(SIG_SETMASK), &none, nullptr, 8L);
    syscall(SYS_execve, c->program, c->argv, c->envp);
  }
  const int error = errno;
  syscall(SYS_write, keep, &error, sizeof error);
  syscall(SYS_exit_group, 127L);
  return 127;
}

// The child runs on our memory until its execve, as posix_spawn's does: no copy of the page
// tables, and none of our pages left to fault back in after it. ThreadSanitizer keeps state of
// the calling thread that such a child would write to: under it the child gets a copy.
#if defined(__SANITIZE_THREAD__)
constexpr int kShareMemory = 0;
#else
constexpr int kShareMemory = CLONE_VM | CLONE_VFORK;
#endif

// clone(2) of a child in `namespaces` that execs `child.program`: the child's pid, or -1 with
// errno when it could not be made or could not execve (then it has been collected).
pid_t CloneLimited(LimitedChild& child, int namespaces) {
  CUniqueFd errorRead, errorWrite;
  if (!CreatePipe(errorRead, errorWrite)) return -1;
  child.errorFd = errorWrite.Get();
  constexpr size_t kStackSize = 64 * 1024;
  std::vector<char> stack(kStackSize);
  // No handler of ours may run in the child before it has reset them.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  const pid_t pid = clone(StartLimitedChild, stack.data() + stack.size(),
                          kShareMemory | SIGCHLD | namespaces, &child);
  int error = errno;
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  if (pid < 0) {
    errno = error;
    return -1;
  }
  errorWrite.Reset();
  ssize_t n;
  do {
    n = read(errorRead.Get(), &error, sizeof error);
  } while (n < 0 && errno == EINTR);
  if (n != static_cast<ssize_t>(sizeof error)) return pid;  // the end of the pipe: it runs
  int status;
  waitpid(pid, &status, 0);
  errno = error;
  return -1;
}

}  // namespace

bool CProcess::Adopt(pid_t pid) {
  const int pidFd = PidfdOpen(pid);
  if (pidFd < 0) {
    const int error = errno;
    kill(pid, SIGKILL);
    int status;
    waitpid(pid, &status, 0);
    errno = error;
    return false;
  }
  m_pid = pid;
  m_bReaped = false;
  m_pidFd.Reset(pidFd);
  return true;
}

bool CProcess::Spawn(const std::string& commandLine, const std::string& environmentBlock,
                     const std::string& directory, int stdinFd, int stdoutFd, int stderrFd) {
  ExecImage image;
  if (!image.Prepare(commandLine, environmentBlock)) return false;
  SpawnAttributes sa;
  int rc = posix_spawn_file_actions_adddup2(&sa.m_actions, stdinFd, 0);
  if (rc == 0) rc = posix_spawn_file_actions_adddup2(&sa.m_actions, stdoutFd, 1);
  if (rc == 0)
    rc = posix_spawn_file_actions_adddup2(&sa.m_actions, stderrFd < 0 ? stdoutFd : stderrFd, 2);
  if (rc == 0 && !directory.empty())
    rc = posix_spawn_file_actions_addchdir_np(&sa.m_actions, directory.c_str());
  if (rc == 0) rc = posix_spawn_file_actions_addclosefrom_np(&sa.m_actions, 3);
  // A session of its own, and no blocked or ignored signal of ours.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  if (rc == 0)
    rc = posix_spawnattr_setflags(
        &sa.m_attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  if (rc == 0) rc = posix_spawnattr_setsigmask(&sa.m_attr, &none);
  if (rc == 0) rc = posix_spawnattr_setsigdefault(&sa.m_attr, &all);
  pid_t pid = -1;
  if (rc == 0)
    rc = posix_spawn(&pid, image.program.c_str(), &sa.m_actions, &sa.m_attr, image.argv.data(),
                     image.envp.data());
  if (rc != 0) {
    errno = rc;
    return false;
  }
  m_bIsolated = false;
  return Adopt(pid);
}

bool CProcess::Spawn(const std::string& commandLine, const std::string& environmentBlock,
                     const std::string& directory, int stdinFd, int stdoutFd, int stderrFd,
                     const ProcessLimits& limits) {
  ExecImage image;
  if (!image.Prepare(commandLine, environmentBlock)) return false;
  LimitedChild child{image.program.c_str(),
                     image.argv.data(),
                     image.envp.data(),
                     directory.empty() ? nullptr : directory.c_str(),
                     {stdinFd, stdoutFd, stderrFd < 0 ? stdoutFd : stderrFd},
                     limits.nAddressSpace,
                     limits.nNice};
  // A user namespace lets an unprivileged process have a network namespace: with no
  // interface but a loopback that is down, nothing can be reached.
  bool isolated = limits.bNoNetwork;
  pid_t pid = isolated ? CloneLimited(child, CLONE_NEWUSER | CLONE_NEWNET) : -1;
  // Refused namespaces (rather than a program or folder that is not there): start without.
  if (pid < 0 && (!isolated || errno == EPERM || errno == EINVAL || errno == ENOSPC ||
                  errno == EUSERS || errno == EACCES)) {
    isolated = false;
    pid = CloneLimited(child, 0);
  }
  if (pid < 0) return false;
  m_bIsolated = isolated;
  return Adopt(pid);
}

bool CProcess::Terminate() {
  if (m_pid <= 0 || m_bReaped) return false;
  // The pidfd names this very process even if its number were reused; the group cannot be
  // reused while the unreaped leader holds its number.
  const bool ok = PidfdKill(m_pidFd.Get(), SIGKILL) == 0;
  // Reaches children that stayed in the group; its result does not affect the return value.
  kill(-m_pid, SIGKILL);
  return ok;
}

int CProcess::Reap() {
  if (m_pid <= 0 || m_bReaped) return -1;
  int status = 0;
  pid_t r;
  // A signal handler can interrupt the wait, which is then simply repeated.
  do {
    r = waitpid(m_pid, &status, 0);
  } while (r < 0 && errno == EINTR);
  m_bReaped = true;
  return r == m_pid ? status : -1;
}

bool CreatePipe(CUniqueFd& readEnd, CUniqueFd& writeEnd) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  for (int& fd : fds) {
    if (fd >= 3) continue;
    // The copy takes the lowest free number from 3 up. pipe2 itself can return 0, 1 or 2 when a
    // standard stream is closed.
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    close(fd);
    fd = moved;
  }
  readEnd.Reset(fds[0]);
  writeEnd.Reset(fds[1]);
  return readEnd.IsOpen() && writeEnd.IsOpen();
}

bool SetNonBlocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

ssize_t WriteWithoutSigpipe(int fd, const void* bytes, size_t count) {
  // SIGPIPE from write is sent to the writing thread: block it here, and if this write raised
  // it, take it back before unblocking.
  sigset_t pipeSet, old, pending;
  sigemptyset(&pipeSet);
  sigaddset(&pipeSet, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
  sigpending(&pending);
  // A SIGPIPE pending before the write is not ours to take back, and a second one would merge with
  // it.
  const bool wasPending = sigismember(&pending, SIGPIPE);
  const ssize_t n = write(fd, bytes, count);
  const int error = errno;
  if (n < 0 && error == EPIPE && !wasPending) {
    const timespec zero{0, 0};
    // The zero timeout takes the pending signal without waiting for one.
    sigtimedwait(&pipeSet, nullptr, &zero);
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  errno = error;
  return n;
}

}  // namespace platform
