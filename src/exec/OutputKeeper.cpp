/*
 * Merges two output streams into one capped buffer and records which stretches of it are standard
 * error. Standard-error bytes gather in an open line until a line end, standard output or the cap
 * moves them over. The buffer and the open line together never exceed kKeep, so the subtractions
 * from it cannot wrap.
 */
#include "exec/OutputKeeper.h"

#include <algorithm>
#include <cstdint>

namespace exec {

void COutputKeeper::Take(const char* bytes, size_t length, bool error) {
  m_output.nTotal += static_cast<uint64_t>(length);
  if (error)
    KeepError(bytes, length);
  else
    KeepOutput(bytes, length);
}

void COutputKeeper::KeepOutput(const char* bytes, size_t length) {
  // The open line goes first, as it was written earlier; the room is worked out after it.
  FlushError(m_strErrorLine.size());
  m_output.bytes.append(bytes, std::min(length, kKeep - m_output.bytes.size()));
  m_output.strStdout.append(bytes, std::min(length, kKeep - m_output.strStdout.size()));
}

void COutputKeeper::KeepError(const char* bytes, size_t length) {
  // The open line counts against what is kept, as if it were shown already.
  const size_t room = kKeep - m_output.bytes.size() - m_strErrorLine.size();
  m_strErrorLine.append(bytes, std::min(length, room));
  // "ab\ncd" moves "ab\n" over and leaves "cd" open.
  const size_t lineEnd = m_strErrorLine.rfind('\n');
  if (m_output.bytes.size() + m_strErrorLine.size() == kKeep)
    FlushError(m_strErrorLine.size());  // nothing more would be kept to end it
  else if (lineEnd != std::string::npos)
    FlushError(lineEnd + 1);
}

void COutputKeeper::FlushError(size_t length) {
  if (length == 0) return;
  const size_t from = m_output.bytes.size();
  m_output.bytes.append(m_strErrorLine, 0, length);
  m_strErrorLine.erase(0, length);
  // Touching stretches become one: after {10, 20}, five more bytes at 20 make it {10, 25}. Output
  // in between starts a new span.
  if (!m_output.errors.empty() && m_output.errors.back().nTo == from)
    m_output.errors.back().nTo = m_output.bytes.size();
  else
    m_output.errors.push_back({from, m_output.bytes.size()});
}

}  // namespace exec
