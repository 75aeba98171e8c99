// A real web server for the tests: lighttpd with mod_cgi on 127.0.0.1 (.cgi and .pl by perl,
// or .cgi started as a program itself; .php by php-cgi), with its own
// configuration, document root and logs in a temporary folder. It listens on port 80 when this
// process may have it, otherwise on a free port (a user who is not root, the port taken): the
// Server pane's requests then reach it through their connect port (net::ServerRequestLimits),
// the browser's through an address with the port (Address()).
#pragma once

#include <sys/types.h>
#include <string>

#include "support/TempDir.h"

namespace test {

class Lighttpd {
 public:
  // How the server starts a .cgi: through perl, or the file itself as a program (an empty
  // interpreter, so that its mode and its "#!" line count).
  enum class Cgi { ByPerl, Direct };

  // Starts the server on a socket of its own and waits until it answers. Throws
  // std::runtime_error with the reason when it cannot: tests fail, never skip.
  explicit Lighttpd(Cgi cgi = Cgi::ByPerl);
  ~Lighttpd();
  Lighttpd(const Lighttpd&) = delete;
  Lighttpd& operator=(const Lighttpd&) = delete;

  const std::string& DocRoot() const { return m_docRoot; }
  const std::string& AccessLog() const { return m_accessLog; }
  // Where the server writes its errors and the scripts' standard error.
  std::string ErrorLog() const { return m_dir.File("error.log"); }
  int Port() const { return m_port; }
  // `host` with the server's port when it is not 80: "127.0.0.1", "localhost:40123".
  std::string Address(const std::string& host = "127.0.0.1") const;
  // Writes a file below the document root (folders made as needed); scripts get mode 0755.
  std::string WriteFile(const std::string& relPath, const std::string& bytes) const;
  // Sends `request` to the server exactly as given (a client's own request, byte for byte) and
  // returns the whole answer, headers included; waits at most 10 s. Throws std::runtime_error
  // when the server cannot be reached.
  std::string Fetch(const std::string& request) const;
  // A Perl CGI that records what it received (method, query, content type and length, body)
  // into `recordPath` and echoes it as text/plain.
  static std::string EchoScript(const std::string& recordPath);

 private:
  TempDir m_dir;
  std::string m_docRoot;
  std::string m_accessLog;
  int m_port = 0;
  pid_t m_pid = -1;
};

}  // namespace test
