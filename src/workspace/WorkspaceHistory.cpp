// The history: its writer, the settings a run or request records, doing an entry again.
#include "codec/EucConverter.h"
#include "codec/TextCodec.h"
#include "editor/PaneStrip.h"
#include "exec/PerlCommandLine.h"
#include "exec/RunRequest.h"
#include "history/HistoryDatabase.h"
#include "history/HistoryPath.h"
#include "net/ScriptUrl.h"
#include "platform/Prompts.h"
#include "res/Ids.h"
#include "res/StringTable.h"
#include "res/Texts.h"
#include "workspace/WorkspaceWnd.h"

#include <chrono>

namespace workspace {

namespace {

// An entry's output as the Run or Server pane takes it: EUC-JP as Shift-JIS, standard error in
// its colour. Spans that split an EUC-JP character are not looked for: errors come in lines.
void FillWholeOutput(editor::CScriptEdit& view, const history::Entry& entry) {
  const bool euc = static_cast<codec::CharSet>(entry.nCharSet) == codec::CharSet::Euc;
  // Offsets count the entry's raw bytes, with `to` exclusive. The piece is cut before it is
  // converted, because EUC-JP and Shift-JIS lengths can differ and the spans would no longer fit
  // converted text.
  auto append = [&](uint64_t from, uint64_t to, bool error) {
    const std::string_view raw = std::string_view(entry.body).substr(from, to - from);
    const std::string text = euc ? codec::EucToSjis(std::string(raw)) : std::string(raw);
    const int length = static_cast<int>(text.size());
    error ? view.AppendErrorBytes(text.data(), length) : view.AppendBytes(text.data(), length);
  };
  // With nothing to colour or convert, the body goes in with one call.
  if (entry.errors.empty() && !euc) {
    view.SetTextBytes(entry.body.data(), static_cast<int>(entry.body.size()));
    return;
  }
  view.SetTextBytes("", 0);
  uint64_t at = 0;
  // The spans must be in ascending order and must not overlap. With a body of 100 bytes and errors
  // 10-20 and 20-30, this appends 0-10 plain, then 10-20 and 20-30 as errors with nothing between
  // them, and the line after the loop adds 30-100 plain.
  for (const history::Span& span : entry.errors) {
    if (span.nFrom > at) append(at, span.nFrom, false);
    append(span.nFrom, span.nTo, true);
    at = span.nTo;
  }
  if (at < entry.body.size()) append(at, entry.body.size(), false);
}

}  // namespace

void CWorkspaceWnd::CreateHistory() {
  m_pHistory = std::make_shared<history::CHistoryRecorder>(history::DefaultHistoryPath());
  m_pHistory->SetKeeping(KeepsHistory());
  // Told on the writer thread; said on the window thread while the window is there.
  m_pHistory->SetNotice([gate = m_gate, path = m_pHistory->Path()](
                            history::CHistoryRecorder::Notice notice, const std::string& detail) {
    // `detail` is a reference handed in by the writer thread, so the posted function takes its own
    // copy. It captures no `this`.
    gate->Post([notice, detail, path] {
      const std::string text =
          notice == history::CHistoryRecorder::Notice::MovedAside
              ? res::Format(res::TextUtf8(res::TextId::HistoryMovedAside), detail)
              : res::Format(res::TextUtf8(res::TextId::HistoryWriteFailed), path, detail, "", "");
      platform::Prompts().MessageBox(text, res::LoadStringUtf8(ids::IDS_TITLE),
                                     platform::MB_OK | platform::MB_ICONEXCLAMATION);
    });
  });
}

// Before the recorder exists, only the setting changes.
void CWorkspaceWnd::SetKeepHistory(bool keep) {
  m_settings.KeepHistory = keep ? 1 : 0;
  if (m_pHistory) m_pHistory->SetKeeping(keep);
}

// Null stands both for no history and for keeping turned off, so a caller such as RecordNavigation
// has one test to make.
std::shared_ptr<history::IRecorder> CWorkspaceWnd::Recorder() const {
  if (!m_pHistory || !m_pHistory->IsKeeping()) return nullptr;
  return m_pHistory;
}

// Takes down the fields as they stand now. What a run or request produces (kind, end, time,
// output) is left for whoever records it.
history::Entry CWorkspaceWnd::CurrentSettings() {
  history::Entry s;
  s.strScript = m_strPathName.Bytes();
  s.strCommandLine = GetFieldNative(ids::IDC_SET_RUNLINE);
  s.strMethod = GetFieldText(ids::IDC_SET_METHOD);
  s.strOption = FieldInScriptCode(ids::IDC_SET_OPTION).Bytes();
  // Stored already encoded, so MakeReplayRequest can pass it on unchanged.
  s.strStream = exec::EncodeStream(FieldInScriptCode(ids::IDC_SET_STREAM));
  s.strUrl = GetFieldNative(ids::IDC_SET_URL);
  s.bCgiEnv = GetFieldNative(ids::IDC_SET_CGIENV) == "1";
  s.strExtraEnv = FieldInScriptCode(ids::IDC_SET_EXTRAENV).Bytes();
  // MakeReplayRequest and the whole-output view cast this number back to a CharSet, so its values
  // must keep their meaning in stored entries.
  s.nCharSet = static_cast<int>(m_nFileCharSet);
  s.strDirectory = ScriptFolder().Bytes();
  s.dwWaitTime = static_cast<uint32_t>(m_settings.WaitTime);
  s.nConnectPort = m_requestLimits.nConnectPort;
  return s;
}

// Fills the request from a stored entry instead of the settings fields. False means there is
// nothing to run: the entry has no command line, which the Run pane then says, or the current
// script's save did not go through.
bool CWorkspaceWnd::MakeReplayRequest(const history::Entry& entry, exec::CommandRequest& request) {
  if (entry.strCommandLine.empty()) {
    m_wndCommand.SetTextIn(res::Text(res::TextId::MsgNoCommandLine), codec::TextCode::Cp932);
    return false;
  }
  if (!m_strPathName.empty() && !SaveBeforeUse()) return false;
  // The environment as it was, cookies and all: the run is done again, not composed afresh.
  m_pEnvBlock = entry.environment;
  request.strCommandLine = entry.strCommandLine;
  // Only a POST gets its stored input back; for other methods the stream is empty even if the
  // entry holds one.
  request.strStream = entry.strMethod == "POST" ? entry.strStream : std::string();
  request.strDirectory = codec::FsPath(entry.strDirectory);
  request.environment = m_pEnvBlock;
  request.nScriptCharSet = static_cast<codec::CharSet>(entry.nCharSet);
  request.dwWaitTime = entry.dwWaitTime;
  request.dwPause = 1000;
  // Whether the run only checks the script is worked out again from the stored command line.
  exec::CPerlCommandLine perl;
  perl.Parse(request.strCommandLine);
  request.bCheckOutput = !perl.ChecksOnly();
  return true;
}

// During ReplayEntry the settings come from the entry being done again, otherwise from the fields.
// The id, output and headers are emptied so that a new record does not carry the old result; kind,
// end and time are still the old ones until the caller sets them, as RecordNavigation does.
history::Entry CWorkspaceWnd::SettingsInUse() {
  if (!m_pReplay) return CurrentSettings();
  // What it said then, without what came of it.
  history::Entry s = *m_pReplay;
  s.nId = 0;
  s.body.clear();
  s.errors.clear();
  s.strRequestHeaders.clear();
  s.strResponseHeaders.clear();
  s.strStatusLine.clear();
  return s;
}

void CWorkspaceWnd::RecordNavigation(const history::Entry& settings,
                                     const net::BrowserNavigation& nav,
                                     const std::string& headers) {
  const std::shared_ptr<history::IRecorder> recorder = Recorder();
  if (!recorder) return;
  history::Entry e = settings;
  e.kind = history::Kind::Browser;
  e.end = history::End::Navigated;
  e.nWhenMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count();
  // The request as the program asks the browser for it; the engine adds its own headers. A
  // GET's form is in its address already, a POST's body and type are the navigation's.
  const net::ServerAddress address = net::SplitServerAddress(nav.strUrl);
  // The line ends are stripped and the header's name is replaced, so "X:a\r\n" becomes
  // "Content-Type: a\r\n". An empty string has no colon and stays empty, which adds no header
  // line.
  std::string type = nav.strHeaders;
  while (!type.empty() && (type.back() == '\n' || type.back() == '\r')) type.pop_back();
  if (const size_t colon = type.find(':'); colon != std::string::npos)
    type = "Content-Type: " + type.substr(colon + 1) + "\r\n";
  // `headers` has to bring its own line ends, since only the blank line that closes the head is
  // added after it.
  e.strRequestHeaders = (nav.bPost ? "POST /" : "GET /") +
                        net::EncodeRequestObject(address.strObject) +
                        " HTTP/1.1\r\nHost: " + address.strHost + "\r\n" +
                        (nav.bPost ? type : std::string()) + headers + "\r\n";
  // The method and option copied from the settings give way to the navigation's own.
  e.strMethod = nav.bPost ? "POST" : "GET";
  e.strOption = std::string(nav.postData.begin(), nav.postData.end());
  recorder->Record(std::move(e));
}

// Both Run and DebugRun entries go to the Run pane, the default here.
bool CWorkspaceWnd::ReplayEntry(const history::Entry& entry) {
  PaneIndex pane = PANE_COMMAND;
  if (entry.kind == history::Kind::Request) pane = PANE_SERVER;
  if (entry.kind == history::Kind::Browser) pane = PANE_BROWSER;
  // Points at the caller's entry without owning it, so it may be read only while SelectPane runs.
  m_pReplay = &entry;
  // Showing the pane does what showing it always does, with the entry's settings.
  SelectPane(Pane(pane));
  // Left set, it would make later runs use the old entry's settings.
  m_pReplay = nullptr;
  return true;
}

// Returns 0 when there is no history or the pane is neither Run nor Server; ShowWholeOutput takes
// 0 as nothing to show.
int64_t CWorkspaceWnd::LastEntryOf(PaneIndex pane) {
  if (!m_pHistory) return 0;
  // Without the flush, an entry still waiting to be written would be missed and an older id
  // returned.
  m_pHistory->Flush();  // the writer never waits for this thread
  if (pane == PANE_SERVER) return m_pHistory->LastId(history::Kind::Request);
  if (pane != PANE_COMMAND) return 0;
  // The Run pane shows plain and debug runs alike, so the higher id is taken as the later: with 41
  // and 44 it is 44.
  return std::max(m_pHistory->LastId(history::Kind::Run),
                  m_pHistory->LastId(history::Kind::DebugRun));
}

bool CWorkspaceWnd::OffersWholeOutput(PaneIndex pane) const {
  const editor::CScriptEdit* text = Row(pane).pText;
  return text && text->Strip() && text->Strip()->IsWholeOffered();
}

void CWorkspaceWnd::OnPaneShowWhole(editor::CScriptEdit& pane) {
  ShowWholeOutput(PaneIndexOf(&pane));
}

editor::CScriptEdit* CWorkspaceWnd::ShowWholeOutput(PaneIndex pane) {
  const editor::CScriptEdit* like = Row(pane).pText;
  if (!like) return nullptr;
  const int64_t id = LastEntryOf(pane);
  history::CHistoryDatabase db;
  history::Entry entry;
  // An id of 0 also covers a missing m_pHistory, so the pointer is used only when it is set.
  const auto opened = id ? db.Open(m_pHistory->Path()) : history::CHistoryDatabase::OpenResult{};
  // The order matters: Load is reached only with a real id and an opened database.
  if (!id || opened.opened == history::CHistoryDatabase::Opened::Failed || !db.Load(id, entry)) {
    platform::Prompts().MessageBox(res::TextUtf8(res::TextId::HistoryGone),
                                   res::LoadStringUtf8(ids::IDS_TITLE), platform::MB_OK);
    return nullptr;
  }
  return OpenWholeOutput(entry, *like);
}

editor::CScriptEdit* CWorkspaceWnd::OpenWholeOutput(const history::Entry& entry,
                                                    const editor::CScriptEdit& like) {
  // A window of its own that goes with the main window.
  auto* view = new editor::CScriptEdit(window());
  view->Create(ids::IDC_WHOLE_OUTPUT, nullptr, nullptr);
  // Closing the window deletes the view, so the returned pointer must not be kept beyond that.
  view->setAttribute(Qt::WA_DeleteOnClose);
  // The view has a parent, and without this flag it would be drawn inside the main window.
  view->setWindowFlag(Qt::Window);
  view->setWindowTitle(QString::fromUtf8(
      res::Format(res::TextUtf8(res::TextId::HistoryWholeTitle), entry.strScript)));
  // Set before the text goes in, and taken from the entry, as the current script may be in another
  // code.
  view->SetTextCode(codec::TextCodeOf(static_cast<codec::CharSet>(entry.nCharSet)));
  view->SetFaceName(m_settings.FontName);
  view->SetPointSize(like.GetPointSize());
  FillWholeOutput(*view, entry);
  view->SetSel(0, 0);
  // Width and height are judged separately: a pane of 640 by 150 gives a window of 640 by 600.
  view->resize(like.width() > 200 ? like.width() : 800, like.height() > 200 ? like.height() : 600);
  view->show();
  return view;
}

}  // namespace workspace
