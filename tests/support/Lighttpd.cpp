#include "support/Lighttpd.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace test {
namespace {

bool PortAccepts() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(80);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(s);
  return ok;
}

}  // namespace

Lighttpd::Lighttpd() {
  if (PortAccepts())
    throw std::runtime_error(
        "port 80 on 127.0.0.1 is already in use (the machine's own web server?); the tests never "
        "stop it: stop it yourself, for instance with systemctl stop lighttpd");
  m_docRoot = (m_dir.Path() / "www").string();
  std::filesystem::create_directories(m_docRoot);
  m_accessLog = m_dir.File("access.log");
  const std::string conf = m_dir.File("lighttpd.conf");
  {
    std::ofstream c(conf);
    c << "server.modules = (\"mod_access\", \"mod_accesslog\", \"mod_cgi\")\n"
      << "server.document-root = \"" << m_docRoot << "\"\n"
      << "server.bind = \"127.0.0.1\"\n"
      << "server.port = 80\n"
      << "server.errorlog = \"" << m_dir.File("error.log") << "\"\n"
      << "accesslog.filename = \"" << m_accessLog << "\"\n"
      << "accesslog.format = \"%h %m %U %q %s\"\n"
      << "server.upload-dirs = (\"" << m_dir.Path().string() << "\")\n"
      << "index-file.names = (\"index.html\")\n"
      << "mimetype.assign = (\".html\" => \"text/html\", \".txt\" => \"text/plain\")\n"
      << "cgi.assign = (\".cgi\" => \"/usr/bin/perl\", \".pl\" => \"/usr/bin/perl\")\n"
      // A script's answer goes to the client as fast as the client reads it, never buffered
      // whole in temporary files (an answer without end would fill the disk).
      << "server.stream-response-body = 2\n"
      // The request's address reaches a script as the client sent it (lighttpd would write
      // escaped letters and - . _ ~ back plainly), so tests see exactly what was sent.
      << "server.http-parseopts = (\"url-normalize\" => \"disable\")\n";
    // As root lighttpd keeps its user when none is named; naming root makes it refuse to start.
  }
  const char* argv[] = {"/usr/sbin/lighttpd", "-D", "-f", conf.c_str(), nullptr};
  // The server dies with the test process, so that a test that aborts (a sanitizer report)
  // does not leave port 80 taken for the tests after it. (The signal follows the thread that
  // starts the server: make it on the main thread.)
  // What it prints goes to a file, never to the test's own output that ctest waits on (a
  // script it started could keep that open).
  const int console = open(m_dir.File("console.log").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (console < 0 || null < 0) throw std::runtime_error("cannot open lighttpd's console log");
  const pid_t parent = getpid();
  m_pid = fork();
  if (m_pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);
    if (dup2(null, 0) < 0 || dup2(console, 1) < 0 || dup2(console, 2) < 0) _exit(127);
    execve(argv[0], const_cast<char**>(argv), environ);
    _exit(127);
  }
  close(console);
  close(null);
  if (m_pid < 0) throw std::runtime_error("cannot start /usr/sbin/lighttpd");
  // Readiness: the port accepts. Bounded; the server normally answers within milliseconds.
  for (int i = 0; i < 1000; ++i) {
    if (PortAccepts()) return;
    int status = 0;
    if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
      m_pid = -1;
      throw std::runtime_error("lighttpd exited at start; see " + m_dir.File("error.log") +
                               " and console.log (port 80 must be free and bindable)");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  throw std::runtime_error("lighttpd did not accept connections on 127.0.0.1:80");
}

Lighttpd::~Lighttpd() {
  if (m_pid > 0) {
    kill(m_pid, SIGTERM);
    int status = 0;
    waitpid(m_pid, &status, 0);
  }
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

std::string Lighttpd::EchoScript(const std::string& recordPath) {
  return "#!/usr/bin/perl\n"
         "binmode STDIN; binmode STDOUT;\n"
         "my $len = $ENV{CONTENT_LENGTH} || 0; my $body = '';\n"
         "read(STDIN, $body, $len) if $len > 0;\n"
         "my $rec = \"METHOD=$ENV{REQUEST_METHOD}\\nQUERY=$ENV{QUERY_STRING}\\n\""
         " . \"TYPE=\" . ($ENV{CONTENT_TYPE} // '') . \"\\nLENGTH=$len\\nBODY=$body\\n\";\n"
         "open(my $f, '>', '" + recordPath + "') or die; binmode $f; print $f $rec; close $f;\n"
         "print \"Content-Type: text/plain\\r\\n\\r\\n\"; print $rec;\n";
}

}  // namespace test
