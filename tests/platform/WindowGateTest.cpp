#include "platform/WindowGate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace {

// A window thread stand-in: the test's own thread, woken through a flag.
struct Pump {
  std::mutex m;
  std::condition_variable cv;
  bool woken = false;
  void Wake() {
    std::lock_guard<std::mutex> l(m);
    woken = true;
    cv.notify_all();
  }
  void WaitWake() {
    std::unique_lock<std::mutex> l(m);
    cv.wait(l, [&] { return woken; });
    woken = false;
  }
};

TEST(WindowGate, RunsWorkerCallOnWindowThreadWhileWorkerWaits) {
  Pump pump;
  auto gate = std::make_shared<platform::CWindowGate>([&] { pump.Wake(); });
  std::thread::id ranOn;
  std::atomic<bool> result{false};
  std::thread worker([&] { result = gate->Invoke([&] { ranOn = std::this_thread::get_id(); }); });
  pump.WaitWake();
  gate->RunPending();
  worker.join();
  EXPECT_TRUE(result);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(WindowGate, CloseReleasesWaitingWorkerWithoutRunning) {
  Pump pump;
  auto gate = std::make_shared<platform::CWindowGate>([&] { pump.Wake(); });
  std::atomic<bool> ran{false};
  std::atomic<bool> result{true};
  std::thread worker([&] { result = gate->Invoke([&] { ran = true; }); });
  pump.WaitWake();
  gate->Close();
  worker.join();
  EXPECT_FALSE(result);
  EXPECT_FALSE(ran);
  // Later calls are refused at once, from any thread.
  EXPECT_FALSE(gate->Invoke([&] { ran = true; }));
  std::thread late([&] { result = gate->Invoke([&] { ran = true; }); });
  late.join();
  EXPECT_FALSE(result);
  EXPECT_FALSE(ran);
}

// A posted call does not hold the worker; it runs on the window thread in order with the
// waiting calls, and never once the gate is closed.
TEST(WindowGate, PostedCallsRunInOrderWithoutTheWorkerWaiting) {
  Pump pump;
  auto gate = std::make_shared<platform::CWindowGate>([&] { pump.Wake(); });
  std::string order;  // window thread only
  std::atomic<bool> posted{false};
  std::thread worker([&] {
    gate->Post([&] { order += 'a'; });
    gate->Post([&] { order += 'b'; });
    posted = true;  // before any of them ran
    gate->Invoke([&] { order += 'c'; });
    gate->Post([&] { order += 'd'; });
  });
  // Nothing has run on the window thread yet, and the worker went on all the same.
  for (int i = 0; i < 5000 && !posted; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(posted);
  EXPECT_EQ(order, "");
  while (order.size() < 3) {
    gate->RunPending();
    if (order.size() < 3) pump.WaitWake();
  }
  worker.join();
  gate->RunPending();
  EXPECT_EQ(order, "abcd");
  gate->Post([&] { order += 'e'; });
  gate->Close();
  gate->RunPending();
  gate->Post([&] { order += 'f'; });
  gate->RunPending();
  EXPECT_EQ(order, "abcd");
}

}  // namespace
