/*
 * Puts the check's findings into Scintilla as markers and indicators and answers hover queries
 * from them. The constructor sets up styles, colours and signals once; Show then replaces the
 * whole set. Each mark shown is kept as a marker handle with its message, never as a line number,
 * so the tool tip and the list of marked lines ask Scintilla where the markers are now.
 */
#include "editor/CheckMarks.h"

#include <QEvent>
#include <QToolTip>

#include "editor/ScriptEdit.h"

namespace editor {
namespace {

using B = QsciScintillaBase;

constexpr int kDwellMs = 400;

// Scintilla takes colours with red in the low byte: D0, 2B, 20 becomes 0x202BD0.
long Rgb(const QColor& c) { return c.red() | c.green() << 8 | c.blue() << 16; }

}  // namespace

CCheckMarks::CCheckMarks(CScriptEdit& edit) : QObject(&edit), m_edit(edit) {
  const int margin = CScriptEdit::kMarkMargin;
  // The margin's mask is read and added to, since setting it outright would hide the markers
  // already shown there. Markers 5 and 6 add the bits 0x60.
  Send(B::SCI_SETMARGINMASKN, margin,
       Send(B::SCI_GETMARGINMASKN, margin) | (1 << kErrorMarker) | (1 << kWarningMarker));
  Send(B::SCI_MARKERDEFINE, kErrorMarker, B::SC_MARK_SHORTARROW);
  Send(B::SCI_MARKERDEFINE, kWarningMarker, B::SC_MARK_SHORTARROW);
  Send(B::SCI_INDICSETSTYLE, kErrorIndicator, B::INDIC_SQUIGGLE);
  Send(B::SCI_INDICSETSTYLE, kWarningIndicator, B::INDIC_SQUIGGLE);
  ApplyColours();
  Send(B::SCI_SETMOUSEDWELLTIME, kDwellMs);
  connect(&m_edit, &QsciScintillaBase::SCN_DWELLSTART, this,
          [this](int, int x, int y) { OnDwellStart(x, y); });
  connect(&m_edit, &QsciScintillaBase::SCN_DWELLEND, this, [] { QToolTip::hideText(); });
  m_edit.installEventFilter(this);
}

long CCheckMarks::Send(unsigned message, unsigned long wParam, long lParam) const {
  return m_edit.SendScintilla(message, wParam, lParam);
}

QColor CCheckMarks::MarkColour(bool error, bool dark) {
  if (error) return dark ? QColor(0xF0, 0x5A, 0x50) : QColor(0xD0, 0x2B, 0x20);
  return dark ? QColor(0xFF, 0xB3, 0x47) : QColor(0xE0, 0x7A, 0x00);
}

// Redefining the styles recolours marks already in the text, so a palette change needs no new
// Show.
void CCheckMarks::ApplyColours() {
  const bool dark = m_edit.palette().color(QPalette::Base).lightness() < 128;
  for (bool error : {true, false}) {
    const QColor c = MarkColour(error, dark);
    const int marker = error ? kErrorMarker : kWarningMarker;
    Send(B::SCI_MARKERSETFORE, marker, Rgb(c.darker(130)));
    Send(B::SCI_MARKERSETBACK, marker, Rgb(c));
    Send(B::SCI_INDICSETFORE, error ? kErrorIndicator : kWarningIndicator, Rgb(c));
  }
}

bool CCheckMarks::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &m_edit && event->type() == QEvent::PaletteChange) ApplyColours();
  // The base filter returns false, so the pane still handles the event itself.
  return QObject::eventFilter(watched, event);
}

void CCheckMarks::Clear() {
  // Show records an entry for each marker it adds, so an empty list means there is nothing to
  // remove.
  if (m_shown.empty()) return;
  m_shown.clear();
  Send(B::SCI_MARKERDELETEALL, kErrorMarker);
  Send(B::SCI_MARKERDELETEALL, kWarningMarker);
  const long length = Send(B::SCI_GETLENGTH);
  for (int indicator : {kErrorIndicator, kWarningIndicator}) {
    Send(B::SCI_SETINDICATORCURRENT, indicator);
    Send(B::SCI_INDICATORCLEARRANGE, 0, length);
  }
}

void CCheckMarks::Show(const std::vector<CheckMark>& marks) {
  Clear();
  const long lines = Send(B::SCI_GETLINECOUNT);
  for (const CheckMark& m : marks) {
    if (m.nLine < 1 || m.nLine > lines) continue;
    const long line = m.nLine - 1;
    const int handle =
        static_cast<int>(Send(B::SCI_MARKERADD, line, m.bError ? kErrorMarker : kWarningMarker));
    m_shown.push_back({handle, m.strText});
    // Under the line's text, from its first character that is no blank.
    const long end = Send(B::SCI_GETLINEENDPOSITION, line);
    long start = Send(B::SCI_GETLINEINDENTPOSITION, line);
    // A line of blanks only is underlined from its start. An empty line gives a range of length 0
    // and shows just its marker.
    if (start >= end) start = Send(B::SCI_POSITIONFROMLINE, line);
    Send(B::SCI_SETINDICATORCURRENT, m.bError ? kErrorIndicator : kWarningIndicator);
    Send(B::SCI_INDICATORFILLRANGE, start, end - start);
  }
}

std::vector<int> CCheckMarks::MarkedLines(bool errors) const {
  const int mask = 1 << (errors ? kErrorMarker : kWarningMarker);
  std::vector<int> out;
  // The search starts at the line given, so it must go on from line + 1 or it would find the same
  // line forever; -1 ends it. A line with two errors is listed once.
  for (long line = Send(B::SCI_MARKERNEXT, 0, mask); line >= 0;
       line = Send(B::SCI_MARKERNEXT, line + 1, mask))
    out.push_back(static_cast<int>(line) + 1);
  return out;
}

// Messages for one line are joined in the order Show received them. A handle whose marker is gone
// gives -1 and matches no real line.
QString CCheckMarks::ToolTipForLine(int line) const {
  QStringList texts;
  for (const Shown& s : m_shown)
    if (Send(B::SCI_MARKERLINEFROMHANDLE, static_cast<unsigned long>(s.nHandle)) == line)
      texts << QString::fromUtf8(s.strText);
  return texts.join(QLatin1Char('\n'));
}

void CCheckMarks::OnDwellStart(int x, int y) {
  if (m_shown.empty()) return;
  // The margin counts too: the position nearest the point gives its line.
  const long position =
      Send(B::SCI_POSITIONFROMPOINT, static_cast<unsigned long>(std::max(x, 0)), y);
  const QString tip = ToolTipForLine(static_cast<int>(Send(B::SCI_LINEFROMPOSITION, position)));
  if (!tip.isEmpty())
    QToolTip::showText(m_edit.viewport()->mapToGlobal(QPoint(x, y)), tip, &m_edit);
}

}  // namespace editor
