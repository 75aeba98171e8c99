/*
 * Sums finished stretches of running in m_used and adds the open one on demand; repeating Resume
 * or Pause changes nothing.
 */
#include "exec/RunClock.h"

#include <algorithm>

namespace exec {

void CRunClock::Resume(Clock::time_point now) {
  if (m_bRunning) return;
  m_since = now;
  m_bRunning = true;
}

void CRunClock::Pause(Clock::time_point now) {
  if (!m_bRunning) return;
  m_used += now - m_since;
  m_bRunning = false;
}

int64_t CRunClock::RunMs(Clock::time_point now) const {
  // With 2000 ms used and 1500 in the open stretch, a limit of 5000 leaves 1500.
  const Clock::duration used = m_used + (m_bRunning ? now - m_since : Clock::duration{});
  return std::chrono::duration_cast<std::chrono::milliseconds>(used).count();
}

int64_t CRunClock::LeftMs(Clock::time_point now) const {
  if (m_nLimitMs == kNoLimit) return -1;
  return std::max<int64_t>(0, static_cast<int64_t>(m_nLimitMs) - RunMs(now));
}

}  // namespace exec
