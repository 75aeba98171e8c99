// A program that quits right after a request, as Morvane does when the window closes just after
// F6: the window's gate closes, then the process ends through the exit guard, as main() does.
//   RequestQuitProgram refused  the request goes to a port that refuses it; the program quits
//                               at once, while the request thread may still be loading libcurl
//   RequestQuitProgram hang     the request goes to a server of its own that takes it and never
//                               answers; the program quits once the server holds the request
// Exit status 0 when it ended as it should; 2 for a wrong use, 3 when the server's connection
// was still open after the end, 4 when the request never reached the server.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include "net/HttpRequest.h"
#include "platform/ExitGuard.h"
#include "platform/WindowGate.h"
#include "support/LoopbackPort.h"

namespace {

// The workspace as the request sees it; the window thread never runs its deliveries here.
class Host : public net::IServerRequestHost, public editor::IPaneText {
 public:
  net::ServerRequestFields ReadServerRequestFields() override { return {}; }
  editor::IPaneText& ServerPane() override { return *this; }
  int SetTextBytes(const char*, int length) override { return length; }
  int AppendBytes(const char*, int length) override { return length; }
};

bool Start(const std::shared_ptr<platform::CWindowGate>& gate, Host& host, int port) {
  // The program's own waits: only the end can cut a request to a silent server short.
  net::ServerRequestLimits limits;
  limits.nConnectPort = port;
  return net::StartServerRequest(
      gate, &host, limits,
      {"127.0.0.1/quit.cgi", "GET", codec::ScriptText("", codec::CharSet::Ascii),
       codec::CharSet::Ascii});
}

// Accepts the request's connection and reads its head; the connection, or -1.
int TakeRequest(int listening) {
  pollfd ready{listening, POLLIN, 0};
  if (poll(&ready, 1, 20000) != 1) return -1;
  const int fd = accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return -1;
  std::string head;
  char buf[1024];
  pollfd in{fd, POLLIN, 0};
  while (head.find("\r\n\r\n") == std::string::npos && poll(&in, 1, 20000) == 1) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    head.append(buf, static_cast<size_t>(n));
  }
  if (head.find("\r\n\r\n") != std::string::npos) return fd;
  close(fd);
  return -1;
}

// The client has closed its end: a read finds the end of the stream at once.
bool ClosedByClient(int fd) {
  pollfd in{fd, POLLIN, 0};
  char c = 0;
  return poll(&in, 1, 5000) == 1 && read(fd, &c, 1) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  static Host host;  // outlives the request threads, as the program's window outlives them
  auto gate = std::make_shared<platform::CWindowGate>([] {});
  int status = 0;
  if (std::strcmp(argv[1], "refused") == 0) {
    test::LoopbackPort refusing(test::LoopbackPort::kRefusing);
    if (!Start(gate, host, refusing.Port())) return 4;
    gate->Close();
    platform::CExitGuard::Shared().End();
  } else if (std::strcmp(argv[1], "hang") == 0) {
    test::LoopbackPort server(test::LoopbackPort::kListening);
    if (!Start(gate, host, server.Port())) return 4;
    const int fd = TakeRequest(server.Fd());
    if (fd < 0) return 4;
    gate->Close();
    platform::CExitGuard::Shared().End();
    if (!ClosedByClient(fd)) status = 3;
    close(fd);
  } else {
    return 2;
  }
  return status;
}
