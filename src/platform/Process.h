// A process of a run: started with exactly a given environment, a current directory and two
// pipe ends as its standard streams, in a session of its own (no terminal), inheriting no
// other descriptor. Its end is seen through a pidfd.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "platform/UniqueFd.h"

namespace platform {

// What a process that runs code it was not asked to run (a syntax check) is kept to.
struct ProcessLimits {
  uint64_t nAddressSpace = 0;  // bytes of address space (RLIMIT_AS); 0: no limit
  // Network and user namespaces of its own, so that it sees no network; where the kernel
  // refuses them the process starts without, silently.
  bool bNoNetwork = false;
  int nNice = 0;  // a niceness above ours: the process gives way to the program's own work
};

class CProcess {
 public:
  CProcess() = default;
  // Closes the pidfd. Reaps a process that has ended; one still running is left running.
  ~CProcess();
  CProcess(const CProcess&) = delete;
  CProcess& operator=(const CProcess&) = delete;

  // Starts `commandLine` (the file system's bytes, split into words as a POSIX shell would,
  // nothing expanded) with the environment `environmentBlock` (NAME=value NUL ... NUL, passed
  // as it is) and the current directory `directory` (bytes; empty: ours). The standard input
  // is `stdinFd`, the standard output `stdoutFd`, the standard error `stderrFd` (-1: the
  // standard output's). A program name without '/' is looked up on our PATH. False with errno
  // set when the process could not be started.
  bool Spawn(const std::string& commandLine, const std::string& environmentBlock,
             const std::string& directory, int stdinFd, int stdoutFd, int stderrFd = -1);
  // The same, kept to `limits`.
  bool Spawn(const std::string& commandLine, const std::string& environmentBlock,
             const std::string& directory, int stdinFd, int stdoutFd, int stderrFd,
             const ProcessLimits& limits);
  // Started in namespaces of its own, without network.
  bool IsIsolated() const { return m_bIsolated; }

  bool IsStarted() const { return m_pid > 0; }
  pid_t Pid() const { return m_pid; }
  // Readable once the process has ended.
  int PidFd() const { return m_pidFd.Get(); }

  // Kills the process and every process still in its process group (the session it leads)
  // with SIGKILL. True when the process was signalled (an ended but unreaped one counts).
  bool Terminate();
  // Waits for the process to end (after its end was seen, or after Terminate) and collects
  // it. Returns its wait status, or -1.
  int Reap();

 private:
  pid_t m_pid = -1;
  bool m_bReaped = false;
  bool m_bIsolated = false;
  CUniqueFd m_pidFd;
  bool Adopt(pid_t pid);
};

// A program name without a slash as a run finds it: on the program's own PATH.
bool FindOnPath(const std::string& name, std::string& found);

// A pipe whose two ends are close-on-exec and numbered 3 or above (so that they never stand
// for a standard stream by accident).

bool CreatePipe(CUniqueFd& readEnd, CUniqueFd& writeEnd);

bool SetNonBlocking(int fd);

// write(2) that reports a reader gone as EPIPE without raising SIGPIPE in the program.
ssize_t WriteWithoutSigpipe(int fd, const void* bytes, size_t count);

}  // namespace platform
