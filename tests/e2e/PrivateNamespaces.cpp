#include "e2e/PrivateNamespaces.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace e2e {
namespace {

std::string g_failure;

std::string Failed(const std::string& what) { return what + ": " + std::strerror(errno); }

bool WriteFile(const char* path, const std::string& text) {
  const int fd = open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  const int e = errno;
  close(fd);
  errno = e;
  return ok;
}

bool LoopbackUp() {
  const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) return false;
  ifreq lo{};
  std::strcpy(lo.ifr_name, "lo");
  bool up = ioctl(s, SIOCGIFFLAGS, &lo) == 0;
  if (up) {
    lo.ifr_flags |= IFF_UP;
    up = ioctl(s, SIOCSIFFLAGS, &lo) == 0;
  }
  const int e = errno;
  close(s);
  errno = e;
  return up;
}

}  // namespace

std::string EnterPrivateNamespaces() {
  const uid_t uid = geteuid();
  const gid_t gid = getegid();
  if (uid != 0) {
    if (unshare(CLONE_NEWUSER) != 0) return Failed("unshare(CLONE_NEWUSER)");
    // The same user and group inside: the program sees no difference.
    if (!WriteFile("/proc/self/setgroups", "deny")) return Failed("/proc/self/setgroups");
    const std::string u = std::to_string(uid), g = std::to_string(gid);
    if (!WriteFile("/proc/self/uid_map", u + " " + u + " 1")) return Failed("/proc/self/uid_map");
    if (!WriteFile("/proc/self/gid_map", g + " " + g + " 1")) return Failed("/proc/self/gid_map");
  }
  if (unshare(CLONE_NEWNET) != 0) return Failed("unshare(CLONE_NEWNET)");
  // A new network has only its loopback, and that one down.
  if (!LoopbackUp()) return Failed("bringing up lo");
  if (uid != 0) {
    // Port 80 of this network is anyone's, and nothing here keeps a privilege: what the
    // capabilities of the new user namespace would allow is given up.
    if (!WriteFile("/proc/sys/net/ipv4/ip_unprivileged_port_start", "80"))
      return Failed("ip_unprivileged_port_start");
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capset, &header, data) != 0) return Failed("capset");
  }
  return {};
}

const std::string& PrivateNamespacesFailure() { return g_failure; }
void SetPrivateNamespacesFailure(const std::string& reason) { g_failure = reason; }

}  // namespace e2e
