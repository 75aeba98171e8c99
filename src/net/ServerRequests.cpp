/*
 * Tickets sit in a list that is swept of finished ones at the start of every public call, so the
 * end of a request needs no call to remove it.
 */
#include "net/ServerRequests.h"

#include <algorithm>

namespace net {

std::shared_ptr<CServerRequests::Ticket> CServerRequests::Begin() {
  DropDone();
  m_tickets.push_back(std::make_shared<Ticket>());
  return m_tickets.back();
}

bool CServerRequests::InFlight() {
  DropDone();
  return !m_tickets.empty();
}

bool CServerRequests::CancelAll() {
  DropDone();
  for (const std::shared_ptr<Ticket>& ticket : m_tickets) {
    // Set before the sockets go down, so a wait woken by the shutdown can already find it.
    ticket->bCancelled = true;
    ticket->stop.Stop();
  }
  const bool any = !m_tickets.empty();
  m_tickets.clear();  // each thread keeps its own ticket
  return any;
}

void CServerRequests::DropDone() {
  m_tickets.erase(std::remove_if(m_tickets.begin(), m_tickets.end(),
                                 [](const std::shared_ptr<Ticket>& t) { return t->bDone.load(); }),
                  m_tickets.end());
}

}  // namespace net
