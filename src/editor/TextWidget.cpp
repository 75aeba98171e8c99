#include "editor/TextWidget.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintDevice>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

#include "editor/SearchText.h"
#include "platform/TextCodec.h"

namespace editor {
namespace {

constexpr int kStreamBlock = 64 * 1024;
constexpr size_t kConvertChunk = 1 << 20;

// The fallback faces after the named one: the named faces of the system rarely exist here.
const char* const kFallbackFace = "Noto Sans Mono CJK JP";

std::u16string_view View(const QString& s) {
  return {reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size())};
}

}  // namespace

CTextWidget::CTextWidget(QWidget* parent) : QPlainTextEdit(parent) {
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setWordWrapMode(QTextOption::NoWrap);
  // Like the platform's control, a right click does not take the focus (the pane context menu
  // follows the focus); a left or middle press gives it explicitly.
  setFocusPolicy(Qt::TabFocus);
  // The strip left of a moved text edge shows the text background.
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Base);
  connect(document(), &QTextDocument::contentsChange, this, [this] {
    m_bRawValid = false;
    m_strRaw.clear();
  });
  ApplyFont();
}

void CTextWidget::LimitText(int chars) { m_nLimit = chars < 0 ? 0 : chars; }

QString CTextWidget::ToWidget(std::string_view cp932) {
  // Every CP932 byte gives at most one UTF-16 unit, so the bytes' count is room enough.
  QString out(static_cast<qsizetype>(cp932.size()), Qt::Uninitialized);
  char16_t* d = reinterpret_cast<char16_t*>(out.data());
  size_t w = 0;
  bool afterCr = false;
  size_t pos = 0;
  while (pos < cp932.size()) {
    // Convert in pieces that end right after a byte below 0x40 (never part of a double-byte
    // character), so no piece splits a character and no whole-text copy is made twice.
    size_t end = std::min(cp932.size(), pos + kConvertChunk);
    if (end < cp932.size()) {
      size_t e = end;
      while (e > pos && static_cast<unsigned char>(cp932[e - 1]) >= 0x40) --e;
      if (e > pos) {
        end = e;
      } else {
        size_t q = pos;
        while (q < end) q += IsCp932LeadByte(static_cast<unsigned char>(cp932[q])) ? 2 : 1;
        end = std::min(q, cp932.size());
      }
    }
    const std::u16string u = platform::Cp932ToUtf16(cp932.substr(pos, end - pos));
    if (w + u.size() > static_cast<size_t>(out.size())) {
      out.resize(static_cast<qsizetype>(w + u.size() + (cp932.size() - end)));
      d = reinterpret_cast<char16_t*>(out.data());
    }
    for (char16_t c : u) {
      if (c == u'\n' && afterCr) {
        afterCr = false;
        continue;
      }
      afterCr = c == u'\r';
      d[w++] = afterCr ? u'\n' : c;
    }
    pos = end;
  }
  out.resize(static_cast<qsizetype>(w));
  return out;
}

std::string CTextWidget::FromWidget(QStringView text) {
  std::u16string u;
  u.reserve(static_cast<size_t>(text.size()) + static_cast<size_t>(text.size()) / 16 + 2);
  for (QChar qc : text) {
    const char16_t c = qc.unicode();
    if (c == 0x2029 || c == 0x2028 || c == u'\n') {
      u.push_back(u'\r');
      u.push_back(u'\n');
    } else {
      u.push_back(c);
    }
  }
  return platform::Utf16ToCp932(u);
}

const QString& CTextWidget::RawText() const {
  if (!m_bRawValid) {
    m_strRaw = document()->toRawText();
    m_bRawValid = true;
  }
  return m_strRaw;
}

int CTextWidget::Room() const {
  const QTextCursor c = textCursor();
  const int kept = GetTextLength() - (c.selectionEnd() - c.selectionStart());
  return std::max(0, m_nLimit - kept);
}

void CTextWidget::CutToRoom(QString& text, int room) {
  if (text.size() <= room) return;
  text.truncate(room);
  if (room > 0 && text.at(room - 1).isHighSurrogate()) text.truncate(room - 1);
}

int CTextWidget::StreamIn(const StreamInCallback& in, bool selection) {
  std::string bytes;
  for (;;) {
    const size_t old = bytes.size();
    bytes.resize(old + kStreamBlock);
    const int n = in ? in(bytes.data() + old, kStreamBlock) : 0;
    if (n < 0) return -1;
    bytes.resize(old + static_cast<size_t>(std::min(n, kStreamBlock)));
    if (n == 0) break;
  }
  QString text = ToWidget(bytes);
  std::string().swap(bytes);
  if (!selection) {
    CutToRoom(text, m_nLimit);
    setPlainText(text);
  } else {
    CutToRoom(text, Room());
    QTextCursor c = textCursor();
    c.insertText(text);
    setTextCursor(c);
    ensureCursorVisible();
  }
  return static_cast<int>(text.size());
}

int64_t CTextWidget::StreamOut(const StreamOutCallback& out) const {
  const std::string text = FromWidget(RawText());
  size_t pos = 0;
  while (pos < text.size()) {
    const int offered = static_cast<int>(std::min<size_t>(kStreamBlock, text.size() - pos));
    const int taken = out ? out(text.data() + pos, offered) : -1;
    // A taker that takes nothing would be offered the same bytes for ever.
    if (taken <= 0) return -1;
    pos += static_cast<size_t>(std::min(taken, offered));
  }
  return static_cast<int64_t>(pos);
}

void CTextWidget::GetSel(int& start, int& end) const {
  const QTextCursor c = textCursor();
  start = c.selectionStart();
  end = c.selectionEnd();
}

void CTextWidget::SetSel(int start, int end) {
  const int length = GetTextLength();
  if (start < 0) {
    start = end = length;
  } else {
    start = std::min(start, length);
    if (end < 0 || end > length) end = length;
  }
  QTextCursor c = textCursor();
  c.setPosition(start);
  c.setPosition(end, QTextCursor::KeepAnchor);
  setTextCursor(c);
  ensureCursorVisible();
}

std::string CTextWidget::GetSelText() const { return FromWidget(textCursor().selectedText()); }

void CTextWidget::ReplaceSel(const std::string& text, bool canUndo) {
  QString t = ToWidget(text);
  CutToRoom(t, Room());
  QTextCursor c = textCursor();
  if (canUndo) {
    c.insertText(t);
  } else {
    // Qt cannot keep a history that skips a change; switching undo off drops it and marks the
    // document modified.
    document()->setUndoRedoEnabled(false);
    c.insertText(t);
    document()->setUndoRedoEnabled(true);
    document()->setModified(true);
  }
  setTextCursor(c);
  ensureCursorVisible();
}

std::string CTextWidget::GetWholeText() const { return FromWidget(RawText()); }

int CTextWidget::GetTextLength() const { return document()->characterCount() - 1; }

void CTextWidget::SetDefaultCharFormat(const std::string& faceName, int heightTwips) {
  m_strFaceName = faceName;
  m_nHeightTwips = heightTwips;
  ApplyFont();
}

void CTextWidget::ApplyFont() {
  QFont f;
  QStringList families;
  const QString face = QString::fromStdU16String(platform::Cp932ToUtf16(m_strFaceName));
  if (!face.isEmpty()) families << face;
  families << QString::fromLatin1(kFallbackFace) << QStringLiteral("monospace");
  f.setFamilies(families);
  f.setStyleHint(QFont::Monospace);
  f.setFixedPitch(true);
  // The stored height is kept as given; what is shown stays within sizes a screen can show.
  f.setPointSizeF(std::clamp(m_nHeightTwips / 20.0, 1.0, 1000.0));
  setFont(f);
  // The platform control's default tab stops: every half inch.
  setTabStopDistance(logicalDpiX() / 2.0);
}

bool CTextWidget::GetModify() const { return document()->isModified(); }

void CTextWidget::SetModify(bool modified) { document()->setModified(modified); }

void CTextWidget::HideSelection(bool hide) {
  QPalette p = palette();
  if (hide) {
    p.setBrush(QPalette::Highlight, p.brush(QPalette::Base));
    p.setBrush(QPalette::HighlightedText, p.brush(QPalette::Text));
  } else {
    const QPalette standard = QApplication::palette(this);
    p.setBrush(QPalette::Highlight, standard.brush(QPalette::Highlight));
    p.setBrush(QPalette::HighlightedText, standard.brush(QPalette::HighlightedText));
  }
  setPalette(p);
}

void CTextWidget::FreezeRepaint(bool freeze) { setUpdatesEnabled(!freeze); }

int CTextWidget::LineIndex(int line) const {
  if (line == -1) line = textCursor().blockNumber();
  if (line < 0) return -1;
  const QTextBlock b = document()->findBlockByNumber(line);
  return b.isValid() ? b.position() : -1;
}

int CTextWidget::LineFromChar(int position) const {
  if (position < 0) position = textCursor().selectionStart();
  position = std::min(position, GetTextLength());
  return document()->findBlock(position).blockNumber();
}

int CTextWidget::GetLineCount() const { return document()->blockCount(); }

std::string CTextWidget::GetLine(int line, int maxChars) const {
  if (line < 0 || maxChars <= 0) return {};
  const QTextBlock b = document()->findBlockByNumber(line);
  if (!b.isValid()) return {};
  return FromWidget(QStringView(b.text()).left(maxChars));
}

void CTextWidget::SetTextLeftMargin(int pixels) {
  m_nTextLeftMargin = pixels;
  // The document keeps its own small margin; the viewport moves by the rest.
  const int inner = static_cast<int>(document()->documentMargin());
  setViewportMargins(pixels > 0 ? std::max(0, pixels - inner) : 0, 0, 0, 0);
}

int CTextWidget::TextLeftEdge() const {
  QTextCursor c(document());
  return viewport()->geometry().left() - frameWidth() + cursorRect(c).left();
}

bool CTextWidget::FindText(int min, int max, const std::string& text, int& foundStart,
                           int& foundEnd) const {
  // "Find next" asks again and again with the same text: convert it once.
  if (text != m_strFindSource || !m_bFindValid) {
    m_strFindPattern = ToWidget(text);
    m_strFindPattern.replace(QChar(u'\n'), QChar(0x2029));
    m_strFindSource = text;
    m_bFindValid = true;
  }
  const QString& pattern = m_strFindPattern;
  const int at = FindNoCase(View(RawText()), View(pattern), min, max);
  if (at < 0) {
    foundStart = foundEnd = -1;
    return false;
  }
  foundStart = at;
  foundEnd = at + static_cast<int>(pattern.size());
  return true;
}

int CTextWidget::FormatRange(QPainter* painter, QPaintDevice* device, int start,
                             const QRectF& rect) const {
  if (!device || !(rect.width() > 0) || !(rect.height() > 0)) return -1;
  const int length = GetTextLength();
  start = std::max(start, 0);
  if (start >= length) return length;

  const QFont f(font(), device);
  QTextOption option;
  // Paper has an edge: long lines wrap on the page rather than being lost past it.
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  option.setTabStopDistance(tabStopDistance() * device->logicalDpiX() / logicalDpiX());

  qreal y = 0;
  bool placed = false;  // at least one line goes on every page
  QTextBlock block = document()->findBlock(start);
  int offset = start - block.position();
  for (; block.isValid(); block = block.next(), offset = 0) {
    QTextLayout layout(block.text().mid(offset), f, device);
    layout.setTextOption(option);
    layout.beginLayout();
    int fitting = 0;
    int stopAt = -1;
    for (;;) {
      QTextLine line = layout.createLine();
      if (!line.isValid()) break;
      line.setLineWidth(rect.width());
      if (placed && y + line.height() > rect.height()) {
        stopAt = block.position() + offset + line.textStart();
        break;
      }
      line.setPosition(QPointF(0, y));
      y += line.height();
      placed = true;
      ++fitting;
    }
    layout.endLayout();
    if (painter)
      for (int i = 0; i < fitting; ++i) layout.lineAt(i).draw(painter, rect.topLeft());
    if (stopAt >= 0) return stopAt;
  }
  return length;
}

void CTextWidget::Copy() { copy(); }
void CTextWidget::Cut() { cut(); }
void CTextWidget::Paste() { paste(); }

void CTextWidget::PasteSpecialText() {
  if (isReadOnly()) return;
  QMimeData plain;
  plain.setText(QGuiApplication::clipboard()->text());
  insertFromMimeData(&plain);
}

void CTextWidget::Undo() { undo(); }
bool CTextWidget::CanUndo() const { return document()->isUndoAvailable(); }

void CTextWidget::SetFocus() { setFocus(Qt::OtherFocusReason); }

bool CTextWidget::canInsertFromMimeData(const QMimeData* source) const {
  return source && source->hasText();
}

void CTextWidget::insertFromMimeData(const QMimeData* source) {
  // Plain text only: formatting, pictures and objects never reach the text.
  if (!source || !source->hasText() || isReadOnly()) return;
  QString text = source->text();
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  CutToRoom(text, Room());
  if (text.isEmpty()) return;
  QTextCursor c = textCursor();
  c.insertText(text);
  setTextCursor(c);
  ensureCursorVisible();
}

void CTextWidget::keyPressEvent(QKeyEvent* event) {
  const QString t = event->text();
  if (!isReadOnly() && !t.isEmpty() && (t.at(0).isPrint() || t.at(0) == u'\t') &&
      Room() < t.size()) {
    event->accept();  // full: the character is not taken
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

void CTextWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::RightButton) setFocus(Qt::MouseFocusReason);
  QPlainTextEdit::mousePressEvent(event);
}

}  // namespace editor
