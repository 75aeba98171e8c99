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
  // Whether a check is waiting or in flight.
  bool IsChecking() const { return m_pThread && m_pThread->IsBusy(); }
  // The window thread's time for the last text handed over, in microseconds (benchmarks): all
  // its slices together, and the longest one, which is what a key may wait for.
  int64_t LastHandOverUs() const { return m_nHandOverUs; }
  int64_t LongestSliceUs() const { return m_nLongestSliceUs; }
  // The text is taken in slices of this many bytes, one an event-loop turn, so that a key
  // never waits for more than one slice.
  static constexpr size_t kSliceBytes = 4 << 20;

 signals:
  void StatusChanged();
  void EnabledChanged();
  // An outcome has been shown (tests and benchmarks wait for it).
  void Checked();

 private:
  void OnTextChanged();
  void CheckNow();
  // Takes the next slice of the text; submits the request once the whole text is taken.
  void TakeSlice();
  size_t WidgetLength() const;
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
  int64_t m_nLongestSliceUs = 0;
  // The request being gathered and the buffer its text goes to, kept for the next check (its
  // pages are already there) unless the check thread still holds it.
  std::unique_ptr<exec::CheckRequest> m_pGathering;
  std::shared_ptr<std::string> m_pBuffer;
  size_t m_nTaken = 0;
  size_t m_nLength = 0;
};

}  // namespace workspace
