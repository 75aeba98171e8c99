/*
 * Brings a worker's text and calls to the window thread through the gate: the four text methods
 * meet in Deliver, which waits as Invoke does, while Post returns at once. Without a gate or a
 * pane nothing runs.
 */
#include "editor/PaneWriter.h"

namespace editor {

bool CPaneWriter::Deliver(std::string_view text, codec::TextCode code, bool append) {
  if (!m_gate || !m_pane) return false;
  return m_gate->Invoke([&] {
    if (append)
      m_pane->AppendTextIn(text, code);
    else
      m_pane->SetTextIn(text, code);
  });
}

bool CPaneWriter::SetText(const std::string& text) {
  return Deliver(text, codec::TextCode::Cp932, false);
}

bool CPaneWriter::SetTextBytes(const char* bytes, size_t length) {
  return Deliver({bytes, length}, m_code, false);
}

bool CPaneWriter::AppendText(const std::string& text) {
  return Deliver(text, codec::TextCode::Cp932, true);
}

bool CPaneWriter::AppendBytes(const char* bytes, size_t length) {
  return Deliver({bytes, length}, m_code, true);
}

bool CPaneWriter::Invoke(const std::function<void(IPaneText&)>& fn) {
  if (!m_gate || !m_pane) return false;
  return m_gate->Invoke([&] { fn(*m_pane); });
}

void CPaneWriter::Post(std::function<void(IPaneText&)> fn) {
  if (!m_gate || !m_pane) return;
  // The closure owns its copy of the pointer and fn, since it may run after Post has returned and
  // this writer is gone.
  IPaneText* pane = m_pane;
  m_gate->Post([pane, fn = std::move(fn)] { fn(*pane); });
}

}  // namespace editor
