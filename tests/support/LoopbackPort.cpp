#include "support/LoopbackPort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace test {
namespace {

// A socket bound to 127.0.0.1:port, or -1 with errno set.
int BoundSocket(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    const int e = errno;
    close(fd);
    errno = e;
    return -1;
  }
  return fd;
}

}  // namespace

LoopbackPort::LoopbackPort(Kind kind) {
  auto fail = [this](const char* what) {
    const std::string reason = std::string(what) + ": " + std::strerror(errno);
    if (m_fd >= 0) close(m_fd);
    throw std::runtime_error(reason);
  };
  // Port 80 is refused to a user who is not root (EACCES) and taken by any web server of the
  // machine or another test run (EADDRINUSE); a free port serves as well then.
  if (kind == kListening) {
    m_fd = BoundSocket(80);
    if (m_fd >= 0 && listen(m_fd, 64) != 0) fail("cannot listen on 127.0.0.1:80");
  }
  if (m_fd < 0) {
    m_fd = BoundSocket(0);
    if (m_fd < 0) fail("cannot bind a socket on 127.0.0.1");
    if (kind == kListening && listen(m_fd, 64) != 0) fail("cannot listen on 127.0.0.1");
  }
  sockaddr_in a{};
  socklen_t length = sizeof a;
  if (getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &length) != 0) fail("getsockname");
  m_port = ntohs(a.sin_port);
}

LoopbackPort::~LoopbackPort() {
  if (m_fd >= 0) close(m_fd);
}

int LoopbackPort::Release() {
  const int fd = m_fd;
  m_fd = -1;
  return fd;
}

}  // namespace test
