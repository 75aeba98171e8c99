// A worker thread of a test, running one task that gives a number, such as a request's thread
// procedure. The test ends it (closing the gate it delivers through) and waits for it within a
// limit; a worker still running when the object goes is left behind, detached, rather than
// hanging the test. Hand the task what it uses as shared pointers so that it outlives the test.
#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <thread>

namespace test {

class WorkerThread {
 public:
  explicit WorkerThread(std::function<int()> task);
  ~WorkerThread();
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // True once the task has ended, waiting at most `limit`.
  bool WaitFor(std::chrono::milliseconds limit);
  // The task's result, once WaitFor has said it ended.
  int Result();

 private:
  std::shared_future<int> m_result;  // read by Result and again when the object goes
  std::thread m_thread;
};

}  // namespace test
