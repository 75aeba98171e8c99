// The loopback socket perl's debugger connects to (its RemotePort takes only host:port, so a
// TCP port on 127.0.0.1 that the system picks). Any local process can reach such a port: a
// connection is taken only when the socket at its other end is held by the process that was
// started (or, for a forked child's debugger, by a process of its group); any other is closed
// at once and the listener goes on waiting.
#pragma once

#include <sys/types.h>

#include <string>

#include "platform/UniqueFd.h"

namespace exec {

class CDebugListener {
 public:
  enum class Accepted { Taken, Refused, None };

  // Binds 127.0.0.1 with a port of the system's choosing. False when that failed.
  bool Open();
  void Close() { m_fd.Close(); }
  bool IsOpen() const { return m_fd.IsOpen(); }
  int Fd() const { return m_fd.Get(); }
  int Port() const { return m_nPort; }
  // "127.0.0.1:PORT", for PERLDB_OPTS.
  std::string Address() const;

  // Takes one waiting connection without blocking. Taken (into `connection`) when its other
  // end belongs to `pid`, or with `groupToo` to any process of the group `pid` leads; Refused
  // (closed) for any other; None when no connection was waiting.
  Accepted Accept(pid_t pid, bool groupToo, platform::CUniqueFd& connection);

  // Whether the socket at the other end of the loopback connection `fd` is open in `pid` (or
  // a process of its group).
  static bool PeerHeldBy(int fd, pid_t pid, bool groupToo);

 private:
  platform::CUniqueFd m_fd;
  int m_nPort = 0;
};

}  // namespace exec
