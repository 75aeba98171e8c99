#include "editor/ScriptEdit.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QResizeEvent>
#include <QUrl>

#include <algorithm>
#include <climits>

#include "editor/LineNumber.h"
#include "editor/SearchText.h"
#include "platform/Prompts.h"
#include "platform/TextCodec.h"
#include "res/Ids.h"
#include "res/StringTable.h"
#include "res/Texts.h"

namespace editor {
namespace {

constexpr int kIndentLineMax = 127;  // characters of the caret's line read for auto-indent

std::vector<std::string> LocalFiles(const QMimeData* mime) {
  std::vector<std::string> paths;
  if (!mime || !mime->hasUrls()) return paths;
  for (const QUrl& url : mime->urls())
    if (url.isLocalFile())
      paths.push_back(platform::Utf16ToCp932(url.toLocalFile().toStdU16String()));
  return paths;
}

}  // namespace

CScriptEdit::CScriptEdit(QWidget* parent) : CTextWidget(parent) {}

bool CScriptEdit::Create(int id, QWidget* parent, IScriptEditHost* host) {
  const bool edit = id == ids::IDC_EDITER;
  if (!edit && id != ids::IDC_COMMAND && id != ids::IDC_SERVER) return false;
  m_nId = id;
  m_pHost = host;
  if (parent) setParent(parent);
  hide();
  setGeometry(0, 0, 0, 0);
  LimitText(edit ? kEditLimit : kDefaultLimit);
  setReadOnly(!edit);
  if (!edit) {
    // Read-only binds the user only; keep the caret and keyboard selection for copying.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  }
  m_bAcceptFiles = edit;
  // Panes that take no files leave drops to the window behind them.
  setAcceptDrops(edit);
  viewport()->setAcceptDrops(edit);
  return true;
}

int CScriptEdit::Stream(const char* bytes, int length, bool selection) {
  if (!bytes || length < 0) length = 0;
  int offset = 0;
  // The widget pulls blocks of its own size; each gets what remains, up to that size.
  return StreamIn(
      [&](char* buffer, int capacity) {
        const int n = std::min(capacity, length - offset);
        if (n > 0) std::copy(bytes + offset, bytes + offset + n, buffer);
        offset += n;
        return n;
      },
      selection);
}

int CScriptEdit::SetTextBytes(const char* bytes, int length) {
  return Stream(bytes, length, false);
}

int CScriptEdit::AppendBytes(const char* bytes, int length) {
  SetSel(-1, -1);
  const int taken = Stream(bytes, length, true);
  SetSel(-1, -1);
  return taken;
}

void CScriptEdit::SetFaceName(const std::string& faceName) {
  std::string face = faceName.substr(0, kFaceNameMax);
  // A cut through a double-byte character would leave half of it.
  size_t i = 0;
  while (i < face.size()) {
    const size_t width = IsCp932LeadByte(static_cast<unsigned char>(face[i])) ? 2 : 1;
    if (i + width > face.size()) break;
    i += width;
  }
  face.resize(i);
  ChangeFont(face, GetHeightTwips());
}

void CScriptEdit::SetPointSize(int points) {
  points = std::clamp(points, INT_MIN / 20, INT_MAX / 20);
  ChangeFont(GetFaceName(), points * 20);
}

int CScriptEdit::GetPointSize() const { return GetHeightTwips() / 20; }

void CScriptEdit::ChangeFont(const std::string& faceName, int heightTwips) {
  FreezeRepaint(true);
  HideSelection(true);
  const bool modified = GetModify();
  const QTextCursor selection = textCursor();  // with the direction of the selection
  SetDefaultCharFormat(faceName, heightTwips);
  setTextCursor(selection);
  SetModify(modified);
  HideSelection(false);
  FreezeRepaint(false);
}

void CScriptEdit::SetLeftMargin(int pixels) { m_nLeftMargin = pixels; }

int CScriptEdit::LineNumberFromText(const std::string& text) {
  return editor::LineNumberFromText(std::string_view(text));
}

bool CScriptEdit::GetLineSelection(int line, int& start, int& end) const {
  start = end = -1;
  const int first = LineIndex(line);
  if (first < 0) return false;
  const int next = LineIndex(line + 1);
  if (next >= 0) {
    start = first;
    end = next - 1;
    return true;
  }
  // The last line: taken up to the end of the text when it has text of its own (a script
  // without a final line break); the empty line after a final break is no line of the script.
  const int length = GetTextLength();
  if (first >= length) return false;
  start = first;
  end = length;
  return true;
}

bool CScriptEdit::FindFirst(const std::string& text) {
  m_nSearchFrom = 0;
  m_nSearchTo = -1;
  int s = 0;
  int e = 0;
  if (FindText(0, -1, text, s, e)) {
    SetFocus();
    SetSel(s, e);
    m_nSearchFrom = e;
    m_nSearchTo = -1;
    return true;
  }
  m_nSearchFrom = m_nSearchTo = -1;
  return false;
}

bool CScriptEdit::FindNext(const std::string& text) {
  if (!HasMatch()) return false;
  int s = 0;
  int e = 0;
  if (FindText(m_nSearchFrom, m_nSearchTo, text, s, e)) {
    SetFocus();
    SetSel(s, e);
    m_nSearchFrom = e;
    m_nSearchTo = -1;
    return true;
  }
  m_nSearchFrom = m_nSearchTo = -1;
  return false;
}

bool CScriptEdit::ReplaceMatch(const std::string& text, const std::string& replacement) {
  if (!HasMatch()) return false;
  if (GetSelText() != text) return false;
  ReplaceSel(replacement, false);
  // Nothing stays selected, so the next keystroke cannot take the rest of the script with it:
  // the caret and the next find go on right after the replacement, which is not searched again.
  int start = 0;
  int end = 0;
  GetSel(start, end);
  SetSel(end, end);
  m_nSearchFrom = end;
  m_nSearchTo = -1;
  return true;
}

bool CScriptEdit::ReplaceAll(const std::string& text, const std::string& replacement) {
  const std::string result = ReplaceAllCp932(GetWholeText(), text, replacement);
  // One undoable step, even when nothing was replaced.
  SetSel(0, -1);
  ReplaceSel(result, true);
  m_nSearchFrom = m_nSearchTo = -1;
  return true;
}

bool CScriptEdit::OnCommand(int id) {
  switch (id) {
    case ids::ID_EDIT_COPY: Copy(); return true;
    case ids::ID_EDIT_CUT: Cut(); return true;
    case ids::ID_EDIT_PASTE: Paste(); return true;
    case ids::ID_EDIT_UNDO: Undo(); return true;
    default: return false;
  }
}

void CScriptEdit::PrintText(const std::string& documentName) {
  const std::string& caption = res::LoadString(ids::IDS_TITLE);
  auto tell = [&caption](res::TextId id) {
    platform::Prompts().MessageBox(res::Text(id), caption, platform::MB_OK);
  };
  const QPrinterInfo info = QPrinterInfo::defaultPrinter();
  if (info.isNull()) {
    tell(res::TextId::NoPrinter);
    return;
  }
  QPrinter printer(info, QPrinter::HighResolution);
  printer.setDocName(QString::fromStdU16String(platform::Cp932ToUtf16(documentName)));
  QPainter painter;
  if (!painter.begin(&printer)) {  // starts the job and its first page
    tell(res::TextId::NoDocument);
    return;
  }
  // The printable area's offset on the sheet becomes the left and top margin, its size the
  // right and bottom edge. Kept in printer pixels: a detour through twips would only round.
  const QRectF printable = printer.pageRect(QPrinter::DevicePixel);
  const QRectF sheet = printer.paperRect(QPrinter::DevicePixel);
  const qreal left = printable.left() - sheet.left();
  const qreal top = printable.top() - sheet.top();
  const QRectF rect(QPointF(left, top), QPointF(printable.width(), printable.height()));

  const int length = GetTextLength();
  int start = 0;
  for (;;) {
    const int next = FormatRange(&painter, &printer, start, rect);
    if (next < 0) {
      // No text fits the page: nothing sensible can be printed, so the job is dropped.
      printer.abort();
      painter.end();
      return;
    }
    if (next >= length) break;
    if (!printer.newPage()) {
      tell(res::TextId::NoNewPage);
      break;
    }
    start = next;
  }
  painter.end();
}

void CScriptEdit::AutoIndent() {
  const int line = LineFromChar(LineIndex(-1));
  const std::string text = GetLine(line, kIndentLineMax);
  size_t tabs = 0;
  while (tabs < text.size() && text[tabs] == '\t') ++tabs;
  ReplaceSel("\r\n", false);
  for (size_t i = 0; i < tabs; ++i) ReplaceSel("\t", false);
  SetFocus();
}

void CScriptEdit::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->accept();
    if (!isReadOnly()) AutoIndent();
    return;
  }
  CTextWidget::keyPressEvent(event);
}

void CScriptEdit::mouseDoubleClickEvent(QMouseEvent* event) {
  CTextWidget::mouseDoubleClickEvent(event);  // selects the word under the pointer
  if (event->button() == Qt::LeftButton && m_pHost) m_pHost->OnPaneDoubleClick(*this);
}

void CScriptEdit::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    event->accept();
    if (m_pHost) m_pHost->OnPaneContextMenu(*this);
    return;
  }
  CTextWidget::mouseReleaseEvent(event);
}

void CScriptEdit::contextMenuEvent(QContextMenuEvent* event) {
  // The workspace window shows the pane menu on the button's release instead.
  event->accept();
}

void CScriptEdit::dragEnterEvent(QDragEnterEvent* event) {
  if (m_bAcceptFiles && !LocalFiles(event->mimeData()).empty()) {
    event->acceptProposedAction();
    return;
  }
  CTextWidget::dragEnterEvent(event);
}

void CScriptEdit::dragMoveEvent(QDragMoveEvent* event) {
  if (m_bAcceptFiles && !LocalFiles(event->mimeData()).empty()) {
    event->acceptProposedAction();
    return;
  }
  CTextWidget::dragMoveEvent(event);
}

void CScriptEdit::dropEvent(QDropEvent* event) {
  const std::vector<std::string> paths = m_bAcceptFiles ? LocalFiles(event->mimeData())
                                                        : std::vector<std::string>{};
  if (!paths.empty()) {
    event->acceptProposedAction();
    if (m_pHost) m_pHost->OnPaneDropFiles(paths);
    return;
  }
  CTextWidget::dropEvent(event);
}

void CScriptEdit::resizeEvent(QResizeEvent* event) {
  CTextWidget::resizeEvent(event);
  if (m_nLeftMargin > 0) SetTextLeftMargin(m_nLeftMargin);
}

}  // namespace editor
