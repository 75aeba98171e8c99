// The debug run's time limit counts only while the script runs.
#include "exec/RunClock.h"

#include <gtest/gtest.h>

namespace {

using exec::CRunClock;
using std::chrono::milliseconds;

TEST(RunClock, CountsOnlyTheTimeBetweenResumeAndPause) {
  const CRunClock::Clock::time_point t0{};
  CRunClock clock(1000);
  EXPECT_EQ(clock.LeftMs(t0), 1000);
  clock.Resume(t0);
  clock.Pause(t0 + milliseconds(300));
  // Stopped at a breakpoint for an hour: nothing more is used.
  EXPECT_EQ(clock.LeftMs(t0 + milliseconds(3600 * 1000)), 700);
  clock.Resume(t0 + milliseconds(5000));
  clock.Resume(t0 + milliseconds(5500));  // already running: the start stays
  EXPECT_EQ(clock.RunMs(t0 + milliseconds(5600)), 900);
  EXPECT_EQ(clock.LeftMs(t0 + milliseconds(5600)), 100);
  EXPECT_EQ(clock.LeftMs(t0 + milliseconds(9000)), 0);
  EXPECT_EQ(CRunClock().LeftMs(t0), -1);  // no limit
}

}  // namespace
