/*
 * Hands functions from other threads to the thread that constructed the gate. Invoke and Post
 * queue a task and call the wake function; RunPending then has to run on the window thread to
 * empty the queue. The mutex guards the queue, the open flag and each task's done and ran marks.
 */
#include "platform/WindowGate.h"

namespace platform {

CWindowGate::CWindowGate(std::function<void()> wake)
    : m_wake(std::move(wake)), m_windowThread(std::this_thread::get_id()) {}

bool CWindowGate::Invoke(const std::function<void()>& fn) {
  // Run directly: a queued task would leave this thread waiting for a RunPending only it can make.
  if (IsWindowThread()) {
    if (!IsOpen()) return false;
    fn();
    return true;
  }
  auto task = std::make_shared<Task>();
  task->fn = &fn;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_open) return false;
    m_queue.push_back(task);
  }
  m_wake();
  std::unique_lock<std::mutex> lock(m_mutex);
  m_cv.wait(lock, [&] { return task->done; });
  return task->ran;
}

void CWindowGate::Post(std::function<void()> fn) {
  auto task = std::make_shared<Task>();
  task->owned = std::move(fn);
  task->fn = &task->owned;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_open) return;
    m_queue.push_back(std::move(task));
  }
  m_wake();
}

void CWindowGate::RunPending() {
  for (;;) {
    std::shared_ptr<Task> task;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (m_queue.empty() || !m_open) return;
      task = m_queue.front();
      m_queue.pop_front();
    }
    // The caller is blocked in Invoke, so the function it passed is alive; a posted one is
    // the task's own.
    (*task->fn)();
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      task->ran = true;
      task->done = true;
    }
    m_cv.notify_all();
  }
}

void CWindowGate::Close() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_open = false;
    // Wakes blocked Invoke callers with ran still false, so they return false; posted functions
    // are dropped unrun.
    for (auto& t : m_queue) t->done = true;
    m_queue.clear();
  }
  m_cv.notify_all();
}

bool CWindowGate::IsOpen() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_open;
}

}  // namespace platform
