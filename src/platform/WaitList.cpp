/*
 * Waits with poll on a list of descriptors until one is ready or a deadline passes. The Add
 * methods fill the list, and a source's position is both its precedence and the result Wait
 * returns. Wait rebuilds the poll set each round, because a signal, or an event that another
 * waiter took first, sends it round again. WaitForAny does all this for one call with a temporary
 * list.
 */
#include "platform/WaitList.h"

#include <poll.h>

#include <cerrno>
#include <chrono>
#include <climits>

namespace platform {

int CWaitList::Add(int fd, short events, CEvent* event) {
  m_sources.push_back({fd, events, event});
  return static_cast<int>(m_sources.size()) - 1;
}

int CWaitList::AddEvent(CEvent& event) { return Add(event.Fd(), POLLIN, &event); }
int CWaitList::AddProcess(int pidfd) { return Add(pidfd, POLLIN, nullptr); }
int CWaitList::AddReadable(int fd) { return Add(fd, POLLIN, nullptr); }
int CWaitList::AddWritable(int fd) { return Add(fd, POLLOUT, nullptr); }

int CWaitList::Wait(int64_t timeoutMs) const {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  std::vector<pollfd> fds(m_sources.size());
  for (;;) {
    for (size_t i = 0; i < m_sources.size(); ++i)
      fds[i] = {m_sources[i].fd, m_sources[i].events, 0};
    int ms = -1;
    if (timeoutMs >= 0) {
      // Rounded up: with 0.4 ms left, rounding down would give 0 and spin until the deadline.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      ms =
          left.count() <= 0 ? 0 : static_cast<int>(left.count() > INT_MAX ? INT_MAX : left.count());
    }
    const int ready = poll(fds.data(), fds.size(), ms);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return kWaitFailed;
    }
    for (size_t i = 0; i < fds.size(); ++i) {
      const short got = fds[i].revents;
      if (got == 0) continue;
      if (got & POLLNVAL) return kWaitFailed;
      // Another waiter may have taken an auto-reset event first: wait on.
      if (m_sources[i].event && !m_sources[i].event->Take()) continue;
      return static_cast<int>(i);
    }
    // A limit above INT_MAX ms is polled in pieces, so poll returning 0 is not yet the deadline.
    if (timeoutMs >= 0 && ready == 0 && Clock::now() >= deadline) return kWaitTimeout;
  }
}

int WaitForAny(std::initializer_list<CEvent*> events, int pidfd, int64_t timeoutMs) {
  CWaitList list;
  for (CEvent* e : events) list.AddEvent(*e);
  if (pidfd >= 0) list.AddProcess(pidfd);
  return list.Wait(timeoutMs);
}

}  // namespace platform
