// The time limit of a debug run: it counts only while the script runs, so a run stopped at a
// breakpoint for as long as the user looks at it is never ended by it.
#pragma once

#include <chrono>
#include <cstdint>

namespace exec {

class CRunClock {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr uint32_t kNoLimit = 0xFFFFFFFF;

  explicit CRunClock(uint32_t limitMs = kNoLimit) : m_nLimitMs(limitMs) {}

  // The script runs from `now` (a command that lets it run was sent) ...
  void Resume(Clock::time_point now = Clock::now());
  // ... until `now` (the debugger's prompt came back).
  void Pause(Clock::time_point now = Clock::now());
  bool IsRunning() const { return m_bRunning; }

  // Milliseconds left of the limit at `now`, 0 once it has passed; -1 without a limit.
  int64_t LeftMs(Clock::time_point now = Clock::now()) const;
  // Milliseconds the script has run so far.
  int64_t RunMs(Clock::time_point now = Clock::now()) const;

 private:
  uint32_t m_nLimitMs;
  Clock::duration m_used{};
  Clock::time_point m_since;
  bool m_bRunning = false;
};

}  // namespace exec
