#include "editor/TextWidget.h"

#include <QAccessible>
#include <QEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "codec/Hex.h"
#include "codec/TextCodec.h"
#include "codec/WidgetText.h"
#include "editor/SearchText.h"
#include "editor/StreamLoad.h"

namespace editor {
namespace {

using B = QsciScintillaBase;

constexpr int kMargins = 5;                // the widget's margin columns
constexpr size_t kTypingRoom = 64 * 1024;  // bytes free behind a text loaded
constexpr int kOwnLeftMargin = 4;          // pixels

}  // namespace

CTextWidget::CTextWidget(QWidget* parent) : QsciScintilla(parent), m_index(IndexReader()) {
  Call(B::SCI_SETCODEPAGE, B::SC_CP_UTF8);
  // A byte the script's code cannot read shows as its value in a box, as the widget shows
  // bytes that are no UTF-8; a CR that is the text's own as "CR".
  auto represent = [this](char32_t mark, const char* shown) {
    const char utf8[4] = {static_cast<char>(0xE0 | mark >> 12),
                          static_cast<char>(0x80 | (mark >> 6 & 0x3F)),
                          static_cast<char>(0x80 | (mark & 0x3F)), 0};
    Call(B::SCI_SETREPRESENTATION, reinterpret_cast<uintptr_t>(utf8),
         reinterpret_cast<intptr_t>(shown));
  };
  for (unsigned b = 0x80; b <= 0xFF; ++b) {
    const char shown[3] = {codec::HexDigit(b >> 4), codec::HexDigit(b), 0};
    represent(codec::kByteMarkBase + b, shown);
  }
  represent(codec::kCrMark, "CR");
  Call(B::SCI_SETEOLMODE, B::SC_EOL_LF);
  Call(B::SCI_SETWRAPMODE, B::SC_WRAP_NONE);
  Call(B::SCI_SETPASTECONVERTENDINGS, 1);
  // The horizontal scroll bar follows the widest line shown.
  Call(B::SCI_SETSCROLLWIDTH, 1);
  Call(B::SCI_SETSCROLLWIDTHTRACKING, 1);
  for (int m = 0; m < kMargins; ++m) Call(B::SCI_SETMARGINWIDTHN, m, 0);
  // A little room between the margins (or the frame) and the text.
  Call(B::SCI_SETMARGINLEFT, 0, kOwnLeftMargin);
  m_nOwnLeftMargin = static_cast<int>(Call(B::SCI_GETMARGINLEFT));
  // Like the platform's control, a right press does not take the focus (the pane context menu
  // follows the focus); a left or middle press gives it explicitly.
  setFocusPolicy(Qt::TabFocus);
  connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
          [this](int position, int type, const char*, int length, int, int, int, int, int, int) {
            OnModified(position, type, length);
          });
  ApplyColours();
  ApplyFont();
}

CTextWidget::~CTextWidget() = default;

long CTextWidget::Call(unsigned int message, uintptr_t wParam, intptr_t lParam) const {
  return SendScintilla(message, static_cast<unsigned long>(wParam), static_cast<long>(lParam));
}

void CTextWidget::SetTextCode(codec::TextCode code) {
  m_code = code;
  m_strFindSource.clear();  // the pattern's widget form follows the code
  m_strFindPattern.clear();
}

CPositionIndex::Reader CTextWidget::IndexReader() {
  return [this](size_t from, size_t length) {
    return reinterpret_cast<const char*>(Call(B::SCI_GETRANGEPOINTER, from, length));
  };
}

long CTextWidget::ToByte(int position) const {
  if (position <= 0) return 0;
  return static_cast<long>(m_index.ByteOf(static_cast<size_t>(position)));
}

int CTextWidget::ToChar(long byte) const {
  if (byte <= 0) return 0;
  return static_cast<int>(m_index.UnitsBefore(static_cast<size_t>(byte)));
}

int CTextWidget::GetTextLength() const { return static_cast<int>(m_index.Units()); }

CCapacityRule::Outside CTextWidget::OutsideSelection() const {
  const long start = Call(B::SCI_GETSELECTIONSTART);
  const long end = Call(B::SCI_GETSELECTIONEND);
  return {static_cast<size_t>(Call(B::SCI_GETLENGTH) - (end - start)), [this, start, end] {
            return static_cast<size_t>(GetTextLength() - (ToChar(end) - ToChar(start)));
          }};
}

void CTextWidget::BeginOwnWrite() {
  m_bOwnWrite = true;
  m_bWasReadOnly = Call(B::SCI_GETREADONLY) != 0;
  if (m_bWasReadOnly) Call(B::SCI_SETREADONLY, 0);
}

void CTextWidget::EndOwnWrite() {
  if (m_bWasReadOnly) Call(B::SCI_SETREADONLY, 1);
  m_bOwnWrite = false;
}

void CTextWidget::ReplaceRange(long from, long to, const std::string* pieces, size_t count) {
  BeginOwnWrite();
  Call(B::SCI_BEGINUNDOACTION);
  long at = from;
  for (size_t i = 0; i < count; ++i) {
    Call(B::SCI_SETTARGETRANGE, at, i == 0 ? to : at);
    Call(B::SCI_REPLACETARGET, pieces[i].size(), reinterpret_cast<intptr_t>(pieces[i].data()));
    at += static_cast<long>(pieces[i].size());
  }
  Call(B::SCI_ENDUNDOACTION);
  EndOwnWrite();
  Call(B::SCI_GOTOPOS, at);
  CheckLines();
}

int CTextWidget::StreamIn(const StreamInCallback& in, bool selection) {
  // The widget is touched only once the whole text came in well.
  if (selection) {
    CStreamLoad load(m_capacity, m_code, OutsideSelection(), false);
    if (!load.Pull(in)) return -1;
    ReplaceRange(Call(B::SCI_GETSELECTIONSTART), Call(B::SCI_GETSELECTIONEND), load.Pieces().data(),
                 load.Pieces().size());
    return static_cast<int>(load.Units());
  }
  // The positions of the new text are counted while each block is at hand.
  CPositionIndex loaded(IndexReader());
  CStreamLoad load(m_capacity, m_code, {}, m_bKeepCr, &loaded);
  if (!load.Pull(in)) return -1;
  const size_t units = load.Units();
  LoadWhole(load.Pieces(), load.Bytes(), std::move(loaded));
  return static_cast<int>(units);
}

void CTextWidget::LoadWhole(std::vector<std::string>& pieces, size_t bytes, CPositionIndex index) {
  BeginOwnWrite();
  Call(B::SCI_SETUNDOCOLLECTION, 0);
  // QScintilla measures the text before every change it is told of: told of each piece,
  // loading would take time growing with the square of the length. It hears of the whole.
  const long events = Call(B::SCI_GETMODEVENTMASK);
  Call(B::SCI_SETMODEVENTMASK, 0);
  Call(B::SCI_CLEARALL);
  Call(B::SCI_MARKERDELETEALL, static_cast<uintptr_t>(-1));  // the marks were the old text's
  // Room to type in: without it the first key after loading copies the whole text.
  Call(B::SCI_ALLOCATE, bytes + kTypingRoom);
  for (std::string& p : pieces) {
    Call(B::SCI_APPENDTEXT, p.size(), reinterpret_cast<intptr_t>(p.data()));
    std::string().swap(p);
  }
  m_index = std::move(index);  // unheard of while the notices were off
  Call(B::SCI_SETMODEVENTMASK, events);
  Call(B::SCI_SETUNDOCOLLECTION, 1);
  Call(B::SCI_EMPTYUNDOBUFFER);
  EndOwnWrite();
  Call(B::SCI_GOTOPOS, 0);
  m_bModified = false;
  CheckLines();
  QAccessibleEvent changed(this, QAccessible::TextUpdated);
  QAccessible::updateAccessibility(&changed);
}

std::string_view CTextWidget::WidgetText() const {
  const long length = Call(B::SCI_GETLENGTH);
  return {reinterpret_cast<const char*>(Call(B::SCI_GETCHARACTERPOINTER)),
          static_cast<size_t>(length)};
}

size_t CTextWidget::CopyWidgetText(size_t from, size_t count, char* out) const {
  const size_t length = static_cast<size_t>(Call(B::SCI_GETLENGTH));
  if (from >= length) return 0;
  count = std::min(count, length - from);
  // The text lies in two pieces around the gap; a range on one side of it is read in place.
  const size_t gap = static_cast<size_t>(Call(B::SCI_GETGAPPOSITION));
  size_t copied = 0;
  while (copied < count) {
    const size_t at = from + copied;
    const size_t piece = at < gap ? std::min(count - copied, gap - at) : count - copied;
    const char* p = reinterpret_cast<const char*>(
        Call(B::SCI_GETRANGEPOINTER, at, static_cast<intptr_t>(piece)));
    std::memcpy(out + copied, p, piece);
    copied += piece;
  }
  return copied;
}

int64_t CTextWidget::StreamOut(const StreamOutCallback& out, codec::TextCode code) const {
  return OfferWidgetText(WidgetText(), code, out);
}

void CTextWidget::GetSel(int& start, int& end) const {
  start = ToChar(Call(B::SCI_GETSELECTIONSTART));
  end = ToChar(Call(B::SCI_GETSELECTIONEND));
}

void CTextWidget::SetSel(int start, int end) {
  // Positions past the end are the end; only what lies before them is counted.
  const long length = Call(B::SCI_GETLENGTH);
  const long from = start < 0 ? length : ToByte(start);
  const long to = start < 0 || end < 0 ? length : ToByte(end);
  Call(B::SCI_SETSEL, from, to);  // scrolls the caret into view
}

std::string CTextWidget::GetSelText() const {
  const long start = Call(B::SCI_GETSELECTIONSTART);
  const long end = Call(B::SCI_GETSELECTIONEND);
  std::string out;
  if (end <= start) return out;
  const char* p = reinterpret_cast<const char*>(Call(B::SCI_GETRANGEPOINTER, start, end - start));
  codec::FromWidget({p, static_cast<size_t>(end - start)}, out, m_code);
  return out;
}

void CTextWidget::ReplaceSel(const std::string& text) {
  std::string w = codec::ToWidget(text, m_code);
  w.resize(m_capacity.Fit(w, OutsideSelection()));
  ReplaceRange(Call(B::SCI_GETSELECTIONSTART), Call(B::SCI_GETSELECTIONEND), &w, 1);
}

void CTextWidget::ReplaceEvery(const std::string& search, const std::string& replacement) {
  const long length = Call(B::SCI_GETLENGTH);
  std::string result;
  {
    const char* text = reinterpret_cast<const char*>(Call(B::SCI_GETCHARACTERPOINTER));
    result = ReplaceAllUtf8({text, static_cast<size_t>(length)}, codec::ToWidget(search, m_code),
                            codec::ToWidget(replacement, m_code));
  }
  result.resize(m_capacity.Fit(result, {}));  // in place of the whole text
  ReplaceRange(0, length, &result, 1);
  m_bModified = true;  // even when nothing was replaced
}

std::string CTextWidget::GetWholeText() const {
  const long length = Call(B::SCI_GETLENGTH);
  const char* text = reinterpret_cast<const char*>(Call(B::SCI_GETCHARACTERPOINTER));
  std::string out;
  out.reserve(static_cast<size_t>(length + Call(B::SCI_GETLINECOUNT)));  // CP932 is no longer
  codec::FromWidget({text, static_cast<size_t>(length)}, out, m_code);
  return out;
}

void CTextWidget::SetDefaultCharFormat(const std::string& faceName, int heightTwips) {
  m_fonts.SetFace(faceName, heightTwips);
}

void CTextWidget::HideSelection(bool hide) { Call(B::SCI_HIDESELECTION, hide ? 1 : 0); }

void CTextWidget::FreezeRepaint(bool freeze) { setUpdatesEnabled(!freeze); }

int CTextWidget::LineIndex(int line) const {
  if (line == -1)
    line = static_cast<int>(Call(B::SCI_LINEFROMPOSITION, Call(B::SCI_GETCURRENTPOS)));
  if (line < 0 || line >= GetLineCount()) return -1;
  return ToChar(Call(B::SCI_POSITIONFROMLINE, line));
}

int CTextWidget::LineFromChar(int position) const {
  if (position < 0)
    return static_cast<int>(Call(B::SCI_LINEFROMPOSITION, Call(B::SCI_GETSELECTIONSTART)));
  return static_cast<int>(Call(B::SCI_LINEFROMPOSITION, ToByte(position)));
}

int CTextWidget::GetLineCount() const { return static_cast<int>(Call(B::SCI_GETLINECOUNT)); }

std::string CTextWidget::GetLine(int line, int maxChars) const {
  if (line < 0 || maxChars <= 0 || line >= GetLineCount()) return {};
  const long start = Call(B::SCI_POSITIONFROMLINE, line);
  const long end = Call(B::SCI_GETLINEENDPOSITION, line);
  std::string out;
  if (end <= start) return out;
  const char* p = reinterpret_cast<const char*>(Call(B::SCI_GETRANGEPOINTER, start, end - start));
  const std::string_view text(p, static_cast<size_t>(end - start));
  codec::FromWidget(text.substr(0, CCapacityRule::FitUnits(text, static_cast<size_t>(maxChars))),
                    out, m_code);
  return out;
}

void CTextWidget::SetTextLeftMargin(int pixels) {
  Call(B::SCI_SETMARGINLEFT, 0, pixels > 0 ? pixels : m_nOwnLeftMargin);
}

int CTextWidget::MarginsWidth() const {
  long width = 0;
  for (int m = 0; m < kMargins; ++m) width += Call(B::SCI_GETMARGINWIDTHN, m);
  return static_cast<int>(width);
}

int CTextWidget::TextLeftEdge() const {
  return viewport()->geometry().left() - frameWidth() +
         static_cast<int>(Call(B::SCI_POINTXFROMPOSITION, 0, 0)) - MarginsWidth();
}

bool CTextWidget::FindText(int min, int max, const std::string& text, int& foundStart,
                           int& foundEnd) const {
  // "Find next" asks again and again with the same text: convert it once.
  if (text != m_strFindSource) {
    m_strFindPattern = codec::ToWidget(text, m_code);
    m_strFindSource = text;
  }
  foundStart = foundEnd = -1;
  const long length = Call(B::SCI_GETLENGTH);
  const long from = ToByte(std::max(min, 0));
  const long to = max < 0 ? length : ToByte(max);
  if (to <= from) return false;
  // Only the range searched is made contiguous; nothing is copied.
  const char* p = reinterpret_cast<const char*>(Call(B::SCI_GETRANGEPOINTER, from, to - from));
  const int at = FindNoCase({p, static_cast<size_t>(to - from)}, m_strFindPattern, 0, -1);
  if (at < 0) return false;
  foundStart = ToChar(from + at);
  foundEnd = ToChar(from + at + static_cast<long>(m_strFindPattern.size()));
  return true;
}

int CTextWidget::FormatRange(QPainter* painter, QPaintDevice* device, int start,
                             const QRectF& rect) const {
  if (!device || !(rect.width() > 0) || !(rect.height() > 0)) return -1;
  const int length = GetTextLength();
  start = std::max(start, 0);
  if (start >= length) return length;
  const long next = m_printer.Format(painter, device, ToByte(start), rect);
  const int at = ToChar(next);
  return at > start ? at : -1;  // not even one line fitted
}

void CTextWidget::Copy() { Call(B::SCI_COPY); }
void CTextWidget::Cut() { Call(B::SCI_CUT); }
void CTextWidget::Paste() { Call(B::SCI_PASTE); }
void CTextWidget::PasteSpecialText() { Call(B::SCI_PASTE); }  // the clipboard's plain text only
void CTextWidget::Undo() { Call(B::SCI_UNDO); }
bool CTextWidget::CanUndo() const { return Call(B::SCI_CANUNDO) != 0; }

void CTextWidget::SetFocus() { setFocus(Qt::OtherFocusReason); }

void CTextWidget::OnModified(int position, int type, int length) {
  if (type & B::SC_MOD_INSERTCHECK) {
    // Typing, pasting, dropping: cut at the capacity.
    const bool theirs = !m_bOwnWrite && !m_inputMethod.Delivering() && length > 0;
    const CCapacityRule::Outside outside{static_cast<size_t>(Call(B::SCI_GETLENGTH)),
                                         [this] { return static_cast<size_t>(GetTextLength()); }};
    if (const auto cut =
            m_insertCheck.Check(theirs ? static_cast<size_t>(length) : 0, m_capacity, outside))
      Call(B::SCI_CHANGEINSERTION, cut->size(), reinterpret_cast<intptr_t>(cut->data()));
    return;
  }
  // Every change is announced before it is made, undo and redo included.
  if ((type & (B::SC_MOD_BEFOREINSERT | B::SC_MOD_BEFOREDELETE)) && length > 0) {
    if (type & B::SC_MOD_BEFOREINSERT)
      m_index.Inserted(static_cast<size_t>(position), static_cast<size_t>(length));
    else
      m_index.Deleted(static_cast<size_t>(position), static_cast<size_t>(length));
    m_bModified = true;
    QueueLineCheck();
  }
}

void CTextWidget::QueueLineCheck() {
  if (m_bLineCheckQueued) return;
  m_bLineCheckQueued = true;
  // Runs before the next paint, which Qt posts with a lower priority.
  QMetaObject::invokeMethod(
      this, [this] { CheckLines(); }, Qt::QueuedConnection);
}

void CTextWidget::SetModify(bool modified) {
  m_bModified = modified;
  TellModify();
}

void CTextWidget::TellModify() {
  if (m_bModified == m_bModifyTold) return;
  m_bModifyTold = m_bModified;
  emit ModifyChanged(m_bModified);
}

void CTextWidget::CheckLines() {
  m_bLineCheckQueued = false;
  emit textChanged();
  // The flag was set inside the widget's change notice, where no one should be called.
  TellModify();
  const int lines = GetLineCount();
  if (lines == m_nLines) return;
  m_nLines = lines;
  emit linesChanged();
}

void CTextWidget::changeEvent(QEvent* event) {
  QsciScintilla::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) ApplyColours();
}

bool CTextWidget::canInsertFromMimeData(const QMimeData* source) const {
  return source && source->hasText();
}

QByteArray CTextWidget::fromMimeData(const QMimeData* source, bool& rectangular) const {
  // Plain text only: formatting, pictures and objects never reach the text.
  rectangular = false;
  QString text = source && source->hasText() ? source->text() : QString();
  // With the widget's own line ends, what is inserted is exactly these bytes.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
  const QByteArray utf8 = text.toUtf8();
  m_insertCheck.Expect({utf8.constData(), static_cast<size_t>(utf8.size())});
  return utf8;
}

void CTextWidget::keyPressEvent(QKeyEvent* event) {
  // A printable text is inserted as it is; other keys are commands with texts of their own.
  const QString text = event->text();
  const char32_t first = text.isEmpty() ? 0 : text.toUcs4().value(0);
  // QScintilla takes a key's text only when its first UTF-16 unit is printable alone, which
  // half a surrogate pair never is: a character beyond the BMP goes in as a commit would.
  if (first > 0xFFFF && QChar::isPrint(first) &&
      !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
    QInputMethodEvent commit;
    commit.setCommitString(text);
    inputMethodEvent(&commit);
    event->accept();
    return;
  }
  const QByteArray utf8 = first && QChar::isPrint(first) ? text.toUtf8() : QByteArray();
  m_insertCheck.Expect({utf8.constData(), static_cast<size_t>(utf8.size())});
  QsciScintilla::keyPressEvent(event);
  m_insertCheck.Forget();
  if (m_bLineCheckQueued) CheckLines();
}

void CTextWidget::inputMethodEvent(QInputMethodEvent* event) {
  m_inputMethod.Deliver(event, m_capacity, OutsideSelection(),
                        [this](QInputMethodEvent* e) { QsciScintilla::inputMethodEvent(e); });
  if (m_bLineCheckQueued) CheckLines();
}

QVariant CTextWidget::inputMethodQuery(Qt::InputMethodQuery query) const {
  if (std::optional<QVariant> answer = m_inputMethod.Query(query)) return *answer;
  return QsciScintilla::inputMethodQuery(query);
}

void CTextWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    event->accept();
    return;
  }
  QsciScintilla::mousePressEvent(event);  // takes the focus
}

}  // namespace editor
