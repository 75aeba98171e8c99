#include "editor/LiveDelivery.h"

#include <mutex>

namespace editor {

struct CLiveDelivery::Box {
  std::mutex mutex;
  std::string pending;
  bool bReplace = false;  // the next delivery takes the place of the waiting line
  bool bPosted = false;   // a delivery is queued and has not run yet
  bool bOpen = false;     // off once the worker's own text is on its way
};

CLiveDelivery::CLiveDelivery() : m_box(std::make_shared<Box>()) {}

void CLiveDelivery::Begin() {
  std::lock_guard<std::mutex> lock(m_box->mutex);
  m_box->pending.clear();
  m_box->bReplace = true;
  m_box->bOpen = true;
}

void CLiveDelivery::Offer(std::string text) {
  if (text.empty() || !m_post) return;
  {
    std::lock_guard<std::mutex> lock(m_box->mutex);
    if (!m_box->bOpen) return;
    m_box->pending += text;
    if (m_box->bPosted) return;  // the queued delivery takes this too
    m_box->bPosted = true;
  }
  m_post([box = m_box](IPaneText& pane) {
    std::string take;
    bool replace = false;
    {
      std::lock_guard<std::mutex> lock(box->mutex);
      box->bPosted = false;
      if (!box->bOpen || box->pending.empty()) return;
      take.swap(box->pending);
      replace = box->bReplace;
      box->bReplace = false;
    }
    pane.ShowLiveBytes(take.data(), static_cast<int>(take.size()), replace);
  });
}

void CLiveDelivery::End() {
  std::lock_guard<std::mutex> lock(m_box->mutex);
  m_box->bOpen = false;
  m_box->pending.clear();
}

}  // namespace editor
