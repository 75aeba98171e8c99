// A worker thread's handle on a text pane: every operation runs on the window thread while
// the worker waits, and only while the workspace window exists (the gate is open).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "editor/IPaneText.h"
#include "platform/WindowGate.h"

namespace editor {

class CPaneWriter {
 public:
  CPaneWriter() = default;
  CPaneWriter(std::shared_ptr<platform::CWindowGate> gate, IPaneText* pane)
      : m_gate(std::move(gate)), m_pane(pane) {}

  // Each returns false when the window is gone and nothing was written.
  bool SetText(const std::string& text) { return SetTextBytes(text.data(), text.size()); }
  bool SetTextBytes(const char* bytes, size_t length);
  bool AppendText(const std::string& text) { return AppendBytes(text.data(), text.size()); }
  bool AppendBytes(const char* bytes, size_t length);

  // Runs `fn` with the pane on the window thread without waiting for it, in order with the
  // operations above; never once the window is gone.
  void Post(std::function<void(IPaneText&)> fn);

  const std::shared_ptr<platform::CWindowGate>& Gate() const { return m_gate; }

 private:
  std::shared_ptr<platform::CWindowGate> m_gate;
  IPaneText* m_pane = nullptr;  // touched only on the window thread, while the gate is open
};

}  // namespace editor
