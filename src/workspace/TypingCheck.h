// The syntax check while typing, on the window thread's side: it waits for the typing to stop
// (kQuietMs), hands the Edit pane's text to the check thread, drops outcomes the text has
// moved past, and shows the rest as marks on the pane and one line for the status bar. Off,
// nothing of it runs: no timer, no thread, no process.
#pragma once

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "codec/CharSet.h"
#include "exec/ThreadCheck.h"
#include "platform/WindowGate.h"

namespace editor {
class CCheckMarks;
class CScriptEdit;
}  // namespace editor

namespace workspace {

class CTypingCheck : public QObject {
  Q_OBJECT

 public:
  static constexpr int kQuietMs = 500;

  // What a check of the current script runs with, besides the text.
  struct Context {
    std::string strCommandLine;  // exec::CheckCommandLine
    std::string strDirectory;
    std::string strEnvironment;
    codec::CharSet nCharSet = codec::CharSet::Sjis;
    bool bCrLf = false;
  };
  // False when there is nothing to check (no Perl script, no perl to check it with).
  using ContextSource = std::function<bool(Context&)>;

  CTypingCheck(editor::CScriptEdit& edit, std::shared_ptr<platform::CWindowGate> gate,
               ContextSource source);
  ~CTypingCheck() override;

  void SetEnabled(bool on);
  bool IsEnabled() const { return m_bEnabled; }
  // A new text or script (open, save as): checked once the quiet time has passed.
  void Schedule();
  // Ends the check in flight and the thread; for the window's close.
  void Quit();

  // The status bar's line (CP932); empty when the check has nothing to say.
  const std::string& StatusText() const { return m_strStatus; }
  editor::CCheckMarks& Marks() { return *m_pMarks; }
  // The longest the window thread took to hand a text over, in microseconds (benchmarks).
  int64_t LastHandOverUs() const { return m_nHandOverUs; }

 signals:
  void StatusChanged();
  void EnabledChanged();
  // An outcome has been shown (tests and benchmarks wait for it).
  void Checked();

 private:
  void OnTextChanged();
  void CheckNow();
  void Present(const exec::CheckOutcome& outcome);
  void SetStatus(std::string text);

  editor::CScriptEdit& m_edit;
  std::shared_ptr<platform::CWindowGate> m_gate;
  ContextSource m_source;
  editor::CCheckMarks* m_pMarks;  // a child of the pane
  QTimer m_timer;
  std::unique_ptr<exec::CThreadCheck> m_pThread;  // made when first turned on
  bool m_bEnabled = false;
  uint64_t m_nGeneration = 0;  // counts the texts; an outcome of an older one is dropped
  codec::CharSet m_nCheckedCharSet = codec::CharSet::Sjis;
  std::string m_strStatus;
  int64_t m_nHandOverUs = 0;
};

}  // namespace workspace
