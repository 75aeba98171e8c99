// One wait over events, a process's end, descriptors ready for reading or writing and a time
// limit. The sources are given in order of precedence: when several are ready, the first
// added wins.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "platform/Event.h"

namespace platform {

constexpr int kWaitTimeout = -1;
constexpr int kWaitFailed = -2;

class CWaitList {
 public:
  // Each returns the source's index, the value Wait reports for it.
  int AddEvent(CEvent& event);
  // Ready when the process of this pidfd has ended.
  int AddProcess(int pidfd);
  // Ready when a read will not block (data, end of file or an error).
  int AddReadable(int fd);
  // Ready when a write will not block (room, or the reader is gone).
  int AddWritable(int fd);

  // The index of the first ready source, kWaitTimeout after `timeoutMs` (negative: no
  // limit), or kWaitFailed. An auto-reset event that is reported has been taken.
  int Wait(int64_t timeoutMs) const;

 private:
  struct Source {
    int fd;
    short events;
    CEvent* event;
  };
  int Add(int fd, short events, CEvent* event);
  std::vector<Source> m_sources;
};

// The common case: events in order of precedence, then optionally a process end (pidfd, or
// -1 for none). Returns the event's position, events.size() for the process, kWaitTimeout
// or kWaitFailed.
int WaitForAny(std::initializer_list<CEvent*> events, int pidfd, int64_t timeoutMs);

}  // namespace platform
