// Runs, server requests and browser navigation of the current script; go to line.
#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "codec/CharCode.h"
#include "codec/EucConverter.h"
#include "codec/TextCodec.h"
#include "codec/WidgetText.h"
#include "editor/LineNumber.h"
#include "editor/PaneStrip.h"
#include "editor/StripReport.h"
#include "exec/CheckCommandLine.h"
#include "exec/ExtraEnvironment.h"
#include "exec/PerlCommandLine.h"
#include "exec/RunRequest.h"
#include "history/ShellCommand.h"
#include "net/BrowserNavigation.h"
#include "net/CookieJar.h"
#include "net/ScriptUrl.h"
#include "platform/MimeType.h"
#include "res/Ids.h"
#include "res/Texts.h"
#include "workspace/WorkspaceWnd.h"

namespace workspace {

// Paths, command lines and addresses are native text throughout: the file system's bytes.
void CWorkspaceWnd::UpdateCommandLine() {
  SetFieldNative(ids::IDC_SET_RUNLINE,
                 exec::ComposeCommandLine(m_strPathName, GetFieldNative(ids::IDC_SET_COMMAND)));
}

void CWorkspaceWnd::UpdateServerUrl() {
  SetFieldNative(ids::IDC_SET_URL,
                 net::ComposeServerUrl(m_strPathName, GetFieldNative(ids::IDC_SET_SERVER),
                                       GetFieldNative(ids::IDC_SET_ROOTDIR)));
}

codec::FsPath CWorkspaceWnd::ScriptFolder() const { return exec::ScriptFolder(m_strPathName); }

codec::ScriptText CWorkspaceWnd::FieldInScriptCode(int id) {
  return codec::ScriptText(
      m_nFileCharSet == codec::CharSet::Utf8 ? GetFieldNative(id) : GetFieldText(id),
      m_nFileCharSet);
}

bool CWorkspaceWnd::SaveBeforeUse() {
  // A save that failed has said so; what is on disk is no longer what the user means to try.
  return !m_wndEdit.GetModify() || SaveFile();
}

bool CWorkspaceWnd::RunCommand() {
  exec::CommandRequest request;
  if (!(m_pReplay ? MakeReplayRequest(*m_pReplay, request) : MakeRunRequest(request))) return false;
  AddRecording(request);
  if (!m_threadCommand.IsBreak()) m_threadCommand.Break();
  m_threadCommand.SetRequest(std::move(request));
  m_threadCommand.Start();
  m_wndEdit.MarkErrorLines({});  // the marks of the run before
  emit RunStarted();
  return true;
}

// The environment is the run's in every use, so that a check sees what a run sees.
std::string CWorkspaceWnd::RunEnvironment(const std::string& method, const std::string& encoded,
                                          const std::string* contentType) {
  // With the box on, the whole environment a server gives for the address's request in place
  // of the request's own entries; then the extra variables (checked again here: a bad line
  // never reaches a process), in the script's code as the stream is.
  std::vector<exec::EnvEntry> entries = exec::RequestVariables(method, encoded);
  if (GetFieldNative(ids::IDC_SET_CGIENV) == "1") {
    const net::ServerAddress address = net::SplitServerAddress(GetFieldNative(ids::IDC_SET_URL));
    exec::ServerRequestView view;
    view.strHost = address.strHost;
    view.strTarget = net::EncodeRequestObject(address.strObject);
    view.strRootDir = GetFieldNative(ids::IDC_SET_ROOTDIR);
    view.strScriptPath = m_strPathName;
    if (const char* path = std::getenv("PATH")) view.strSearchPath = path;
    entries = exec::ServerVariables(view, method, encoded);
  }
  exec::MergeEntries(
      entries,
      exec::InScriptCode(
          exec::ParseExtraEnvironment(FieldInScriptCode(ids::IDC_SET_EXTRAENV).Bytes()).entries,
          m_nFileCharSet));
  AddCarriedCookies(entries);
  if (contentType)
    for (exec::EnvEntry& e : entries)
      if (e.strName == "CONTENT_TYPE") e.strValue = *contentType;
  return exec::EnvironmentBlock(entries);
}

bool CWorkspaceWnd::MakeRunRequest(exec::CommandRequest& request) {
  const std::string commandLine = GetFieldNative(ids::IDC_SET_RUNLINE);
  if (m_strPathName.empty()) {
    m_wndCommand.SetTextIn(res::Text(res::TextId::MsgSaveFirst), codec::TextCode::Cp932);
    return false;
  }
  if (commandLine.empty()) {
    m_wndCommand.SetTextIn(res::Text(res::TextId::MsgNoCommandLine), codec::TextCode::Cp932);
    return false;
  }
  if (!SaveBeforeUse()) return false;
  const std::string method = GetFieldText(ids::IDC_SET_METHOD);
  std::optional<exec::MultipartForm> form;
  std::string refusal;
  if (!UploadForm(method, form, refusal)) {
    m_wndCommand.SetTextIn(refusal, codec::TextCode::Cp932);
    return false;
  }

  // A multipart form is the body in place of the encoded stream.
  const std::string encoded =
      form ? form->strBody : exec::EncodeStream(FieldInScriptCode(ids::IDC_SET_STREAM));
  m_pEnvBlock = RunEnvironment(method, encoded, form ? &form->strContentType : nullptr);

  request.strCommandLine = GetFieldNative(ids::IDC_SET_RUNLINE);
  request.strStream = method == "POST" ? encoded : std::string();
  request.strDirectory = ScriptFolder();
  request.environment = m_pEnvBlock;
  request.nScriptCharSet = m_nFileCharSet;
  request.dwWaitTime = static_cast<uint32_t>(m_settings.WaitTime);
  request.dwPause = 1000;
  // A syntax check prints no answer: its output is not checked as one.
  exec::CPerlCommandLine perl;
  perl.Parse(request.strCommandLine);
  request.bCheckOutput = !perl.ChecksOnly();
  return true;
}

std::vector<int> CWorkspaceWnd::ScriptLinesNamedIn(const std::string& runText) const {
  // The interpreter names the script with the bytes of its argument; the Run pane shows them
  // the way it shows all output: converted from EUC-JP for an EUC-JP script, and taken in in
  // the pane's code. A blank follows the name, as in " line N": a character the name's end
  // leaves open is closed by it as it is there.
  std::string named = m_strPathName.Bytes() + ' ';
  if (m_nFileCharSet == codec::CharSet::Euc) named = codec::EucToSjis(named);
  const codec::TextCode code = m_wndCommand.GetTextCode();
  std::string shown;
  codec::FromWidget(codec::ToWidget(named, code), shown, code);
  if (!shown.empty() && shown.back() == ' ') shown.pop_back();
  return editor::ScriptLinesNamed(runText, shown);
}

void CWorkspaceWnd::OnRunShown() {
  emit RunEnded();
  // A run's CGI headers set cookies for the server of the script's address.
  const editor::CPaneStrip* strip = m_wndCommand.Strip();
  if (m_runCookieOrigin && strip && strip->HasReport()) {
    const editor::StripReport& report = strip->Report();
    if (report.kind == editor::StripReport::Kind::Exited ||
        report.kind == editor::StripReport::Kind::Signalled)
      m_cookies.Jar().TakeHeaders(report.strHeaders, *m_runCookieOrigin, time(nullptr));
  }
  // A run asked for since then has cleared the marks, and its own output will set them.
  if (m_threadCommand.IsStartPending()) return;
  m_wndEdit.MarkErrorLines(ScriptLinesNamedIn(m_wndCommand.GetWholeText()));
}

bool CWorkspaceWnd::RequestServer() {
  const std::string url = m_pReplay ? m_pReplay->strUrl : GetFieldNative(ids::IDC_SET_URL);
  if (m_strPathName.empty() && !m_pReplay) {
    m_wndServer.SetTextIn(res::Text(res::TextId::MsgSaveFirst), codec::TextCode::Cp932);
    return false;
  }
  if (url.empty()) {
    m_wndServer.SetTextIn(res::Text(res::TextId::MsgNoUrl), codec::TextCode::Cp932);
    return false;
  }
  if (!m_strPathName.empty() && !SaveBeforeUse()) return false;
  // The fields are read here, on the window thread, so that the request thread need not wait
  // for it to finish with the key.
  net::ServerRequestFields fields = ReadServerRequestFields();
  if (!fields.strRefusal.empty()) {
    m_wndServer.SetTextIn(fields.strRefusal, codec::TextCode::Cp932);
    return false;
  }
  return net::StartServerRequest(m_gate, this, m_requestLimits, std::move(fields),
                                 m_serverRequests.Begin());
}

net::ServerRequestFields CWorkspaceWnd::ReadServerRequestFields() {
  // A replayed entry's own settings, or the Settings pane's.
  const history::Entry settings = SettingsInUse();
  net::ServerRequestFields fields;
  fields.nCharSet = static_cast<codec::CharSet>(settings.nCharSet);
  fields.strOption = codec::ScriptText(settings.strOption, fields.nCharSet);
  fields.strMethod = settings.strMethod;
  fields.strUrl = settings.strUrl;
  fields.strExtraEnvironment = settings.strExtraEnv;
  fields.bCarryCookies = CarriesCookies();
  if (fields.bCarryCookies)
    fields.strCookie = CarriedCookieHeader(fields.strUrl, fields.strExtraEnvironment);
  fields.strScriptPath = m_strPathName.Bytes();
  fields.strRootDir = GetFieldNative(ids::IDC_SET_ROOTDIR);
  fields.strErrorLog = GetFieldNative(ids::IDC_SET_ERRORLOG);
  // A replayed request goes with the body and address it went with; the pane's fields make them
  // otherwise.
  if (m_pReplay) {
    const std::string type = history::SentHeader(m_pReplay->strRequestHeaders, "Content-Type");
    if (type.rfind("multipart/", 0) == 0) fields.strContentType = type;
  } else {
    SetServerBody(fields);
  }
  fields.recorder = Recorder();
  if (fields.recorder) fields.record = settings;
  return fields;
}

void CWorkspaceWnd::SetServerBody(net::ServerRequestFields& fields) {
  using res::TextId;
  auto line = [](TextId id, size_t bytes) {
    return res::Format(res::Text(id), editor::GroupDigits(bytes));
  };
  std::optional<exec::MultipartForm> form;
  if (!UploadForm(fields.strMethod, form, fields.strRefusal)) return;
  if (form) {
    fields.strOption = codec::ScriptText(std::move(form->strBody), fields.nCharSet);
    fields.strContentType = form->strContentType;
    fields.strBodyLine = line(TextId::StripBodyMultipart, fields.strOption.Bytes().size());
    return;
  }
  if (GetFieldNative(ids::IDC_SET_SERVERSTREAM) != "1") {
    fields.strBodyLine = line(TextId::StripBodyOption, fields.strOption.Bytes().size());
    return;
  }
  // As the browser sends it: the body of a POST, the query of a GET.
  const std::string encoded = exec::EncodeStream(FieldInScriptCode(ids::IDC_SET_STREAM));
  if (fields.strMethod == "GET") {
    fields.strUrl = net::JoinQuery(fields.strUrl, encoded);
    fields.strOption = codec::ScriptText(std::string(), fields.nCharSet);
    fields.strBodyLine = line(TextId::StripBodyQuery, encoded.size());
  } else {
    fields.strOption = codec::ScriptText(encoded, fields.nCharSet);
    fields.strBodyLine = line(TextId::StripBodyStream, encoded.size());
  }
}

bool CWorkspaceWnd::UploadForm(const std::string& method, std::optional<exec::MultipartForm>& form,
                               std::string& refusal) {
  form.reset();
  if (method != "POST" || GetFieldNative(ids::IDC_SET_MULTIPART) != "1") return true;
  const exec::CMultipartForm builder(platform::MimeTypeOf);
  exec::MultipartForm built =
      builder.Build(FieldInScriptCode(ids::IDC_SET_STREAM).Bytes(), m_nFileCharSet);
  if (!built.bOk) {
    // The path is a file name (UTF-8); the message speaks CP932.
    refusal = res::Format(res::Text(res::TextId::MsgUploadUnreadable),
                          codec::Utf8ToCp932(built.strMissingPath),
                          codec::Utf8ToCp932(built.strReason), "", "");
    return false;
  }
  form = std::move(built);
  return true;
}

void CWorkspaceWnd::OnAnswerHeaders(const net::ServerRequestFields& fields,
                                    const std::string& block) {
  if (fields.bCarryCookies)
    m_cookies.Jar().TakeHeaders(block, net::CookieOriginOf(fields.strUrl), time(nullptr));
}

bool CWorkspaceWnd::CarriesCookies() { return GetFieldNative(ids::IDC_SET_CARRYCOOKIES) == "1"; }

namespace {

// The value of the extra environment's HTTP_COOKIE line in the script's code, as the other
// variables go; empty without one. (A carried cookie goes as its server sent it.)
std::string TypedCookie(const std::string& extraEnvironment, codec::CharSet code) {
  for (const exec::EnvEntry& e :
       exec::InScriptCode(exec::ParseExtraEnvironment(extraEnvironment).entries, code))
    if (e.strName == "HTTP_COOKIE") return e.strValue;
  return {};
}

}  // namespace

std::string CWorkspaceWnd::CarriedCookieHeader(const std::string& url,
                                               const std::string& extraEnvironment) {
  return net::MergeCookieHeaders(
      m_cookies.Jar().CookieHeader(net::CookieOriginOf(url), time(nullptr)),
      TypedCookie(extraEnvironment, m_nFileCharSet));
}

void CWorkspaceWnd::AddCarriedCookies(std::vector<exec::EnvEntry>& entries) {
  m_runCookieOrigin.reset();
  if (!CarriesCookies()) return;
  // The run's Set-Cookie lines are its address's server's.
  const std::string url = GetFieldNative(ids::IDC_SET_URL);
  m_runCookieOrigin = net::CookieOriginOf(url);
  // The typed HTTP_COOKIE among the entries is part of the merged one.
  std::erase_if(entries, [](const exec::EnvEntry& e) { return e.strName == "HTTP_COOKIE"; });
  const std::string cookie =
      CarriedCookieHeader(url, FieldInScriptCode(ids::IDC_SET_EXTRAENV).Bytes());
  if (!cookie.empty()) entries.push_back({"HTTP_COOKIE", cookie});
}

void CWorkspaceWnd::SetBrowserCookies(const std::string& url, const std::string& typed,
                                      std::vector<std::pair<std::string, std::string>>& headers) {
  if (!CarriesCookies()) {
    m_wndBrowser->SetCookies({}, std::string());
    return;
  }
  // The engine's store sends them, the typed ones in place of carried ones of their names.
  const auto typedPairs = net::CookiePairs(typed);
  std::vector<std::string> lines;
  for (const net::Cookie& c :
       m_cookies.Jar().CookiesForServer(net::CookieOriginOf(url), time(nullptr))) {
    if (std::none_of(typedPairs.begin(), typedPairs.end(),
                     [&](const auto& t) { return t.first == c.strName; }))
      lines.push_back(net::SetCookieLine(c));
  }
  for (const auto& [name, value] : typedPairs) lines.push_back(name + "=" + value + "; Path=/");
  std::erase_if(headers, [](const auto& h) { return h.first == "Cookie"; });
  m_wndBrowser->SetCookies(lines, url);
}

bool CWorkspaceWnd::NavigateBrowser() {
  if (m_strPathName.empty() && !m_pReplay) {
    m_wndBrowser->SetWindowText(res::Text(res::TextId::MsgSaveFirst));
    m_wndBrowser->ShowBrowser(0);
    return false;
  }
  if (!m_strPathName.empty() && !SaveBeforeUse()) return false;
  m_wndBrowser->ShowBrowser(0);
  const history::Entry settings = SettingsInUse();
  const codec::CharSet charSet = static_cast<codec::CharSet>(settings.nCharSet);
  const std::string& method = settings.strMethod;
  std::optional<exec::MultipartForm> form;
  std::string refusal;
  if (!m_pReplay && !UploadForm(method, form, refusal)) {
    m_wndBrowser->SetWindowText(refusal);
    return false;
  }
  m_wndBrowser->SetWindowText(res::Text(res::TextId::MsgRequestWait));
  const net::BrowserNavigation nav =
      form
          ? net::MakeBrowserNavigation(settings.strUrl, method, form->strBody, form->strContentType)
          : net::MakeBrowserNavigation(settings.strUrl, method, settings.strStream);
  // The extra variables' HTTP_* lines go to the script's server as headers (bad lines never),
  // in the script's code.
  const exec::ExtraEnvironment extra = exec::ParseExtraEnvironment(settings.strExtraEnv);
  std::vector<std::pair<std::string, std::string>> headers;
  std::string sent;
  for (const exec::EnvEntry& h : exec::InScriptCode(exec::RequestHeaders(extra), charSet)) {
    headers.emplace_back(h.strName, h.strValue);
    sent += h.strName + ": " + h.strValue + "\r\n";
  }
  SetBrowserCookies(nav.strUrl, TypedCookie(settings.strExtraEnv, charSet), headers);
  m_wndBrowser->SetRequestHeaders(headers, nav.strUrl);
  // The engine guesses a Japanese page's set, never UTF-8: a UTF-8 script's answer that names
  // no set would show as Latin-1.
  m_wndBrowser->SetPageEncoding(charSet == codec::CharSet::Utf8 ? "UTF-8" : "");
  if (nav.bPost)
    m_wndBrowser->Navigate(nav.strUrl, nullptr, nullptr, &nav.postData, &nav.strHeaders);
  else if (nav.bNavigate)
    m_wndBrowser->Navigate(nav.strUrl, nullptr, nullptr, nullptr, nullptr);
  m_wndBrowser->ShowBrowser(IBrowserPane::SW_SHOW);
  if (nav.bNavigate) RecordNavigation(settings, nav, sent);
  return true;
}

void CWorkspaceWnd::GoToLine(int line) {
  // The last line of a text without a final line break is selected to the end of the text
  // (GetLineSelection), so an error reported on it can still be reached.
  int start = 0;
  int end = 0;
  if (!m_wndEdit.GetLineSelection(line, start, end)) return;
  if (!(CurrentPaneIndex() == PANE_COMMAND && IsSplit(PANE_COMMAND))) SelectPane(&m_wndEdit);
  m_wndEdit.setFocus();
  m_wndEdit.SetSel(start, end);
}

void CWorkspaceWnd::OnPaneDoubleClick(editor::CScriptEdit& pane) {
  (void)pane;
  if (m_settings.DbClickEditGoLine == 0) return;
  if (!m_wndCommand.hasFocus()) return;
  const int n = editor::LineNumberFromText(m_wndCommand.GetSelText());
  if (n > 0) {
    GoToLine(n - 1);
    return;
  }
  // Anywhere else on a line that names the script and one of its lines.
  int start = 0;
  int end = 0;
  m_wndCommand.GetSel(start, end);
  const std::string line =
      m_wndCommand.GetLine(m_wndCommand.LineFromChar(start), m_wndCommand.GetLimitText());
  const std::vector<int> named = ScriptLinesNamedIn(line);
  if (!named.empty()) GoToLine(named.front() - 1);
}

void CWorkspaceWnd::OnPaneContextMenu(editor::CScriptEdit& pane) {
  (void)pane;
  ShowContextMenu();
}

bool CWorkspaceWnd::CheckContext(CTypingCheck::Context& context) {
  const std::string firstLine = m_wndEdit.GetLine(0, 1024);  // room for a "#!" line's -I paths
  if (!editor::CScriptEdit::IsPerlScript(m_strPathName.Bytes(), firstLine)) return false;
  context.strCommandLine = exec::CheckCommandLine(GetFieldNative(ids::IDC_SET_COMMAND), firstLine);
  // An unsaved script has no folder of its own: ours, as a run of it would have.
  context.strDirectory = m_strPathName.empty() ? std::string() : ScriptFolder().Bytes();
  // The stream as a run sends it without files: a check uploads nothing.
  context.strEnvironment =
      RunEnvironment(GetFieldText(ids::IDC_SET_METHOD),
                     exec::EncodeStream(FieldInScriptCode(ids::IDC_SET_STREAM)));
  context.nCharSet = m_nFileCharSet;
  context.bCrLf = m_bCrLf;
  return true;
}

void CWorkspaceWnd::ToggleCheckWhileTyping() {
  // The box is the setting's store; its change turns the check on or off.
  SetFieldNative(ids::IDC_SET_CHECKTYPING,
                 GetFieldNative(ids::IDC_SET_CHECKTYPING) == "1" ? "0" : "1");
}

}  // namespace workspace
