/*
 * Runs a task on its own thread and passes its number back through a promise, whose future also
 * tells whether the task has ended.
 */
#include "support/WorkerThread.h"

#include <utility>

namespace test {

WorkerThread::WorkerThread(std::function<int()> task) {
  std::promise<int> result;
  m_result = result.get_future().share();
  m_thread = std::thread(
      [task = std::move(task), r = std::move(result)]() mutable { r.set_value(task()); });
}

WorkerThread::~WorkerThread() {
  // Joins only when the result is already there, so the destructor does not wait for a running
  // task.
  if (WaitFor(std::chrono::milliseconds::zero()))
    m_thread.join();
  else
    m_thread.detach();  // keeps what its task holds
}

bool WorkerThread::WaitFor(std::chrono::milliseconds limit) {
  return m_result.wait_for(limit) == std::future_status::ready;
}

int WorkerThread::Result() { return m_result.get(); }

}  // namespace test
