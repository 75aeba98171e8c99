// The current script: new, open, save, save as, reload, reading and writing with its code.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <cstring>
#include <string_view>
#include <utility>

#include "codec/CharCode.h"
#include "codec/CharSetLoss.h"
#include "codec/EucConverter.h"
#include "codec/ScriptText.h"
#include "codec/TextCodec.h"
#include "platform/Prompts.h"
#include "platform/QtFsText.h"
#include "res/Ids.h"
#include "res/StringTable.h"
#include "res/Texts.h"
#include "workspace/BlockReader.h"
#include "workspace/BlockWriter.h"
#include "workspace/SafeFileWriter.h"
#include "workspace/WorkspaceWnd.h"

namespace workspace {
namespace {

using platform::MB_ICONEXCLAMATION;
using platform::MB_OK;

// The extension of a chosen file: the text after the last dot of its name.
std::string ExtensionOf(const std::string& path) {
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return path.substr(dot + 1);
}

// A file that holds a NUL byte, or whose first kNotTextHead bytes are more than a tenth (and
// at least kNotTextLeast) bytes that `charSet` cannot read, is most likely no text: it opens
// only when the user wants it. A short script with a few stray bytes is still text.
constexpr size_t kNotTextHead = 64 * 1024;
constexpr size_t kNotTextLeast = 16;

bool LooksLikeText(std::string_view bytes, codec::CharSet charSet) {
  if (std::memchr(bytes.data(), '\0', bytes.size())) return false;
  const std::string_view head = bytes.substr(0, kNotTextHead);
  const size_t unread = codec::CountUnread(head, charSet);
  return unread < kNotTextLeast || unread * 10 <= head.size();
}

// The save failure message, with the reason where the writer refused a save that the file's
// permissions alone would have allowed.
std::string SaveFailureText(const std::string& path, CSafeFileWriter::Refusal refusal) {
  static const struct {
    CSafeFileWriter::Refusal refusal;
    res::TextId reason;
  } kReasons[] = {
      {CSafeFileWriter::Refusal::NoReplacement, res::TextId::SaveNoReplacement},
      {CSafeFileWriter::Refusal::OwnerNotKept, res::TextId::SaveOwnerNotKept},
  };
  std::string text = res::Format(res::TextUtf8(res::TextId::CannotSave), path);
  for (const auto& r : kReasons)
    if (r.refusal == refusal) text += "\n" + res::TextUtf8(r.reason);
  return text;
}

// Perl colouring or none, from the script's path and its first line, after every change of
// either by a file operation.
void ChooseSyntax(editor::CScriptEdit& edit, const std::string& path) {
  edit.SetScriptSyntax(path, edit.GetLine(0, 127));
}

// Breakpoints belong to a script: they leave the pane with its text and come back with it.
void PutAwayBreakpoints(std::map<std::string, std::vector<int>>& kept, const codec::FsPath& path,
                        const editor::CScriptEdit& edit) {
  if (!path.empty()) kept[path.Bytes()] = edit.Breakpoints();
}

void BringBackBreakpoints(const std::map<std::string, std::vector<int>>& kept,
                          const codec::FsPath& path, editor::CScriptEdit& edit) {
  const auto found = kept.find(path.Bytes());
  if (found != kept.end()) edit.SetBreakpoints(found->second);
}

}  // namespace

bool CWorkspaceWnd::SaveModified() {
  if (!m_wndEdit.GetModify()) return true;
  const int answer = ShowMessage(
      m_strPathName.empty() ? res::TextId::SaveQuestionNew : res::TextId::SaveQuestionPath,
      m_strPathName.Bytes(), platform::MB_YESNOCANCEL | MB_ICONEXCLAMATION);
  if (answer == platform::IDYES) return m_strPathName.empty() ? SaveFileAs() : SaveFile();
  return answer == platform::IDNO;
}

// After a successful open or save: the derived command line, then the address, the title and
// the recent-file lists (the program's and the desktop's) follow the current path.
void CWorkspaceWnd::AfterPathChange() {
  ChooseSyntax(m_wndEdit, m_strPathName.Bytes());
  UpdateCommandLine();
  UpdateServerUrl();
  UpdateTitle();
  m_pRecentFileList->Add(m_strPathName);
  m_desktopRecent.Add(m_strPathName);
  emit FileChanged();
}

void CWorkspaceWnd::SetPaneCodes() {
  const codec::TextCode code = codec::TextCodeOf(m_nFileCharSet);
  for (editor::CScriptEdit* pane : {&m_wndEdit, &m_wndCommand, &m_wndServer})
    pane->SetTextCode(code);
}

bool CWorkspaceWnd::NewFile() {
  if (!SaveModified()) return false;
  m_threadFile.StopWatch();
  PutAwayBreakpoints(m_breakpointsByPath, m_strPathName, m_wndEdit);
  m_strPathName.clear();
  m_nFileCharSet = codec::CharSet::Sjis;
  SetPaneCodes();
  m_bCrLf = false;
  m_nUnreadBytes = 0;
  SelectPane(&m_wndEdit);
  m_wndEdit.SetText("");
  m_wndEdit.SetModify(false);
  ChooseSyntax(m_wndEdit, m_strPathName.Bytes());
  UpdateCommandLine();
  UpdateServerUrl();
  UpdateTitle();
  emit FileChanged();
  return true;
}

bool CWorkspaceWnd::OpenFile(const codec::FsPath& path) {
  if (path.empty()) return false;
  if (!SaveModified()) return false;
  if (!ReadScript(path, codec::CharSet::Ascii)) return false;
  m_threadFile.StartWatch(path);
  m_strPathName = path;
  m_wndEdit.SetModify(false);
  SelectPane(&m_wndEdit);
  AfterPathChange();
  return true;
}

bool CWorkspaceWnd::OpenFileWithDialog() {
  platform::FileDialogRequest request;
  request.bOpen = true;
  request.strFilter = m_strFilter;
  request.nCharSet = codec::CharSet::Ascii;
  if (!SaveModified()) return false;
  if (!platform::Prompts().FileDialog(request)) return false;
  if (!ReadScript(request.strPath, request.nCharSet)) return false;
  m_threadFile.StartWatch(request.strPath);
  m_strPathName = request.strPath;
  m_settings.DefaultExt = ExtensionOf(request.strPath.Bytes());
  SelectPane(&m_wndEdit);
  m_wndEdit.SetModify(false);
  AfterPathChange();
  return true;
}

bool CWorkspaceWnd::ConfirmLoss(const codec::FsPath& path, codec::CharSet code, size_t& lost) {
  lost = codec::CountUnheld(m_wndEdit.WidgetText(), code);
  if (lost + m_nUnreadBytes == 0) return true;
  res::TextId name = res::TextId::CharsetAscii;
  if (code == codec::CharSet::Euc) name = res::TextId::CharsetEuc;
  if (code == codec::CharSet::Sjis) name = res::TextId::CharsetSjis;
  const std::string& set = res::TextUtf8(name);
  const std::string count = std::to_string(lost + m_nUnreadBytes);
  // A script that has never been saved is named as the save question names it.
  const std::string text =
      m_strPathName.empty()
          ? res::Format(res::TextUtf8(res::TextId::LossySaveNew), set, count, {}, {})
          : res::Format(res::TextUtf8(res::TextId::LossySavePath), path.Bytes(), set, count, {});
  return platform::Prompts().MessageBox(text, res::LoadStringUtf8(ids::IDS_TITLE),
                                        platform::MB_YESNO | MB_ICONEXCLAMATION) == platform::IDYES;
}

bool CWorkspaceWnd::SaveFile() {
  if (m_strPathName.empty()) return SaveFileAs();
  size_t lost = 0;
  if (!ConfirmLoss(m_strPathName, m_nFileCharSet, lost)) return false;
  m_threadFile.StopWatch();
  if (!WriteScript(m_strPathName, m_nFileCharSet, lost > 0)) return false;
  m_nUnreadBytes = 0;  // the file now holds the '?' the pane shows
  m_threadFile.StartWatch(m_strPathName);
  m_wndEdit.SetModify(false);
  AfterPathChange();
  return true;
}

bool CWorkspaceWnd::SaveFileAs() {
  platform::FileDialogRequest request;
  request.bOpen = false;
  request.strDefaultExt = m_settings.DefaultExt;
  request.strFilter = m_strFilter;
  request.nCharSet = m_nFileCharSet;
  if (!platform::Prompts().FileDialog(request)) return false;
  size_t lost = 0;
  if (!ConfirmLoss(request.strPath, request.nCharSet, lost)) return false;
  m_threadFile.StopWatch();
  if (!WriteScript(request.strPath, request.nCharSet, lost > 0)) return false;
  m_nUnreadBytes = 0;
  m_threadFile.StartWatch(request.strPath);
  m_nFileCharSet = request.nCharSet;
  SetPaneCodes();  // the text stays as it is, with its undo history
  m_strPathName = request.strPath;
  m_settings.DefaultExt = ExtensionOf(request.strPath.Bytes());
  m_wndEdit.SetModify(false);
  AfterPathChange();
  return true;
}

bool CWorkspaceWnd::ReloadFile() {
  if (m_strPathName.empty()) return false;
  if (!ReadScript(m_strPathName, codec::CharSet::Ascii)) return false;
  m_threadFile.StartWatch(m_strPathName);
  m_wndEdit.SetModify(false);
  ChooseSyntax(m_wndEdit, m_strPathName.Bytes());
  SelectPane(&m_wndEdit);
  emit FileChanged();  // the code may have changed with the file
  return true;
}

bool CWorkspaceWnd::ReadScript(const codec::FsPath& path, codec::CharSet code) {
  // The whole file is read before the pane is touched, so a failed read changes nothing.
  std::string bytes;
  const ReadResult result = ReadWholeFile(path, bytes);
  if (result == ReadResult::NoMemory) {
    ShowMessage(res::TextId::NoBuffer, path.Bytes(), MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  if (result != ReadResult::Ok) {
    ShowMessage(res::TextId::CannotOpen, path.Bytes(), MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  codec::CharSet detected = code;
  if (code == codec::CharSet::Ascii && !bytes.empty()) {
    // Valid UTF-8 beyond ASCII is UTF-8; everything else is told apart as it always was.
    detected = codec::IsUtf8Text(bytes) ? codec::CharSet::Utf8
                                        : codec::DetectCharSet(bytes.data(), bytes.size());
  }
  if (!LooksLikeText(bytes, detected) &&
      ShowMessage(res::TextId::NotTextQuestion, path.Bytes(),
                  platform::MB_YESNO | MB_ICONEXCLAMATION) != platform::IDYES)
    return false;
  // The panes carry every byte of a CP932 or UTF-8 script; EUC-JP's unread bytes become '?'
  // here, and every save until the next read counts them in its question.
  codec::ScriptText text =
      codec::ScriptText::FromScriptBytes(std::move(bytes), detected, &m_nUnreadBytes);
  m_nFileCharSet = text.GetCharSet();
  SetPaneCodes();  // before the text goes in: it is in this code
  m_bCrLf = HasCrLfLineEnds(text.Bytes());
  // With LF line ends a CR is the text's own (a stray one, a binary file's byte) and stays.
  m_wndEdit.KeepCarriageReturns(!m_bCrLf);
  PutAwayBreakpoints(m_breakpointsByPath, m_strPathName, m_wndEdit);
  m_wndEdit.SetScriptSyntaxBefore(path.Bytes(), text.Bytes());
  if (m_wndEdit.PaneCode() == text.Code())
    m_wndEdit.TakeTextBytes(std::move(text).TakeBytes());  // let go once the pane has read it
  else
    m_wndEdit.SetTextIn(text.Bytes(), text.Code());
  BringBackBreakpoints(m_breakpointsByPath, path, m_wndEdit);
  m_wndEdit.SetSel(0, 0);
  return true;
}

bool CWorkspaceWnd::WriteScript(const codec::FsPath& path, codec::CharSet code) {
  return WriteScript(path, code, codec::CountUnheld(m_wndEdit.WidgetText(), code) > 0);
}

bool CWorkspaceWnd::WriteScript(const codec::FsPath& path, codec::CharSet code, bool lossy) {
  CSafeFileWriter file;
  if (!file.Open(path)) {
    platform::Prompts().MessageBox(SaveFailureText(path.Bytes(), file.Refused()),
                                   res::LoadStringUtf8(ids::IDS_TITLE), MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  CBlockWriter writer(
      code, [&file](const char* bytes, int count) { return file.Write(bytes, count); }, m_bCrLf);
  // The pane offers whole characters; for EUC-JP each one it cannot hold becomes '?' first, as
  // the save question said (a text without such characters needs no look).
  const bool mask = code == codec::CharSet::Euc && lossy;
  std::string masked;
  auto toEuc = [&writer, &masked](const char* bytes, int count) {
    masked = codec::MaskForEuc({bytes, static_cast<size_t>(count)});
    for (size_t off = 0; off < masked.size();) {
      const int taken = writer.Write(masked.data() + off, static_cast<int>(masked.size() - off));
      if (taken < 0) return -1;
      off += static_cast<size_t>(taken);
    }
    return count;
  };
  const editor::StreamOutCallback out = mask ? editor::StreamOutCallback(toEuc) : writer.Callback();
  const bool streamed = m_wndEdit.StreamOut(out, codec::TextCodeOf(code)) >= 0 && writer.Finish();
  if (!streamed || !file.Commit()) {
    file.Abort();
    ShowMessage(res::TextId::CannotSave, path.Bytes(), MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  return true;
}

void CWorkspaceWnd::UpdateTitle() {
  const std::string& product = res::LoadString(ids::IDS_TITLE);
  m_pFrame->SetWindowText(m_strPathName.empty() ? product
                                                : product + " - [" + m_strPathName.Bytes() + "]");
}

void CWorkspaceWnd::OpenRecentFile(int index) {
  if (!m_pRecentFileList || index < 0 || index >= m_pRecentFileList->GetSize()) return;
  const codec::FsPath path = (*m_pRecentFileList)[index];
  if (OpenFile(path)) return;
  ShowMessage(res::TextId::OpenAborted, m_strPathName.Bytes(), MB_OK | MB_ICONEXCLAMATION);
  // A Save As during the save question may have added a path in front: remove by name.
  for (int i = 0; i < m_pRecentFileList->GetSize(); ++i)
    if ((*m_pRecentFileList)[i] == path) {
      m_pRecentFileList->Remove(i);
      break;
    }
}

void CWorkspaceWnd::PromptReload() {
  const int answer = ShowMessage(res::TextId::ReloadQuestion, std::string(),
                                 platform::MB_YESNO | platform::MB_ICONINFORMATION);
  if (answer == platform::IDYES) ReloadFile();
}

void CWorkspaceWnd::OnPaneDropFiles(const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  // The whole path: Linux paths are longer than the 260 bytes a cut would keep.
  if (!OpenFile(codec::FsPath(paths.front())))
    ShowMessage(res::TextId::OpenAborted, m_strPathName.Bytes(), MB_OK | MB_ICONEXCLAMATION);
}

void CWorkspaceWnd::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CWorkspaceWnd::dropEvent(QDropEvent* event) {
  std::vector<std::string> paths;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) paths.push_back(platform::LocalFileOf(url));
  event->acceptProposedAction();
  OnPaneDropFiles(paths);
}

}  // namespace workspace
