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
  DropPaneCrs();
  if (!Emit(m_scratch.data(), static_cast<int>(m_scratch.size()))) return -1;
  return take;
}

void CBlockWriter::DropPaneCrs() {
  // Only the CR of each CR LF is the pane's; another is a byte of the text. A CR that ends the
  // offer waits for the next one.
  std::string& s = m_scratch;
  if (m_bHeldCr) s.insert(s.begin(), '\r');
  m_bHeldCr = false;
  size_t o = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r') {
      if (i + 1 == s.size()) {
        m_bHeldCr = true;
        break;
      }
      if (s[i + 1] == '\n') continue;
    }
    s[o++] = s[i];
  }
  s.resize(o);
}

bool CBlockWriter::Finish() {
  // A lead byte that ends the text reaches the file unconverted, as it stands.
  m_scratch.clear();
  if (m_bHeldCr) m_scratch += '\r';
  m_bHeldCr = false;
  m_converter.Finish(m_scratch);
  Emit(m_scratch.data(), static_cast<int>(m_scratch.size()));
  return !m_bFailed;
}

editor::StreamOutCallback CBlockWriter::Callback() {
  return [this](const char* bytes, int count) { return Write(bytes, count); };
}

}  // namespace workspace
