#include "workspace/BlockWriter.h"

#include <algorithm>
#include <cstring>

#include "exec/CharCode.h"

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
  if (m_nCode != 2) return Emit(bytes, count) ? count : -1;

  int n = 0;
  if (m_nCarry) m_scratch[n++] = static_cast<char>(m_nCarry);
  int take = std::min(count, kScratchSize - n);
  std::memcpy(m_scratch + n, bytes, static_cast<size_t>(take));
  n += take;

  // A lead byte at the end is held back whatever the block size: its second byte may come in
  // the next offer, and converting it alone would split the character.
  unsigned char lead = exec::SjisToEucBuffer(m_scratch, n);
  if (lead) {
    m_nCarry = lead;
    --n;
  } else {
    m_nCarry = 0;
  }

  char* end = std::remove(m_scratch, m_scratch + n, '\r');
  if (!Emit(m_scratch, static_cast<int>(end - m_scratch))) return -1;
  return take;
}

bool CBlockWriter::Finish() {
  if (m_nCarry) {
    // A lead byte that ends the text reaches the file unconverted, as it stands.
    char last = static_cast<char>(m_nCarry);
    m_nCarry = 0;
    Emit(&last, 1);
  }
  return !m_bFailed;
}

editor::StreamOutCallback CBlockWriter::Callback() {
  return [this](const char* bytes, int count) { return Write(bytes, count); };
}

}  // namespace workspace
