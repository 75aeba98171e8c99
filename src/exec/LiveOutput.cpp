#include "exec/LiveOutput.h"

#include <algorithm>
#include <mutex>
#include <vector>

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
  std::vector<OutputPiece> pending;
  bool bReplace = false;  // the next delivery takes the place of the waiting line
  bool bPosted = false;   // a delivery is queued and has not run yet
  bool bOpen = false;     // off once the run's own text is on its way
};

CLiveOutput::CLiveOutput(editor::CPaneWriter& pane)
    : m_pane(pane), m_box(std::make_shared<Box>()) {}

void CLiveOutput::Begin(bool on, int charSet, Clock::time_point from) {
  m_bOn = on;
  m_nCharSet = charSet;
  for (Stream& stream : m_streams) stream = Stream();
  m_nFrom = 0;
  m_at = from;
  if (!on) return;
  std::lock_guard<std::mutex> lock(m_box->mutex);
  m_box->pending.clear();
  m_box->bReplace = true;
  m_box->bOpen = true;
}

int64_t CLiveOutput::DueIn(const RunOutput& kept) const {
  if (!m_bOn || kept.bytes.size() <= m_nFrom) return -1;
  return std::max<int64_t>(0, kIntervalMs - MillisSince(m_at));
}

void CLiveOutput::Offer(const RunOutput& kept) {
  const size_t size = kept.bytes.size();
  if (!m_bOn || size <= m_nFrom) return;
  if (size - m_nFrom < kBytes && MillisSince(m_at) < kIntervalMs) return;
  for (const OutputSegment& s : Segments(kept, m_nFrom))
    Post(Take(m_streams[s.bError ? 1 : 0], kept.bytes.data() + s.nFrom, s.nTo - s.nFrom),
         s.bError);
  m_nFrom = size;
  m_at = Clock::now();
}

void CLiveOutput::End() {
  std::lock_guard<std::mutex> lock(m_box->mutex);
  m_box->bOpen = false;
  m_box->pending.clear();
}

std::string CLiveOutput::Take(Stream& stream, const char* bytes, size_t length) {
  std::string text = std::move(stream.held);
  stream.held.clear();
  if (m_nCharSet == ids::CHARSET_EUC)
    stream.converter.Convert(bytes, length, text);
  else
    text.append(bytes, length);
  const size_t hold = HeldBack(text, m_nCharSet);
  stream.held.assign(text, text.size() - hold, hold);
  text.resize(text.size() - hold);
  return text;
}

void CLiveOutput::Post(std::string text, bool error) {
  if (text.empty()) return;
  {
    std::lock_guard<std::mutex> lock(m_box->mutex);
    if (!m_box->bOpen) return;
    std::vector<OutputPiece>& pending = m_box->pending;
    if (!pending.empty() && pending.back().bError == error)
      pending.back().text += text;
    else
      pending.push_back({std::move(text), error});
    if (m_box->bPosted) return;  // the queued delivery takes this too
    m_box->bPosted = true;
  }
  m_pane.Post([box = m_box](editor::IPaneText& pane) {
    std::vector<OutputPiece> take;
    bool replace = false;
    {
      std::lock_guard<std::mutex> lock(box->mutex);
      box->bPosted = false;
      if (!box->bOpen || box->pending.empty()) return;
      take.swap(box->pending);
      replace = box->bReplace;
      box->bReplace = false;
    }
    for (const OutputPiece& piece : take) {
      pane.ShowLiveBytes(piece.text.data(), static_cast<int>(piece.text.size()), replace,
                         piece.bError);
      replace = false;
    }
  });
}

}  // namespace exec
