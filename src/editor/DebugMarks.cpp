#include "editor/DebugMarks.h"

#include <Qsci/qsciscintilla.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <functional>

namespace editor {
namespace {

using B = QsciScintillaBase;

constexpr unsigned long kBreakpointMask = 1UL << CDebugMarks::kBreakpointMarker;

bool IsDark(const QColor& paper) { return paper.lightness() < 128; }

QColor Mix(const QColor& a, const QColor& b, double share) {
  auto mix = [share](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * share)); };
  return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

long Bgr(const QColor& c) { return c.red() | c.green() << 8 | c.blue() << 16; }

// A square symbol as tall as a line, painted at the screen's resolution. QScintilla paints the
// image at its logical size, so the ratio goes with it.
void DefineImage(QsciScintilla& widget, int marker, int size,
                 const std::function<void(QPainter&, qreal)>& paint) {
  const qreal ratio = widget.devicePixelRatioF();
  const int pixels = std::max(1, static_cast<int>(std::lround(size * ratio)));
  QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p, pixels / ratio);
  }
  widget.SendScintilla(B::SCI_RGBAIMAGESETWIDTH, static_cast<unsigned long>(pixels));
  widget.SendScintilla(B::SCI_RGBAIMAGESETHEIGHT, static_cast<unsigned long>(pixels));
  widget.SendScintilla(B::SCI_RGBAIMAGESETSCALE,
                       static_cast<unsigned long>(std::lround(ratio * 100)));
  widget.SendScintilla(B::SCI_MARKERDEFINERGBAIMAGE, static_cast<unsigned long>(marker), image);
}

// The dot: a plain disc, smaller than the error mark's, with a darker rim that keeps its edge on
// paper of about its own lightness.
void PaintDot(QPainter& p, qreal extent, bool dark) {
  const qreal d = extent * 0.66;
  const QColor fill = CDebugMarks::DotColour(dark);
  p.setPen(QPen(fill.darker(dark ? 130 : 140), std::max(1.0, extent / 16)));
  p.setBrush(fill);
  p.drawEllipse(QRectF((extent - d) / 2, (extent - d) / 2, d, d));
}

// The arrow: amber with a dark outline, which sets it off from the paper. It is lower than the
// dot, so that a breakpoint under it still shows above and below.
void PaintArrow(QPainter& p, qreal extent, bool dark) {
  const qreal left = extent * 0.1;
  const qreal right = extent * 0.92;
  const qreal neck = extent * 0.52;
  const qreal mid = extent / 2;
  const qreal head = extent * 0.25;   // half the head's height
  const qreal shaft = extent * 0.11;  // half the shaft's
  QPainterPath arrow;
  arrow.moveTo(left, mid - shaft);
  arrow.lineTo(neck, mid - shaft);
  arrow.lineTo(neck, mid - head);
  arrow.lineTo(right, mid);
  arrow.lineTo(neck, mid + head);
  arrow.lineTo(neck, mid + shaft);
  arrow.lineTo(left, mid + shaft);
  arrow.closeSubpath();
  p.setPen(QPen(dark ? QColor(0x3A, 0x2A, 0x00) : QColor(0x70, 0x4C, 0x00),
                std::max(1.0, extent / 14), Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  p.setBrush(dark ? QColor(0xFF, 0xD0, 0x40) : QColor(0xF5, 0xB4, 0x00));
  p.drawPath(arrow);
}

}  // namespace

CDebugMarks::CDebugMarks(QsciScintilla& widget) : QObject(&widget), m_widget(widget) {
  Send(B::SCI_SETMARGINTYPEN, kMargin, B::SC_MARGIN_SYMBOL);
  Send(B::SCI_SETMARGINMASKN, kMargin, kBreakpointMask | 1UL << kArrowMarker);
  Send(B::SCI_SETMARGINSENSITIVEN, kMargin, 1);
  // A click here selects nothing: the plain arrow, not the margins' line-selecting one.
  Send(B::SCI_SETMARGINCURSORN, kMargin, B::SC_CURSORARROW);
  Send(B::SCI_MARKERDEFINE, kLineMarker, B::SC_MARK_BACKGROUND);
  UpdateLook();
  connect(&widget, &QsciScintilla::marginClicked, this,
          [this](int margin, int line, Qt::KeyboardModifiers) {
            if (margin == kMargin) Toggle(line + 1);
          });
  connect(&widget, &QsciScintillaBase::SCN_MODIFIED, this,
          [this](int position, int type, const char*, int length, int, int, int, int, int, int) {
            if ((type & B::SC_MOD_BEFOREDELETE) && length > 0) DropDeletedLines(position, length);
          });
  // The widget tells of every edit, whole new texts included, once it is made.
  connect(&widget, &QsciScintilla::textChanged, this, &CDebugMarks::OnTextChanged);
}

long CDebugMarks::Send(unsigned int message, unsigned long wParam, long lParam) const {
  return m_widget.SendScintilla(message, wParam, lParam);
}

int CDebugMarks::LineCount() const { return static_cast<int>(Send(B::SCI_GETLINECOUNT)); }

bool CDebugMarks::Has(int line) const {
  return (Send(B::SCI_MARKERGET, static_cast<unsigned long>(line - 1)) & kBreakpointMask) != 0;
}

void CDebugMarks::Add(int line) {
  if (!Has(line)) Send(B::SCI_MARKERADD, static_cast<unsigned long>(line - 1), kBreakpointMarker);
}

void CDebugMarks::Remove(int line) {
  // Two breakpoint lines joined into one carry two marks.
  while (Has(line))
    Send(B::SCI_MARKERDELETE, static_cast<unsigned long>(line - 1), kBreakpointMarker);
}

void CDebugMarks::Toggle(int line) {
  if (line < 1 || line > LineCount()) return;
  if (Has(line))
    Remove(line);
  else
    Add(line);
  Tell();
}

void CDebugMarks::ToggleAtCaret() {
  const long caret = Send(B::SCI_GETCURRENTPOS);
  Toggle(static_cast<int>(Send(B::SCI_LINEFROMPOSITION, static_cast<unsigned long>(caret))) + 1);
}

void CDebugMarks::Set(const std::vector<int>& lines) {
  Send(B::SCI_MARKERDELETEALL, kBreakpointMarker);
  const int count = LineCount();
  for (int line : lines)
    if (line >= 1 && line <= count) Add(line);
  Tell();
}

std::vector<int> CDebugMarks::Lines() const {
  std::vector<int> lines;
  for (long line = Send(B::SCI_MARKERNEXT, 0, kBreakpointMask); line >= 0;
       line = Send(B::SCI_MARKERNEXT, static_cast<unsigned long>(line + 1), kBreakpointMask))
    lines.push_back(static_cast<int>(line) + 1);
  return lines;
}

void CDebugMarks::DropDeletedLines(long position, long length) {
  const long end = position + length;
  const long first = Send(B::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position));
  const long last = Send(B::SCI_LINEFROMPOSITION, static_cast<unsigned long>(end));
  if (last == first) return;  // no line break goes, no line either
  m_bBreaksDeleted = true;
  const long lines = Send(B::SCI_GETLINECOUNT);
  const long size = Send(B::SCI_GETLENGTH);
  for (long line = Send(B::SCI_MARKERNEXT, static_cast<unsigned long>(first), kBreakpointMask);
       line >= 0 && line <= last;
       line = Send(B::SCI_MARKERNEXT, static_cast<unsigned long>(line + 1), kBreakpointMask)) {
    const long start = Send(B::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    // A line goes with its text and its break; the last line, which has no break, with the
    // break before it.
    const bool gone = line + 1 < lines
                          ? start >= position && Send(B::SCI_POSITIONFROMLINE,
                                                      static_cast<unsigned long>(line + 1)) <= end
                          : start > position && size <= end;
    if (gone) Remove(static_cast<int>(line) + 1);
  }
}

void CDebugMarks::OnTextChanged() {
  // Breakpoints move only when line breaks come or go, and a new whole text takes them all:
  // any other keystroke costs no look at the marks.
  const int lines = LineCount();
  const bool moved = m_bBreaksDeleted || lines != m_nLines;
  m_bBreaksDeleted = false;
  m_nLines = lines;
  if (!m_told.empty() && (moved || !Has(m_told.front()))) Tell();
}

void CDebugMarks::SetCurrentLine(int line) {
  Send(B::SCI_MARKERDELETEALL, kArrowMarker);
  Send(B::SCI_MARKERDELETEALL, kLineMarker);
  if (line < 1 || line > LineCount()) return;
  Send(B::SCI_MARKERADD, static_cast<unsigned long>(line - 1), kArrowMarker);
  Send(B::SCI_MARKERADD, static_cast<unsigned long>(line - 1), kLineMarker);
  ScrollIntoView(line);
}

int CDebugMarks::CurrentLine() const {
  return static_cast<int>(Send(B::SCI_MARKERNEXT, 0, 1UL << kArrowMarker)) + 1;
}

void CDebugMarks::ScrollIntoView(int line) {
  const long shown = Send(B::SCI_VISIBLEFROMDOCLINE, static_cast<unsigned long>(line - 1));
  const long top = Send(B::SCI_GETFIRSTVISIBLELINE);
  const long rows = std::max(1L, Send(B::SCI_LINESONSCREEN));
  // A line off the screen comes to the upper third, with the lines before it in sight.
  if (shown < top || shown >= top + rows)
    Send(B::SCI_SETFIRSTVISIBLELINE, static_cast<unsigned long>(std::max(0L, shown - rows / 3)));
}

void CDebugMarks::Tell() {
  std::vector<int> now = Lines();
  if (now == m_told) return;
  m_told = std::move(now);
  emit Changed();
}

QColor CDebugMarks::DotColour(bool dark) {
  return dark ? QColor(0xFF, 0x5C, 0x50) : QColor(0xE0, 0x1B, 0x10);
}

QColor CDebugMarks::CurrentLineColour(const QColor& paper) {
  // Amber, faint enough that the text on it keeps its contrast.
  return IsDark(paper) ? Mix(paper, QColor(0xFF, 0xC8, 0x30), 0.22)
                       : Mix(paper, QColor(0xFF, 0xD5, 0x40), 0.32);
}

void CDebugMarks::UpdateLook() {
  const int size = std::max(4, static_cast<int>(Send(B::SCI_TEXTHEIGHT, 0)));
  const QColor paper = m_widget.palette().color(QPalette::Base);
  const bool dark = IsDark(paper);
  DefineImage(m_widget, kBreakpointMarker, size,
              [dark](QPainter& p, qreal extent) { PaintDot(p, extent, dark); });
  DefineImage(m_widget, kArrowMarker, size,
              [dark](QPainter& p, qreal extent) { PaintArrow(p, extent, dark); });
  Send(B::SCI_MARKERSETBACK, kLineMarker, Bgr(CurrentLineColour(paper)));
  Send(B::SCI_SETMARGINWIDTHN, kMargin, size + 2);
}

}  // namespace editor
