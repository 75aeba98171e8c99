#include "editor/PaneWriter.h"

namespace editor {

bool CPaneWriter::SetTextBytes(const char* bytes, size_t length) {
  if (!m_gate || !m_pane) return false;
  return m_gate->Invoke([&] { m_pane->SetTextBytes(bytes, static_cast<int>(length)); });
}

bool CPaneWriter::AppendBytes(const char* bytes, size_t length) {
  if (!m_gate || !m_pane) return false;
  return m_gate->Invoke([&] { m_pane->AppendBytes(bytes, static_cast<int>(length)); });
}

void CPaneWriter::Post(std::function<void(IPaneText&)> fn) {
  if (!m_gate || !m_pane) return;
  IPaneText* pane = m_pane;
  m_gate->Post([pane, fn = std::move(fn)] { fn(*pane); });
}

}  // namespace editor
