// An event as the system's threads use them: set and reset by any thread, waited for with
// CWaitList. Manual-reset events stay set until reset; an auto-reset event is taken by the
// one wait that reports it. Created clear. Backed by an eventfd.
#pragma once

namespace platform {

class CEvent {
 public:
  explicit CEvent(bool bManualReset = true);
  ~CEvent();
  CEvent(const CEvent&) = delete;
  CEvent& operator=(const CEvent&) = delete;

  // False when the system gave no eventfd; such an event can neither be set nor waited for.
  bool IsValid() const { return m_fd >= 0; }
  bool IsManualReset() const { return m_bManualReset; }
  bool Set();
  bool Reset();
  bool IsSet() const;
  // For a wait that found the event set: an auto-reset event is cleared and true returned
  // only if this caller got it first; a manual-reset event stays set.
  bool Take();
  int Fd() const { return m_fd; }

 private:
  int m_fd;
  bool m_bManualReset;
};

}  // namespace platform
