/*
 * Turns the growing output of a running process into converted pieces for the Run pane. Begin
 * clears the state of the run before; Offer then cuts what is new into stretches of one stream
 * each. Take converts a stretch and carries what its end cuts over to that stream's next one.
 */
#include "exec/LiveOutput.h"

#include "exec/OutputBlocks.h"

namespace exec {

CLiveOutput::CLiveOutput(editor::CPaneWriter& pane) {
  // The pane is set before the worker starts and lives as long as the command thread.
  m_delivery.SetPoster(
      [&pane](std::function<void(editor::IPaneText&)> fn) { pane.Post(std::move(fn)); });
}

void CLiveOutput::Begin(bool on, codec::CharSet charSet, Clock::time_point from) {
  m_bOn = on;
  m_nCharSet = charSet;
  for (Stream& stream : m_streams) stream = Stream();
  m_nFrom = 0;
  if (on) m_delivery.Begin(from);
}

int64_t CLiveOutput::DueIn(const RunOutput& kept) const {
  if (!m_bOn || kept.bytes.size() <= m_nFrom) return -1;
  return m_delivery.DueIn();
}

void CLiveOutput::Offer(const RunOutput& kept, bool now) {
  const size_t size = kept.bytes.size();
  if (!m_bOn || size <= m_nFrom || !(now || m_delivery.IsDue(size - m_nFrom))) return;
  for (const OutputSegment& s : Segments(kept, m_nFrom))
    m_delivery.Offer(
        Take(m_streams[s.bError ? 1 : 0], kept.bytes.data() + s.nFrom, s.nTo - s.nFrom), s.bError);
  // Held-back bytes count as handed on too: they wait in the stream's held text or its converter,
  // and reading them again would show them twice.
  m_nFrom = size;
}

void CLiveOutput::End() { m_delivery.End(); }

std::string CLiveOutput::Take(Stream& stream, const char* bytes, size_t length) {
  std::string text = std::move(stream.held);
  stream.held.clear();
  if (m_nCharSet == codec::CharSet::Euc)
    stream.converter.Convert(bytes, length, text);
  else
    text.append(bytes, length);
  // "ab\r" sends "ab" and holds the CR; a next piece "\n" then goes out as a whole "\r\n".
  const size_t hold = HeldBack(text, m_nCharSet);
  stream.held.assign(text, text.size() - hold, hold);
  text.resize(text.size() - hold);
  return text;
}

}  // namespace exec
