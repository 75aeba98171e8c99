#include "platform/ExitGuard.h"

namespace platform {

CExitGuard::CScope::CScope(CExitGuard& guard, std::function<void()> stop)
    : m_guard(guard), m_stop(std::move(stop)) {
  std::lock_guard<std::mutex> lock(guard.m_mutex);
  if (guard.m_bEnding) return;
  m_bEntered = true;
  m_pNext = guard.m_pFirst;
  if (m_pNext) m_pNext->m_pPrev = this;
  guard.m_pFirst = this;
}

CExitGuard::CScope::~CScope() {
  if (!m_bEntered) return;
  std::lock_guard<std::mutex> lock(m_guard.m_mutex);
  if (m_pPrev)
    m_pPrev->m_pNext = m_pNext;
  else
    m_guard.m_pFirst = m_pNext;
  if (m_pNext) m_pNext->m_pPrev = m_pPrev;
  if (!m_guard.m_pFirst) m_guard.m_cv.notify_all();
}

void CExitGuard::End() {
  std::unique_lock<std::mutex> lock(m_mutex);
  if (!m_bEnding) {
    m_bEnding = true;
    for (CScope* scope = m_pFirst; scope; scope = scope->m_pNext)
      if (scope->m_stop) scope->m_stop();
  }
  m_cv.wait(lock, [this] { return m_pFirst == nullptr; });
  lock.unlock();
  JoinAdopted();  // no scope is left to adopt another one
}

void CExitGuard::JoinAdopted() {
  std::thread last;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    last = std::move(m_adopted);
  }
  if (last.joinable()) last.join();
}

void CExitGuard::Adopt(std::thread thread) {
  std::thread earlier;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    earlier = std::move(m_adopted);
    m_adopted = std::move(thread);
  }
  // Out of the lock: that thread may still be leaving its scope.
  if (earlier.joinable()) earlier.join();
}

CExitGuard& CExitGuard::Shared() {
  static CExitGuard* const guard = new CExitGuard;
  // A process that ends without End() (a test) still joins the last thread handed over.
  static const struct Joiner {
    ~Joiner() { guard->JoinAdopted(); }
  } joiner;
  return *guard;
}

}  // namespace platform
