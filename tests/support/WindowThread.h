// The test's own thread as the window thread: it owns a window gate and runs the gate's
// deliveries while it waits for what a worker does.
#pragma once

#include "platform/WindowGate.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace test {

class WindowThread {
 public:
  WindowThread();
  ~WindowThread();  // closes the gate
  WindowThread(const WindowThread&) = delete;
  WindowThread& operator=(const WindowThread&) = delete;

  const std::shared_ptr<platform::CWindowGate>& Gate() const { return m_gate; }
  // Wakes a PumpUntil, for a change that comes without a delivery.
  void Poke() { m_wake->Poke(); }

  // Runs deliveries until `done` holds or `limit` has passed; true when it holds. `done` is
  // checked at each wake, and every `poll` too when that is given: for what changes
  // unannounced, such as a process ending.
  bool PumpUntil(const std::function<bool()>& done,
                 std::chrono::milliseconds limit = std::chrono::seconds(30),
                 std::chrono::milliseconds poll = std::chrono::milliseconds::zero());

 private:
  struct Wake {
    std::mutex m;
    std::condition_variable cv;
    bool woken = false;
    void Poke();
    // True when woken before `deadline`; the wake is taken.
    bool WaitUntil(std::chrono::steady_clock::time_point deadline);
  };
  std::shared_ptr<Wake> m_wake;  // shared with the gate, which may outlive this object
  std::shared_ptr<platform::CWindowGate> m_gate;
};

}  // namespace test
