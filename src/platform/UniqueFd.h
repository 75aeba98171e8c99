// A file descriptor owned by value: closed exactly once, when replaced or destroyed.
#pragma once

#include <unistd.h>

#include <utility>

namespace platform {

class CUniqueFd {
 public:
  CUniqueFd() = default;
  explicit CUniqueFd(int fd) : m_fd(fd) {}
  ~CUniqueFd() { Close(); }
  CUniqueFd(CUniqueFd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
  CUniqueFd& operator=(CUniqueFd&& other) noexcept {
    // `other` is emptied first, so only this object will close the descriptor.
    if (this != &other) Reset(std::exchange(other.m_fd, -1));
    return *this;
  }
  CUniqueFd(const CUniqueFd&) = delete;
  CUniqueFd& operator=(const CUniqueFd&) = delete;

  int Get() const { return m_fd; }
  bool IsOpen() const { return m_fd >= 0; }
  // The caller must now close the descriptor; the destructor will find -1 and do nothing.
  int Release() { return std::exchange(m_fd, -1); }
  // `fd` must not be the descriptor already held: that would be closed, then kept.
  void Reset(int fd = -1) {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = fd;
  }
  void Close() { Reset(); }

 private:
  int m_fd = -1;
};

}  // namespace platform
