/*
 * Hooks a curl handle's opening and closing of sockets, so that the open descriptors are listed
 * under a mutex where another thread can shut them down.
 */
#include "net/TransferStop.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace net {

void CTransferStop::Attach(const CCurlLibrary& curl, CURL* handle) {
  curl.easy_setopt(handle, CURLOPT_OPENSOCKETFUNCTION, OnOpen);
  curl.easy_setopt(handle, CURLOPT_OPENSOCKETDATA, this);
  curl.easy_setopt(handle, CURLOPT_CLOSESOCKETFUNCTION, OnClose);
  curl.easy_setopt(handle, CURLOPT_CLOSESOCKETDATA, this);
}

void CTransferStop::Stop() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_bStopped = true;
  // Shut down but not closed: the descriptor stays valid until curl closes it through OnClose,
  // which also takes it off the list.
  for (const curl_socket_t fd : m_fds) shutdown(fd, SHUT_RDWR);
}

curl_socket_t CTransferStop::OnOpen(void* self, curlsocktype, curl_sockaddr* address) {
  auto* stop = static_cast<CTransferStop*>(self);
  std::lock_guard<std::mutex> lock(stop->m_mutex);
  if (stop->m_bStopped) return CURL_SOCKET_BAD;
  // Not inherited by the scripts the program starts.
  const curl_socket_t fd =
      socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
  if (fd == CURL_SOCKET_BAD) return fd;
  try {
    stop->m_fds.push_back(fd);
  } catch (...) {
    // Stop() could never reach a socket missing from the list, and no exception may pass through
    // curl's C code.
    close(fd);
    return CURL_SOCKET_BAD;
  }
  return fd;
}

int CTransferStop::OnClose(void* self, curl_socket_t fd) {
  auto* stop = static_cast<CTransferStop*>(self);
  std::lock_guard<std::mutex> lock(stop->m_mutex);
  stop->m_fds.erase(std::remove(stop->m_fds.begin(), stop->m_fds.end(), fd), stop->m_fds.end());
  return close(fd);
}

}  // namespace net
