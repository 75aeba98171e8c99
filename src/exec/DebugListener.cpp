/*
 * Listens on a loopback TCP port and hands over a connection only when its other end is held by
 * the expected process. Open has to succeed before Address names a usable port or Accept can take
 * anything. Accept checks each connection through /proc: the address pair leads to a socket inode,
 * which is then looked for among the open descriptors of the process and, on request, of its
 * group.
 */
#include "exec/DebugListener.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>
#include <vector>

namespace exec {
namespace {

// The inode of the TCP socket whose local end is `local` and remote end `remote`, from the
// kernel's table (addresses as it prints them: hex, the address in memory order).
unsigned long SocketInode(const sockaddr_in& local, const sockaddr_in& remote) {
  char want[2][32];
  for (int i = 0; i < 2; ++i) {
    const sockaddr_in& a = i == 0 ? local : remote;
    std::snprintf(want[i], sizeof want[i], "%08X:%04X", a.sin_addr.s_addr, ntohs(a.sin_port));
  }
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);  // the heading
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, from, to, state, queues, timer, retransmits, uid, timeout;
    unsigned long inode = 0;
    fields >> slot >> from >> to >> state >> queues >> timer >> retransmits >> uid >> timeout >>
        inode;
    if (from == want[0] && to == want[1]) return inode;
  }
  // 0 stands for no matching row, and PeerHeldBy refuses the connection on it.
  return 0;
}

// Entries of /proc/PID/fd are symbolic links, and a socket's reads like "socket:[12345]", so
// comparing the link text finds it. A directory that cannot be opened, as when the process has
// gone, counts as not holding it.
bool HoldsSocket(pid_t pid, const std::string& link) {
  const std::string dir = "/proc/" + std::to_string(pid) + "/fd";
  DIR* fds = opendir(dir.c_str());
  if (!fds) return false;
  bool found = false;
  char target[64];
  while (const dirent* entry = readdir(fds)) {
    if (entry->d_name[0] == '.') continue;
    // readlinkat writes no terminating null, so the comparison relies on the returned length.
    const ssize_t n = readlinkat(dirfd(fds), entry->d_name, target, sizeof target - 1);
    if (n > 0 && std::string_view(target, static_cast<size_t>(n)) == link) {
      found = true;
      break;
    }
  }
  closedir(fds);
  return found;
}

// The group of a process from /proc/PID/stat (its name, in parentheses, may hold anything).
pid_t GroupOf(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // Searching from the end skips any parenthesis inside the name: "7 (a) b) S 1 7" leaves "S 1 7",
  // which gives group 7.
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(text.substr(close + 1));
  std::string state;
  long parent = 0, group = -1;
  rest >> state >> parent >> group;
  return static_cast<pid_t>(group);
}

// Leaves out the process whose pid equals the group, since PeerHeldBy has already looked at that
// one.
std::vector<pid_t> GroupMembers(pid_t group) {
  std::vector<pid_t> members;
  DIR* proc = opendir("/proc");
  if (!proc) return members;
  while (const dirent* entry = readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (pid > 0 && *end == '\0' && pid != group && GroupOf(static_cast<pid_t>(pid)) == group)
      members.push_back(static_cast<pid_t>(pid));
  }
  closedir(proc);
  return members;
}

}  // namespace

bool CDebugListener::Open() {
  // Being non-blocking, the listening socket lets Accept return None at once when no connection is
  // waiting.
  platform::CUniqueFd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd.IsOpen()) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 makes the kernel choose a free port, which getsockname reads back below.
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (bind(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(fd.Get(), 8) != 0 ||
      getsockname(fd.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return false;
  m_nPort = ntohs(address.sin_port);
  // The members are set only after every call has succeeded; on an earlier return the local fd
  // closes the new socket.
  m_fd = std::move(fd);
  return true;
}

std::string CDebugListener::Address() const { return "127.0.0.1:" + std::to_string(m_nPort); }

CDebugListener::Accepted CDebugListener::Accept(pid_t pid, bool groupToo,
                                                platform::CUniqueFd& connection) {
  if (!m_fd.IsOpen()) return Accepted::None;
  platform::CUniqueFd fd;
  for (;;) {
    fd.Reset(accept4(m_fd.Get(), nullptr, nullptr, SOCK_CLOEXEC));
    // A call interrupted by a signal is tried again; any other failure ends the loop with fd
    // closed and gives None.
    if (fd.IsOpen() || errno != EINTR) break;
  }
  if (!fd.IsOpen()) return Accepted::None;
  if (!PeerHeldBy(fd.Get(), pid, groupToo)) return Accepted::Refused;  // closed on return
  connection = std::move(fd);
  return Accepted::Taken;
}

bool CDebugListener::PeerHeldBy(int fd, pid_t pid, bool groupToo) {
  sockaddr_in ours{}, theirs{};
  socklen_t length = sizeof ours;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&ours), &length) != 0) return false;
  length = sizeof theirs;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&theirs), &length) != 0 ||
      theirs.sin_family != AF_INET)
    return false;
  // Their socket's local end is our remote end and the other way round.
  const unsigned long inode = SocketInode(theirs, ours);
  if (inode == 0 || pid <= 0) return false;
  const std::string link = "socket:[" + std::to_string(inode) + "]";
  if (HoldsSocket(pid, link)) return true;
  if (!groupToo) return false;
  // The pid serves as the group id here, so this finds other processes only when the pid is that
  // of a group's leader.
  for (pid_t member : GroupMembers(pid))
    if (HoldsSocket(member, link)) return true;
  return false;
}

}  // namespace exec
