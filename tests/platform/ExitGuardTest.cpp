#include "platform/ExitGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "support/Flag.h"

namespace {

using namespace std::chrono_literals;
using platform::CExitGuard;
using test::Flag;

// Work that only its stop ends, and that still has something to do after the stop: the end
// returns only once every scope is left, nested ones too.
TEST(ExitGuard, EndStopsTheWorkUnderWayAndWaitsForIt) {
  CExitGuard guard;
  constexpr int kWorkers = 3;
  Flag stops[kWorkers];
  Flag entered[kWorkers];
  std::atomic<int> finished{0};
  std::vector<std::thread> workers;
  for (int i = 0; i < kWorkers; ++i) {
    workers.emplace_back([&, i] {
      CExitGuard::CScope outer(guard);
      CExitGuard::CScope inner(guard, [&stops, i] { stops[i].Set(); });
      ASSERT_TRUE(inner.Entered());
      entered[i].Set();
      ASSERT_TRUE(stops[i].WaitFor(20s));
      std::this_thread::sleep_for(20ms);  // what a request does after its transfer was cut
      ++finished;
    });
  }
  for (Flag& f : entered) ASSERT_TRUE(f.WaitFor(20s));
  guard.End();
  EXPECT_EQ(finished.load(), kWorkers);
  for (std::thread& t : workers) t.join();
}

// From the end on, no work starts and its stop is never called; a second end changes nothing.
TEST(ExitGuard, NoWorkStartsOnceTheEndHasBegun) {
  CExitGuard guard;
  guard.End();  // nothing under way: returns at once
  bool stopped = false;
  {
    CExitGuard::CScope late(guard, [&] { stopped = true; });
    EXPECT_FALSE(late.Entered());
    guard.End();
  }
  EXPECT_FALSE(stopped);
}

// A thread that hands itself over as it ends has ended when the end returns, whatever it still
// did after its last scope.
TEST(ExitGuard, AThreadHandedOverIsJoinedByTheEnd) {
  CExitGuard guard;
  constexpr int kThreads = 3;
  std::atomic<int> done{0};
  std::mutex handles;  // held while the handles are made: each thread finds its own in place
  Flag entered[kThreads];
  std::vector<std::thread> threads(kThreads);
  {
    std::lock_guard<std::mutex> l(handles);
    for (int i = 0; i < kThreads; ++i) {
      threads[i] = std::thread([&, i] {
        {
          CExitGuard::CScope scope(guard);
          entered[i].Set();
          std::lock_guard<std::mutex> l2(handles);
          guard.Adopt(std::move(threads[i]));
        }
        std::this_thread::sleep_for(20ms);  // the thread's own clean-up, after its last scope
        ++done;
      });
    }
  }
  for (Flag& f : entered) ASSERT_TRUE(f.WaitFor(20s));
  guard.End();
  EXPECT_EQ(done.load(), kThreads);
  for (std::thread& t : threads) EXPECT_FALSE(t.joinable());
}

}  // namespace
