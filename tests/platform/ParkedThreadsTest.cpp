#include "platform/ParkedThreads.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace {

using namespace std::chrono_literals;
using platform::CParkedThreads;

struct Flag {
  std::mutex m;
  std::condition_variable cv;
  bool set = false;
  void Set() {
    std::lock_guard<std::mutex> l(m);
    set = true;
    cv.notify_all();
  }
  bool WaitFor(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> l(m);
    return cv.wait_for(l, limit, [&] { return set; });
  }
};

// Two requests at once each get a thread: the second is not queued behind the first, which
// here waits for it.
TEST(ParkedThreadsTest, ATaskNeverWaitsForAnotherOne) {
  for (int round = 0; round < 3; ++round) {  // with new threads first, then waiting ones
    Flag secondRan, firstDone;
    bool firstSawSecond = false;
    ASSERT_TRUE(CParkedThreads::Shared().Run([&] {
      firstSawSecond = secondRan.WaitFor(5s);
      firstDone.Set();
    }));
    ASSERT_TRUE(CParkedThreads::Shared().Run([&] { secondRan.Set(); }));
    ASSERT_TRUE(firstDone.WaitFor(10s));
    EXPECT_TRUE(firstSawSecond) << "round " << round;
  }
}

// A thread whose task is done takes a later one instead of a new thread being made.
TEST(ParkedThreadsTest, ALaterTaskRunsOnAThreadThatWaited) {
  std::set<pid_t> seen;
  bool reused = false;
  for (int i = 0; i < 100 && !reused; ++i) {
    Flag done;
    pid_t tid = 0;
    ASSERT_TRUE(CParkedThreads::Shared().Run([&] {
      tid = gettid();
      done.Set();
    }));
    ASSERT_TRUE(done.WaitFor(5s));
    reused = !seen.insert(tid).second;
    std::this_thread::sleep_for(5ms);  // time for the thread to start waiting
  }
  EXPECT_TRUE(reused);
}

}  // namespace
