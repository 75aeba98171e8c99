// The Server pane's requests under way, so that the user can stop them (Esc). Kept and asked
// on the window thread; each request's thread holds its own ticket.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "net/TransferStop.h"

namespace net {

class CServerRequests {
 public:
  // One request, from its start until its transfer is over.
  struct Ticket {
    CTransferStop stop;  // the transfer's sockets; a stop before they open refuses them
    std::atomic<bool> bCancelled{false};
    std::atomic<bool> bDone{false};  // set by the request thread once the transfer is over
  };

  // A request about to start.
  std::shared_ptr<Ticket> Begin();
  // Whether a request's transfer is still under way.
  bool InFlight();
  // Stops every transfer under way at once; each request then shows what came so far. False
  // when there was none.
  bool CancelAll();

 private:
  void DropDone();

  std::vector<std::shared_ptr<Ticket>> m_tickets;
};

}  // namespace net
