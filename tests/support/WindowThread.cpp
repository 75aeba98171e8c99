/*
 * Lets a test thread run a gate's deliveries while it waits. The gate's callback pokes a shared
 * Wake, which ends PumpUntil's sleep so that it runs what is pending and checks the condition
 * again.
 */
#include "support/WindowThread.h"

#include <algorithm>

namespace test {

WindowThread::WindowThread()
    : m_wake(std::make_shared<Wake>()),
      m_gate(std::make_shared<platform::CWindowGate>([w = m_wake] { w->Poke(); })) {}

WindowThread::~WindowThread() { m_gate->Close(); }

bool WindowThread::PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit,
                             std::chrono::milliseconds poll) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    m_gate->RunPending();
    if (done()) return true;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    const auto until = poll.count() > 0 ? std::min(deadline, now + poll) : deadline;
    // At the final deadline one last round catches a delivery that came without its wake being
    // seen; a poll timeout just loops.
    if (!m_wake->WaitUntil(until) && until == deadline) {
      m_gate->RunPending();
      return done();
    }
  }
}

void WindowThread::Wake::Poke() {
  std::lock_guard<std::mutex> l(m);
  // The flag keeps a poke that arrives before the wait begins.
  woken = true;
  cv.notify_all();
}

bool WindowThread::Wake::WaitUntil(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock<std::mutex> l(m);
  const bool got = cv.wait_until(l, deadline, [&] { return woken; });
  woken = false;
  return got;
}

}  // namespace test
