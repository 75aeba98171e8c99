// Ending a transfer at once from another thread: the client opens its sockets through here, and
// Stop() shuts them down, which wakes the client's wait whatever it waits for (the connection,
// the answer, room to send). A socket it would open after that is refused.
#pragma once

#include <curl/curl.h>

#include <mutex>
#include <vector>

#include "net/CurlLibrary.h"

namespace net {

class CTransferStop {
 public:
  CTransferStop() = default;
  CTransferStop(const CTransferStop&) = delete;
  CTransferStop& operator=(const CTransferStop&) = delete;

  // The handle opens and closes its sockets here from now on; this outlives the handle.
  void Attach(const CCurlLibrary& curl, CURL* handle);
  // Any thread, any number of times; never blocks for long.
  void Stop();

 private:
  static curl_socket_t OnOpen(void* self, curlsocktype purpose, curl_sockaddr* address);
  static int OnClose(void* self, curl_socket_t fd);

  std::mutex m_mutex;  // held while a socket opens or closes: no number is reused
  std::vector<curl_socket_t> m_fds;
  bool m_bStopped = false;
};

}  // namespace net
