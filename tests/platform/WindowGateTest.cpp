#include "platform/WindowGate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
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

}  // namespace
