/*
 * Keeps an event's state in the counter of a nonblocking eventfd: a count above zero means set,
 * and a read zeroes it, so several Set calls collapse into one.
 */
#include "platform/Event.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace platform {

CEvent::CEvent(bool bManualReset)
    : m_fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), m_bManualReset(bManualReset) {}

CEvent::~CEvent() {
  if (m_fd >= 0) close(m_fd);
}

bool CEvent::Set() {
  const uint64_t one = 1;
  if (write(m_fd, &one, sizeof one) == sizeof one) return true;
  return errno == EAGAIN;  // the counter is at its limit: set anyway
}

bool CEvent::Reset() {
  uint64_t value;
  if (read(m_fd, &value, sizeof value) == sizeof value) return true;
  return errno == EAGAIN;  // already clear
}

bool CEvent::IsSet() const {
  pollfd p{m_fd, POLLIN, 0};
  return poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

bool CEvent::Take() {
  if (m_bManualReset) return IsSet();
  uint64_t value;
  // The read tests and clears in one step, so of several threads woken together just one gets the
  // eight bytes.
  return read(m_fd, &value, sizeof value) == sizeof value;
}

}  // namespace platform
