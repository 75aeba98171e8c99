#include "support/Lighttpd.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "support/LoopbackPort.h"

extern char** environ;

namespace test {
namespace {

// Asks the server for a page and waits (bounded) for the first bytes of its answer; the listening
// socket exists before the server does, so a connection alone says nothing. False when the
// server ended first.
bool Answers(int port, pid_t server) {
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const char probe[] = "GET / HTTP/1.0\r\n\r\n";
  bool answered = false;
  if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      write(s, probe, sizeof probe - 1) == static_cast<ssize_t>(sizeof probe - 1)) {
    for (int i = 0; i < 1000 && !answered; ++i) {  // 10 s
      pollfd p = {s, POLLIN, 0};
      char c = 0;
      if (poll(&p, 1, 10) > 0) {
        answered = read(s, &c, 1) == 1;
        break;
      }
      int status = 0;
      if (waitpid(server, &status, WNOHANG) == server) break;
    }
  }
  close(s);
  return answered;
}

}  // namespace

Lighttpd::Lighttpd(Cgi cgi) {
  // The socket is made here and handed to the server (as systemd would), so the port is known
  // and held before the server starts: no other server can be mistaken for this one.
  LoopbackPort listener(LoopbackPort::kListening);
  m_port = listener.Port();
  m_docRoot = (m_dir.Path() / "www").string();
  std::filesystem::create_directories(m_docRoot);
  m_accessLog = m_dir.File("access.log");
  const std::string conf = m_dir.File("lighttpd.conf");
  {
    std::ofstream c(conf);
    c << "server.modules = (\"mod_access\", \"mod_accesslog\", \"mod_cgi\")\n"
      << "server.document-root = \"" << m_docRoot
      << "\"\n"
      // The address of the socket handed over; a socket not named here would be made anew.
      << "server.systemd-socket-activation = \"enable\"\n"
      << "server.bind = \"127.0.0.1\"\n"
      << "server.port = " << m_port << "\n"
      << "server.errorlog = \"" << m_dir.File("error.log") << "\"\n"
      << "accesslog.filename = \"" << m_accessLog << "\"\n"
      << "accesslog.format = \"%h %m %U %q %s\"\n"
      << "server.upload-dirs = (\"" << m_dir.Path().string() << "\")\n"
      << "index-file.names = (\"index.html\")\n"
      << "mimetype.assign = (\".html\" => \"text/html\", \".txt\" => \"text/plain\")\n"
      << "cgi.assign = (\".cgi\" => \"" << (cgi == Cgi::Direct ? "" : "/usr/bin/perl")
      << "\", \".pl\" => \"/usr/bin/perl\",\n"
      << "              \".php\" => \"/usr/bin/php-cgi\")\n"
      // A script's answer goes to the client as fast as the client reads it, never buffered
      // whole in temporary files (an answer without end would fill the disk).
      << "server.stream-response-body = 2\n"
      // The request's address reaches a script as the client sent it (lighttpd would write
      // escaped letters and - . _ ~ back plainly), so tests see exactly what was sent.
      << "server.http-parseopts = (\"url-normalize\" => \"disable\")\n";
    // As root lighttpd keeps its user when none is named; naming root makes it refuse to start.
  }
  const char* argv[] = {"/usr/sbin/lighttpd", "-D", "-f", conf.c_str(), nullptr};
  // The environment of socket activation: the socket as descriptor 3, for the server's own
  // process id, which the child writes into place (no allocation after fork).
  std::vector<std::string> vars;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "LISTEN_", 7) != 0) vars.emplace_back(*e);
  vars.emplace_back("LISTEN_FDS=1");
  vars.emplace_back("LISTEN_PID=" + std::string(20, '\0'));
  std::vector<char*> envp;
  for (std::string& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);
  char* pidDigits = vars.back().data() + 11;
  // The server dies with the test process, so that a test that aborts (a sanitizer report)
  // does not leave its port taken. (The signal follows the thread that starts the server:
  // make it on the main thread.)
  // What it prints goes to a file, never to the test's own output that ctest waits on (a
  // script it started could keep that open).
  const int console = open(m_dir.File("console.log").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
  // Its standard error, which the scripts it starts inherit, is the error log, as a server
  // started as a daemon has it: a script's die message lands there.
  const int errors =
      open(m_dir.File("error.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (console < 0 || null < 0 || errors < 0)
    throw std::runtime_error("cannot open lighttpd's console log");
  const int listening = listener.Fd();
  const pid_t parent = getpid();
  m_pid = fork();
  if (m_pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);
    if (dup2(null, 0) < 0 || dup2(console, 1) < 0 || dup2(errors, 2) < 0) _exit(127);
    // dup2 clears close-on-exec, except on a descriptor that is 3 already.
    if (listening == 3 ? fcntl(3, F_SETFD, 0) != 0 : dup2(listening, 3) < 0) _exit(127);
    char digits[20];
    int n = 0;
    for (pid_t pid = getpid(); pid > 0 && n < 20; pid /= 10)
      digits[n++] = static_cast<char>('0' + pid % 10);
    for (int i = 0; i < n; ++i) pidDigits[i] = digits[n - 1 - i];
    execve(argv[0], const_cast<char**>(argv), envp.data());
    _exit(127);
  }
  close(console);
  close(null);
  close(errors);
  if (m_pid < 0) throw std::runtime_error("cannot start /usr/sbin/lighttpd");
  // Only the server holds the socket from here: the port is free again once it ends.
  close(listener.Release());
  if (Answers(m_port, m_pid)) return;
  int status = 0;
  const bool ended = waitpid(m_pid, &status, WNOHANG) == m_pid;
  if (!ended) {
    kill(m_pid, SIGTERM);
    waitpid(m_pid, &status, 0);
  }
  m_pid = -1;
  throw std::runtime_error(
      std::string(ended ? "lighttpd exited at start" : "lighttpd does not answer") +
      " on 127.0.0.1:" + std::to_string(m_port) + "; see " + m_dir.File("error.log") +
      " and console.log");
}

Lighttpd::~Lighttpd() {
  if (m_pid > 0) {
    kill(m_pid, SIGTERM);
    int status = 0;
    waitpid(m_pid, &status, 0);
  }
}

std::string Lighttpd::Address(const std::string& host) const {
  return m_port == 80 ? host : host + ":" + std::to_string(m_port);
}

std::string Lighttpd::WriteFile(const std::string& relPath, const std::string& bytes) const {
  std::filesystem::path p = std::filesystem::path(m_docRoot) / relPath;
  std::filesystem::create_directories(p.parent_path());
  {
    std::ofstream out(p, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  chmod(p.c_str(), 0755);
  return p.string();
}

std::string Lighttpd::Fetch(const std::string& request) const {
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) throw std::runtime_error("no socket for a request to lighttpd");
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(m_port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(s);
    throw std::runtime_error("lighttpd refuses a connection");
  }
  for (size_t sent = 0; sent < request.size();) {
    const ssize_t n = write(s, request.data() + sent, request.size() - sent);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  // The answer ends when the server closes the connection (the request asks it to).
  std::string answer;
  for (int i = 0; i < 1000; ++i) {  // 10 s
    pollfd p = {s, POLLIN, 0};
    if (poll(&p, 1, 10) <= 0) continue;
    char buf[4096];
    const ssize_t n = read(s, buf, sizeof buf);
    if (n <= 0) break;
    answer.append(buf, static_cast<size_t>(n));
  }
  close(s);
  return answer;
}

std::string Lighttpd::EchoScript(const std::string& recordPath) {
  return "#!/usr/bin/perl\n"
         "binmode STDIN; binmode STDOUT;\n"
         "my $len = $ENV{CONTENT_LENGTH} || 0; my $body = '';\n"
         "read(STDIN, $body, $len) if $len > 0;\n"
         "my $rec = \"METHOD=$ENV{REQUEST_METHOD}\\nQUERY=$ENV{QUERY_STRING}\\n\""
         " . \"TYPE=\" . ($ENV{CONTENT_TYPE} // '') . \"\\nLENGTH=$len\\nBODY=$body\\n\";\n"
         "open(my $f, '>', '" +
         recordPath +
         "') or die; binmode $f; print $f $rec; close $f;\n"
         "print \"Content-Type: text/plain\\r\\n\\r\\n\"; print $rec;\n";
}

}  // namespace test
