#include "platform/ParkedThreads.h"

#include <system_error>
#include <thread>

namespace platform {

bool CParkedThreads::Run(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Each waiting thread takes at most one of the tasks handed over.
    if (m_nWaiting > m_tasks.size()) {
      m_tasks.push_back(std::move(task));
      m_cv.notify_one();
      return true;
    }
  }
  try {
    std::thread([this, task = std::move(task)]() mutable { Serve(std::move(task)); }).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

void CParkedThreads::Serve(std::function<void()> task) {
  for (;;) {
    task();
    task = nullptr;  // what it holds goes now, not when the next task comes
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_nWaiting >= m_nKeep) return;
    ++m_nWaiting;
    m_cv.wait(lock, [&] { return !m_tasks.empty(); });
    --m_nWaiting;
    task = std::move(m_tasks.front());
    m_tasks.pop_front();
  }
}

CParkedThreads& CParkedThreads::Shared() {
  static CParkedThreads* const threads = new CParkedThreads(4);
  return *threads;
}

}  // namespace platform
