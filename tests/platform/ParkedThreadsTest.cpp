#include "platform/ParkedThreads.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include "support/Flag.h"

namespace {

using namespace std::chrono_literals;
using platform::CParkedThreads;
using test::Flag;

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

size_t ThreadsOfThisProcess() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
    ++n;
  return n;
}

// More tasks at once than threads are kept: the extra threads end once their tasks are done
// (each is joined by the next to end, the last by the process's end: none is reported as
// leaked), and the kept ones serve on.
TEST(ParkedThreadsTest, ThreadsBeyondTheKeptOnesEnd) {
  constexpr int kTasks = 9;  // more than the four kept, whatever earlier tests left waiting
  std::mutex m;
  std::condition_variable cv;
  int running = 0, done = 0;
  bool release = false;
  for (int i = 0; i < kTasks; ++i) {
    ASSERT_TRUE(CParkedThreads::Shared().Run([&] {
      std::unique_lock<std::mutex> l(m);
      ++running;
      cv.notify_all();
      cv.wait(l, [&] { return release; });
      ++done;
      cv.notify_all();
    }));
  }
  {
    std::unique_lock<std::mutex> l(m);
    ASSERT_TRUE(cv.wait_for(l, 10s, [&] { return running == kTasks; }));
  }
  const size_t busy = ThreadsOfThisProcess();
  {
    std::unique_lock<std::mutex> l(m);
    release = true;
    cv.notify_all();
    ASSERT_TRUE(cv.wait_for(l, 10s, [&] { return done == kTasks; }));
  }
  // All but the four kept end.
  const size_t left = busy - (kTasks - 4);
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (ThreadsOfThisProcess() > left && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(10ms);
  EXPECT_EQ(ThreadsOfThisProcess(), left);
  Flag later;
  ASSERT_TRUE(CParkedThreads::Shared().Run([&] { later.Set(); }));
  EXPECT_TRUE(later.WaitFor(5s));
}

}  // namespace
