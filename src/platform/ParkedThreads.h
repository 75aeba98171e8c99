// Threads that wait for work once they have done some, so that a request the user starts does
// not wait for a new thread to be made and scheduled first. A task is handed to a waiting
// thread when there is one and to a new thread otherwise: tasks never wait for each other.
// A task runs inside a scope of the program's exit guard: the process's end waits for it (and
// stops it, through a scope of its own), and a thread that ends is joined, not left running.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

namespace platform {

class CParkedThreads {
 public:
  // Threads kept waiting once their task is done; more end.
  explicit CParkedThreads(size_t keep) : m_nKeep(keep) {}
  CParkedThreads(const CParkedThreads&) = delete;
  CParkedThreads& operator=(const CParkedThreads&) = delete;

  // Runs `task` on a thread of its own; false when no thread could be made for it.
  bool Run(std::function<void()> task);

  // The threads of the program's life: never destroyed, so none waits on a destroyed
  // condition at exit.
  static CParkedThreads& Shared();

 private:
  void Serve(std::function<void()> task);

  const size_t m_nKeep;
  std::mutex m_mutex;
  std::condition_variable m_cv;
  std::deque<std::function<void()>> m_tasks;  // handed over, not yet taken
  size_t m_nWaiting = 0;                      // threads waiting for a task
  std::list<std::thread> m_threads;           // every thread until it ends
};

}  // namespace platform
