#include "workspace/BlockWriter.h"

#include <algorithm>

namespace workspace {

bool CBlockWriter::Emit(const char* bytes, int count) {
  if (count <= 0) return true;
  if (m_bFailed) return false;
  if (m_sink(bytes, count) != count) m_bFailed = true;
  return !m_bFailed;
}

int CBlockWriter::Write(const char* bytes, int count) {
  if (m_bFailed) return -1;
  if (count <= 0) return 0;
  if (m_nCode != codec::CharSet::Euc && m_bCrLf) return Emit(bytes, count) ? count : -1;

  // A character cut by the end of the offer is held back by the converter (it counts against
  // the scratch size) and completed by the next offer.
  const int take = std::min(count, kScratchSize - static_cast<int>(m_converter.Held()));
  m_scratch.clear();
  if (m_nCode == codec::CharSet::Euc)
    m_converter.Convert(bytes, static_cast<size_t>(take), m_scratch);
  else
    m_scratch.assign(bytes, static_cast<size_t>(take));
  m_scratch.erase(std::remove(m_scratch.begin(), m_scratch.end(), '\r'), m_scratch.end());
  if (!Emit(m_scratch.data(), static_cast<int>(m_scratch.size()))) return -1;
  return take;
}

bool CBlockWriter::Finish() {
  // A lead byte that ends the text reaches the file unconverted, as it stands.
  m_scratch.clear();
  m_converter.Finish(m_scratch);
  Emit(m_scratch.data(), static_cast<int>(m_scratch.size()));
  return !m_bFailed;
}

editor::StreamOutCallback CBlockWriter::Callback() {
  return [this](const char* bytes, int count) { return Write(bytes, count); };
}

}  // namespace workspace
