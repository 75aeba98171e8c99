#include "editor/LiveDelivery.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace editor {

struct CLiveDelivery::Box {
  struct Piece {
    std::string text;
    bool bError = false;
  };
  std::mutex mutex;
  std::vector<Piece> pending;  // a piece a stream, in the order they came
  bool bReplace = false;       // the next delivery takes the place of the waiting line
  bool bPosted = false;        // a delivery is queued and has not run yet
  bool bOpen = false;          // off once the worker's own text is on its way
};

CLiveDelivery::CLiveDelivery() : m_box(std::make_shared<Box>()) {}

void CLiveDelivery::Begin(Clock::time_point from) {
  m_at = from;
  std::lock_guard<std::mutex> lock(m_box->mutex);
  m_box->pending.clear();
  m_box->bReplace = true;
  m_box->bOpen = true;
}

int64_t CLiveDelivery::DueIn() const {
  const int64_t since =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_at).count();
  return std::max<int64_t>(0, kIntervalMs - since);
}

void CLiveDelivery::Offer(std::string text, bool error) {
  m_at = Clock::now();
  if (text.empty() || !m_post) return;
  {
    std::lock_guard<std::mutex> lock(m_box->mutex);
    if (!m_box->bOpen) return;
    std::vector<Box::Piece>& pending = m_box->pending;
    if (!pending.empty() && pending.back().bError == error)
      pending.back().text += text;
    else
      pending.push_back({std::move(text), error});
    if (m_box->bPosted) return;  // the queued delivery takes this too
    m_box->bPosted = true;
  }
  m_post([box = m_box](IPaneText& pane) {
    std::vector<Box::Piece> take;
    bool replace = false;
    {
      std::lock_guard<std::mutex> lock(box->mutex);
      box->bPosted = false;
      if (!box->bOpen || box->pending.empty()) return;
      take.swap(box->pending);
      replace = box->bReplace;
      box->bReplace = false;
    }
    for (const Box::Piece& piece : take) {
      pane.ShowLiveBytes(piece.text.data(), static_cast<int>(piece.text.size()), replace,
                         piece.bError);
      replace = false;
    }
  });
}

void CLiveDelivery::End() {
  std::lock_guard<std::mutex> lock(m_box->mutex);
  m_box->bOpen = false;
  m_box->pending.clear();
}

}  // namespace editor
