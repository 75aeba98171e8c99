// A port of 127.0.0.1 for a test's own server, held while the object lives.
#pragma once

namespace test {

class LoopbackPort {
 public:
  enum Kind {
    // A listening socket: on port 80 when this process may bind it and it is free (the
    // program's requests always go there), otherwise on a free port the system picks.
    kListening,
    // A free port held bound but never listening: a connection to it is refused.
    kRefusing,
  };
  // Throws std::runtime_error when no socket can be made.
  explicit LoopbackPort(Kind kind);
  ~LoopbackPort();
  LoopbackPort(const LoopbackPort&) = delete;
  LoopbackPort& operator=(const LoopbackPort&) = delete;

  int Port() const { return m_port; }
  int Fd() const { return m_fd; }
  // Hands the socket (close-on-exec) to the caller, who closes it.
  int Release();

 private:
  int m_fd = -1;
  int m_port = 0;
};

}  // namespace test
