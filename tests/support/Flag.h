// A flag one thread sets and another waits for, within a limit. Once set it stays set.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace test {

class Flag {
 public:
  void Set();
  // True when set, or once it is set within `limit`.
  bool WaitFor(std::chrono::milliseconds limit);

 private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  bool m_bSet = false;
};

}  // namespace test
