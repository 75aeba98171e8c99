// A real web server for the tests: lighttpd with mod_cgi on 127.0.0.1 port 80, with its own
// configuration, document root and logs in a temporary folder. Tests that use it carry the
// ctest resource lock "port80" (see morvane_*_test(... PORT80)).
#pragma once

#include <string>
#include <sys/types.h>

#include "support/TempDir.h"

namespace test {

class Lighttpd {
 public:
  // Starts the server and waits until it accepts connections. Throws std::runtime_error with
  // the reason when it cannot (for instance when port 80 is taken): tests fail, never skip.
  Lighttpd();
  ~Lighttpd();
  Lighttpd(const Lighttpd&) = delete;
  Lighttpd& operator=(const Lighttpd&) = delete;

  const std::string& DocRoot() const { return m_docRoot; }
  const std::string& AccessLog() const { return m_accessLog; }
  // Writes a file below the document root (folders made as needed); scripts get mode 0755.
  std::string WriteFile(const std::string& relPath, const std::string& bytes) const;
  // A Perl CGI that records what it received (method, query, content type and length, body)
  // into `recordPath` and echoes it as text/plain.
  static std::string EchoScript(const std::string& recordPath);

 private:
  TempDir m_dir;
  std::string m_docRoot;
  std::string m_accessLog;
  pid_t m_pid = -1;
};

}  // namespace test
