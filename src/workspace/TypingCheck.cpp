#include "workspace/TypingCheck.h"

#include <chrono>

#include "codec/EucConverter.h"
#include "codec/TextCodec.h"
#include "editor/CheckMarks.h"
#include "editor/ScriptEdit.h"
#include "exec/CheckMessages.h"
#include "res/Texts.h"

namespace workspace {
namespace {

// perl's messages are the script's bytes (its near text): shown as UTF-8.
std::string MessageUtf8(const std::string& text, codec::CharSet charSet) {
  switch (charSet) {
    case codec::CharSet::Utf8: return text;
    case codec::CharSet::Euc: return codec::Cp932ToUtf8(codec::EucToSjis(text));
    default: return codec::Cp932ToUtf8(text);
  }
}

// Other files named in the status line at most; the rest are counted, not named.
constexpr int kOtherFilesNamed = 3;

// What the status line says of perl's messages (CP932): the counts, and the lines of other
// files (modules), whose names are the file system's bytes.
std::string StatusLine(const std::vector<exec::CheckMessage>& messages) {
  int errors = 0;
  int warnings = 0;
  int others = 0;
  std::string named;
  for (const exec::CheckMessage& m : messages) {
    ++(m.bError ? errors : warnings);
    if (m.strFile == exec::kStdinFile || ++others > kOtherFilesNamed) continue;
    if (!named.empty()) named += res::Text(res::TextId::CheckOtherJoin);
    named += res::Format(res::Text(res::TextId::CheckOtherLine), codec::Utf8ToCp932(m.strFile),
                         std::to_string(m.nLine), {}, {});
  }
  if (others > kOtherFilesNamed) named += res::Text(res::TextId::CheckOtherMore);
  std::string status = errors + warnings == 0
                           ? res::Text(res::TextId::CheckClean)
                           : res::Format(res::Text(res::TextId::CheckCounts),
                                         std::to_string(errors), std::to_string(warnings), {}, {});
  if (!named.empty()) status += res::Format(res::Text(res::TextId::CheckOtherFiles), named);
  return status;
}

}  // namespace

CTypingCheck::CTypingCheck(editor::CScriptEdit& edit, std::shared_ptr<platform::CWindowGate> gate,
                           ContextSource source)
    : m_edit(edit),
      m_gate(std::move(gate)),
      m_source(std::move(source)),
      m_pMarks(new editor::CCheckMarks(edit)) {
  m_timer.setSingleShot(true);
  m_timer.setInterval(kQuietMs);
  connect(&m_timer, &QTimer::timeout, this, &CTypingCheck::CheckNow);
  connect(&m_edit, &QsciScintilla::textChanged, this, &CTypingCheck::OnTextChanged);
}

CTypingCheck::~CTypingCheck() { Quit(); }

void CTypingCheck::Quit() {
  m_timer.stop();
  if (m_pThread) {
    m_pThread->Quit();
    m_pThread->Join();
  }
}

void CTypingCheck::SetEnabled(bool on) {
  if (on == m_bEnabled) return;
  m_bEnabled = on;
  ++m_nGeneration;
  emit EnabledChanged();
  if (!on) {
    m_timer.stop();
    m_pGathering.reset();
    m_pBuffer.reset();
    if (m_pThread) m_pThread->Cancel();
    m_pMarks->Clear();
    SetStatus({});
    return;
  }
  if (!m_pThread) {
    m_pThread = std::make_unique<exec::CThreadCheck>();
    // The worker never waits for the window: an outcome is posted and may find the gate shut.
    m_pThread->SetDelivery([gate = m_gate, this](exec::CheckOutcome outcome) {
      gate->Post([this, outcome = std::move(outcome)] { Present(outcome); });
    });
    m_pThread->CreateThread();
  }
  Schedule();
}

void CTypingCheck::Schedule() {
  if (m_bEnabled) m_timer.start();
}

void CTypingCheck::OnTextChanged() {
  if (!m_bEnabled) return;
  ++m_nGeneration;
  // What is being checked is no longer what the pane shows.
  m_pThread->Cancel();
  m_timer.start();
}

void CTypingCheck::CheckNow() {
  m_pGathering.reset();
  Context context;
  if (!m_bEnabled || !m_source(context) || context.strCommandLine.empty()) {
    m_pMarks->Clear();
    SetStatus({});
    return;
  }
  auto request = std::make_unique<exec::CheckRequest>();
  request->strCommandLine = std::move(context.strCommandLine);
  request->strDirectory = std::move(context.strDirectory);
  request->strEnvironment = std::move(context.strEnvironment);
  request->nTextCode = m_edit.GetTextCode();
  request->nCharSet = context.nCharSet;
  request->bCrLf = context.bCrLf;
  request->nGeneration = m_nGeneration;
  m_nCheckedCharSet = context.nCharSet;
  if (!m_pBuffer || m_pBuffer.use_count() > 1) m_pBuffer = std::make_shared<std::string>();
  m_nLength = WidgetLength();
  // Room without touching it: the slices fault their pages in as they go.
  m_pBuffer->clear();
  m_pBuffer->reserve(m_nLength);
  m_pGathering = std::move(request);
  m_nTaken = 0;
  m_nHandOverUs = 0;
  m_nLongestSliceUs = 0;
  TakeSlice();
}

size_t CTypingCheck::WidgetLength() const {
  return static_cast<size_t>(m_edit.SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
}

void CTypingCheck::TakeSlice() {
  // An edit since the gathering began has made it useless (and may have changed the length).
  if (!m_pGathering || m_pGathering->nGeneration != m_nGeneration || WidgetLength() != m_nLength) {
    m_pGathering.reset();
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  const size_t slice = std::min(kSliceBytes, m_nLength - m_nTaken);
  m_pBuffer->resize(m_nTaken + slice);
  m_nTaken += m_edit.CopyWidgetText(m_nTaken, slice, m_pBuffer->data() + m_nTaken);
  if (m_nTaken >= m_nLength) {
    m_pGathering->text = m_pBuffer;
    m_pThread->Submit(std::move(*m_pGathering));
    m_pGathering.reset();
  } else {
    QMetaObject::invokeMethod(this, &CTypingCheck::TakeSlice, Qt::QueuedConnection);
  }
  const int64_t us = std::chrono::duration_cast<std::chrono::microseconds>(
                         std::chrono::steady_clock::now() - start)
                         .count();
  m_nHandOverUs += us;
  m_nLongestSliceUs = std::max(m_nLongestSliceUs, us);
}

void CTypingCheck::Present(const exec::CheckOutcome& outcome) {
  if (!m_bEnabled || outcome.nGeneration != m_nGeneration) return;
  using End = exec::CheckOutcome::End;
  if (outcome.end != End::Checked) {
    m_pMarks->Clear();
    const res::TextId id = outcome.end == End::TimedOut      ? res::TextId::CheckTimedOut
                           : outcome.end == End::OutOfMemory ? res::TextId::CheckOutOfMemory
                                                             : res::TextId::CheckNotStarted;
    SetStatus(res::Text(id));
    emit Checked();
    return;
  }
  const std::vector<exec::CheckMessage> messages = exec::ParseCheckMessages(outcome.strOutput);
  // Another file's line has no place in this pane: the status line names it.
  std::vector<editor::CheckMark> marks;
  for (const exec::CheckMessage& m : messages)
    if (m.strFile == exec::kStdinFile)
      marks.push_back({m.nLine, m.bError, MessageUtf8(m.strText, m_nCheckedCharSet)});
  m_pMarks->Show(marks);
  SetStatus(StatusLine(messages));
  emit Checked();
}

void CTypingCheck::SetStatus(std::string text) {
  if (text == m_strStatus) return;
  m_strStatus = std::move(text);
  emit StatusChanged();
}

}  // namespace workspace
