#include "exec/LiveOutput.h"

#include <algorithm>
#include <mutex>

#include "exec/OutputBlocks.h"
#include "res/Ids.h"

namespace exec {
namespace {

int64_t MillisSince(CLiveOutput::Clock::time_point from) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(CLiveOutput::Clock::now() - from)
      .count();
}

}  // namespace

struct CLiveOutput::Box {
  std::mutex mutex;
  std::string pending;
  bool bReplace = false;  // the next delivery takes the place of the waiting line
  bool bPosted = false;   // a delivery is queued and has not run yet
  bool bOpen = false;     // off once the run's own text is on its way
};

CLiveOutput::CLiveOutput(editor::CPaneWriter& pane)
    : m_pane(pane), m_box(std::make_shared<Box>()), m_converter(CEucConverter::FromEuc) {}

void CLiveOutput::Begin(bool on, int charSet, Clock::time_point from) {
  m_bOn = on;
  m_nCharSet = charSet;
  m_converter = CEucConverter(CEucConverter::FromEuc);
  m_strHeld.clear();
  m_nFrom = 0;
  m_at = from;
  if (!on) return;
  std::lock_guard<std::mutex> lock(m_box->mutex);
  m_box->pending.clear();
  m_box->bReplace = true;
  m_box->bOpen = true;
}

int64_t CLiveOutput::DueIn(const std::string& kept) const {
  if (!m_bOn || kept.size() <= m_nFrom) return -1;
  return std::max<int64_t>(0, kIntervalMs - MillisSince(m_at));
}

void CLiveOutput::Offer(const std::string& kept) {
  if (!m_bOn || kept.size() <= m_nFrom) return;
  if (kept.size() - m_nFrom < kBytes && MillisSince(m_at) < kIntervalMs) return;
  Post(Take(kept.data() + m_nFrom, kept.size() - m_nFrom));
  m_nFrom = kept.size();
  m_at = Clock::now();
}

void CLiveOutput::End() {
  std::lock_guard<std::mutex> lock(m_box->mutex);
  m_box->bOpen = false;
  m_box->pending.clear();
}

std::string CLiveOutput::Take(const char* bytes, size_t length) {
  std::string text = std::move(m_strHeld);
  m_strHeld.clear();
  if (m_nCharSet == ids::CHARSET_EUC)
    m_converter.Convert(bytes, length, text);
  else
    text.append(bytes, length);
  const size_t hold = HeldBack(text, m_nCharSet);
  m_strHeld.assign(text, text.size() - hold, hold);
  text.resize(text.size() - hold);
  return text;
}

void CLiveOutput::Post(std::string text) {
  if (text.empty()) return;
  {
    std::lock_guard<std::mutex> lock(m_box->mutex);
    if (!m_box->bOpen) return;
    m_box->pending += text;
    if (m_box->bPosted) return;  // the queued delivery takes this too
    m_box->bPosted = true;
  }
  m_pane.Post([box = m_box](editor::IPaneText& pane) {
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

}  // namespace exec
