#pragma once
#include <chrono>
#include <thread>

namespace e2e {

template <typename F>
bool WaitFor(F predicate, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    if (predicate()) return true;
    // The program under test is another process; a short poll is the only event we have.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return predicate();
}

}  // namespace e2e
