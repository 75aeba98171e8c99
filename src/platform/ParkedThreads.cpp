#include "platform/ParkedThreads.h"

#include <unistd.h>

#include <algorithm>
#include <system_error>

#include "platform/ExitGuard.h"

namespace platform {

bool CParkedThreads::Run(std::function<void()> task) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Each waiting thread takes at most one of the tasks handed over.
  if (m_nWaiting > m_tasks.size()) {
    m_tasks.push_back(std::move(task));
    m_cv.notify_one();
    return true;
  }
  // Kept by the pool until the thread ends, and made under the lock, so that the new thread
  // finds its own handle there.
  m_threads.emplace_back();
  try {
    m_threads.back() =
        std::thread([this, task = std::move(task)]() mutable { Serve(std::move(task)); });
    return true;
  } catch (const std::system_error&) {
    m_threads.pop_back();
    return false;
  }
}

void CParkedThreads::Serve(std::function<void()> task) {
  for (;;) {
    {
      // The process's end waits for the task, for what it holds to go, and for a thread that
      // then ends to be handed over to be joined.
      CExitGuard::CScope running(CExitGuard::Shared());
      if (!running.Entered()) {
        // The process is ending: nothing more runs here; the thread waits for the end.
        for (;;) pause();
      }
      task();
      task = nullptr;  // what it holds goes now, not when the next task comes
      std::unique_lock<std::mutex> lock(m_mutex);
      if (m_nWaiting >= m_nKeep) {
        const auto self = std::find_if(m_threads.begin(), m_threads.end(), [](const auto& t) {
          return t.get_id() == std::this_thread::get_id();
        });
        std::thread own = std::move(*self);
        m_threads.erase(self);
        lock.unlock();
        CExitGuard::Shared().Adopt(std::move(own));
        return;
      }
      ++m_nWaiting;  // out of the scope from here: a waiting thread holds nothing up
    }
    std::unique_lock<std::mutex> lock(m_mutex);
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
