/*
 * Checks which index WaitForAny returns for a list of events and an optional process. The lowest
 * ready index wins, the process counts as the entry after the last event, and kWaitTimeout means
 * nothing became ready in time. The third argument is the limit, with 0 for a mere look and -1 for
 * no limit.
 */
#include "platform/WaitList.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/Process.h"

namespace {

using platform::CEvent;
using platform::WaitForAny;

TEST(WaitList, EventsAreClearAtFirstAndManualResetStaysSet) {
  CEvent manual(true);
  ASSERT_TRUE(manual.IsValid());
  EXPECT_FALSE(manual.IsSet());
  EXPECT_EQ(WaitForAny({&manual}, -1, 0), platform::kWaitTimeout);
  manual.Set();
  // Setting twice does not add up: the single Reset below clears the event.
  manual.Set();
  EXPECT_EQ(WaitForAny({&manual}, -1, 0), 0);
  EXPECT_EQ(WaitForAny({&manual}, -1, 0), 0);
  manual.Reset();
  EXPECT_FALSE(manual.IsSet());
  EXPECT_EQ(WaitForAny({&manual}, -1, 10), platform::kWaitTimeout);
}

TEST(WaitList, AutoResetIsTakenByOneWait) {
  CEvent automatic(false);
  automatic.Set();
  EXPECT_EQ(WaitForAny({&automatic}, -1, 0), 0);
  EXPECT_FALSE(automatic.IsSet());
  EXPECT_EQ(WaitForAny({&automatic}, -1, 0), platform::kWaitTimeout);
}

TEST(WaitList, FirstReadyInOrderOfPrecedenceWins) {
  CEvent quit, start, brk(false);
  start.Set();
  brk.Set();
  // Both `start` and `brk` are set, and the lower index wins.
  EXPECT_EQ(WaitForAny({&quit, &start, &brk}, -1, -1), 1);
  quit.Set();
  EXPECT_EQ(WaitForAny({&quit, &start, &brk}, -1, -1), 0);
  // The auto-reset event that did not win was not taken.
  EXPECT_TRUE(brk.IsSet());
}

TEST(WaitList, SetFromAnotherThreadWakesAWaitWithoutLimit) {
  CEvent a, b;
  std::thread setter([&] { b.Set(); });
  EXPECT_EQ(WaitForAny({&a, &b}, -1, -1), 1);
  setter.join();
}

TEST(WaitList, ProcessEndComesAfterTheEvents) {
  platform::CUniqueFd inRead, inWrite, outRead, outWrite;
  ASSERT_TRUE(platform::CreatePipe(inRead, inWrite));
  ASSERT_TRUE(platform::CreatePipe(outRead, outWrite));
  platform::CProcess process;
  ASSERT_TRUE(process.Spawn("/bin/cat", "\0", "", inRead.Get(), outWrite.Get()));
  CEvent quit;
  // Running: nothing is ready.
  EXPECT_EQ(WaitForAny({&quit}, process.PidFd(), 20), platform::kWaitTimeout);
  inWrite.Close();  // cat ends at the end of its input
  // With one event at index 0, the ended process is index 1.
  EXPECT_EQ(WaitForAny({&quit}, process.PidFd(), 10000), 1);
  quit.Set();
  EXPECT_EQ(WaitForAny({&quit}, process.PidFd(), 10000), 0);
  // Waiting did not collect the exit status, so Reap can still fetch it.
  EXPECT_TRUE(WIFEXITED(process.Reap()));
}

}  // namespace
