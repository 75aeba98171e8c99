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

  // The code of the bytes that SetTextBytes and AppendBytes write (a run's output: UTF-8 for a
  // UTF-8 script). The pane gets them converted should its own code differ by then.
  void SetCode(codec::TextCode code) { m_code = code; }

  // Each returns false when the window is gone and nothing was written. SetText and AppendText
  // take the program's own texts (CP932); the pane gets them in its code.
  bool SetText(const std::string& text);
  bool SetTextBytes(const char* bytes, size_t length);
  bool AppendText(const std::string& text);
  bool AppendBytes(const char* bytes, size_t length);

  // Runs `fn` with the pane on the window thread without waiting for it, in order with the
  // operations above; never once the window is gone.
  void Post(std::function<void(IPaneText&)> fn);
  // Runs `fn` with the pane on the window thread while the worker waits: several operations in
  // one hand-off. False when the window is gone and `fn` did not run.
  bool Invoke(const std::function<void(IPaneText&)>& fn);

  const std::shared_ptr<platform::CWindowGate>& Gate() const { return m_gate; }

 private:
  bool Deliver(std::string_view text, codec::TextCode code, bool append);

  std::shared_ptr<platform::CWindowGate> m_gate;
  IPaneText* m_pane = nullptr;  // touched only on the window thread, while the gate is open
  codec::TextCode m_code = codec::TextCode::Cp932;
};

}  // namespace editor
