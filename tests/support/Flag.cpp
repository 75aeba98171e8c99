/*
 * Set and WaitFor share the bool under one mutex, so an earlier Set is never missed.
 */
#include "support/Flag.h"

namespace test {

void Flag::Set() {
  std::lock_guard<std::mutex> l(m_mutex);
  m_bSet = true;
  m_cv.notify_all();
}

bool Flag::WaitFor(std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> l(m_mutex);
  return m_cv.wait_for(l, limit, [&] { return m_bSet; });
}

}  // namespace test
