// Delivery of work from worker threads to the window thread.
//
// A worker hands a call to Invoke() and waits until the window thread has run it. The gate
// is open while the workspace window exists; Close() (on the window thread, before the window
// goes) turns every pending and later call into a no-op, so a worker never touches a window
// that is gone and never waits for a window thread that no longer listens.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace platform {

class CWindowGate : public std::enable_shared_from_this<CWindowGate> {
 public:
  // `wake` asks the window thread (from any thread) to call RunPending() soon.
  explicit CWindowGate(std::function<void()> wake);
  CWindowGate(const CWindowGate&) = delete;
  CWindowGate& operator=(const CWindowGate&) = delete;

  // Runs `fn` on the window thread while the caller waits. Called on the window thread it runs
  // at once. Returns false (and `fn` never runs) when the gate is or becomes closed.
  bool Invoke(const std::function<void()>& fn);
  // Queues `fn` to run on the window thread and returns at once, without waiting for it; in
  // order with the calls of Invoke. It never runs once the gate is closed.
  void Post(std::function<void()> fn);

  // Window thread: runs the calls that are waiting.
  void RunPending();
  // Window thread: closes the gate; waiting callers return false.
  void Close();
  bool IsOpen() const;
  bool IsWindowThread() const { return std::this_thread::get_id() == m_windowThread; }

 private:
  struct Task {
    const std::function<void()>* fn;
    std::function<void()> owned;  // a posted call, kept by the queue
    bool done = false;
    bool ran = false;
  };

  std::function<void()> m_wake;
  std::thread::id m_windowThread;
  mutable std::mutex m_mutex;
  std::condition_variable m_cv;
  std::deque<std::shared_ptr<Task>> m_queue;
  bool m_open = true;
};

}  // namespace platform
