/*
 * Converts two history entries to UTF-8 text, shows each in a read-only view and marks the lines
 * that differ. The constructor does all of this once, in a fixed order: text, then markers, then
 * scroll links, then colours. The markers set in the views are the only record of the diff, and
 * the query methods read it back from them. A single flag shared by both scroll directions keeps
 * the two views from driving each other in a loop.
 */
#include "shell/HistoryCompareWnd.h"

#include <Qsci/qsciscintilla.h>

#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QScrollBar>

#include <string>
#include <string_view>

#include "codec/EucConverter.h"
#include "codec/WidgetText.h"
#include "history/LineDiff.h"
#include "res/Texts.h"

namespace shell {
namespace {

// Marker numbers, used as they are to define, add and colour a marker; a search takes a bit mask
// instead, so 1 becomes 2 and 2 becomes 4.
constexpr int kChangedMarker = 1;
constexpr int kHeaderMarker = 2;

// What an entry shows: the answer's header block (none for a run), then its output, as UTF-8
// with LF the way the panes show it.
struct Shown {
  std::string headers, body;
};

// EUC bytes go through Shift_JIS first; bytes in the other character sets go to ToWidget as they
// are, with the code that belongs to the set.
Shown ShownOf(const history::Entry& e) {
  const auto set = static_cast<codec::CharSet>(e.nCharSet);
  const codec::TextCode code = codec::TextCodeOf(set);
  auto widget = [&](const std::string& bytes) {
    return codec::ToWidget(set == codec::CharSet::Euc ? codec::EucToSjis(bytes) : bytes, code);
  };
  Shown s;
  // A copy, since the trailing line ends are cut off: "A: 1\r\nB: 2\r\n\r\n" becomes "A: 1\r\nB:
  // 2", and the one LF added below ends the block.
  std::string head = e.strResponseHeaders;
  while (head.size() >= 2 && (head.back() == '\n' || head.back() == '\r')) head.pop_back();
  // Without this LF the first output line would join the last header. An entry without headers
  // gets no blank line on top.
  if (!head.empty()) s.headers = widget(head) + "\n";
  s.body = widget(e.body);
  return s;
}

QsciScintilla* MakeView(QWidget* parent) {
  auto* view = new QsciScintilla(parent);
  view->setUtf8(true);
  view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  view->setMarginWidth(1, 0);
  view->setMarginLineNumbers(0, true);
  view->setMarginWidth(0, QStringLiteral("000000"));
  // Unwrapped, a line takes one row, so equal scroll values show equal line numbers on both sides.
  view->setWrapMode(QsciScintilla::WrapNone);
  view->markerDefine(QsciScintilla::Background, kChangedMarker);
  view->markerDefine(QsciScintilla::Background, kHeaderMarker);
  return view;
}

// Collects the lines in ascending order. The search includes its start line, so each step begins
// one further on; a negative result ends it.
std::vector<int> Lines(const QsciScintilla* view, int marker) {
  std::vector<int> lines;
  for (int line = view->markerFindNext(0, 1 << marker); line >= 0;
       line = view->markerFindNext(line + 1, 1 << marker))
    lines.push_back(line);
  return lines;
}

}  // namespace

CHistoryCompareWnd::CHistoryCompareWnd(const history::Entry& before, const history::Entry& after,
                                       QWidget* parent)
    : QWidget(parent, Qt::Window) {
  // The window deletes itself when closed, so a pointer to it must not be used after that.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QString::fromUtf8(res::Format(res::TextUtf8(res::TextId::HistoryCompareTitle),
                                               before.strScript, after.strScript, "", "")));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  const Shown shown[2] = {ShownOf(before), ShownOf(after)};
  for (int side = 0; side < 2; ++side) {
    m_views[side] = MakeView(this);
    m_views[side]->setText(QString::fromUtf8(shown[side].headers + shown[side].body));
    m_views[side]->setReadOnly(true);
    layout->addWidget(m_views[side]);
  }
  // Headers and output each diffed on their own: a header that moved is no changed body line.
  const auto mark = [this](const std::string& a, const std::string& b, int offsetA, int offsetB,
                           int marker) {
    const auto la = history::SplitLines(a);
    const auto lb = history::SplitLines(b);
    const history::ChangedLines c =
        history::MarkChanged(history::DiffLines(la, lb), la.size(), lb.size());
    for (size_t i = 0; i < c.before.size(); ++i)
      if (c.before[i]) m_views[0]->markerAdd(offsetA + static_cast<int>(i), marker);
    for (size_t i = 0; i < c.after.size(); ++i)
      if (c.after[i]) m_views[1]->markerAdd(offsetB + static_cast<int>(i), marker);
  };
  mark(shown[0].headers, shown[1].headers, 0, 0, kHeaderMarker);
  mark(shown[0].body, shown[1].body, static_cast<int>(history::SplitLines(shown[0].headers).size()),
       static_cast<int>(history::SplitLines(shown[1].headers).size()), kChangedMarker);
  for (int side = 0; side < 2; ++side) {
    connect(m_views[side]->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this, side](int value) { Follow(side, value); });
    connect(m_views[side]->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            [this, side](int value) {
              // setValue clamps to the other bar's range and signals back. Without the flag,
              // scrolling to 900 beside a view that ends at 400 would pull this one back to 400.
              if (!m_bFollowing) {
                m_bFollowing = true;
                m_views[1 - side]->horizontalScrollBar()->setValue(value);
                m_bFollowing = false;
              }
            });
  }
  ApplyColours();
  resize(1100, 640);
}

// Gives the other side (1 - from swaps 0 and 1) the same scroll value. Rows are paired by line
// number, not by the diff, so an inserted line shifts what stands beside it.
void CHistoryCompareWnd::Follow(int from, int value) {
  if (m_bFollowing) return;
  m_bFollowing = true;
  m_views[1 - from]->verticalScrollBar()->setValue(value);
  m_bFollowing = false;
}

// Counted from the top of the view, so the headers above the output are included in the numbers.
std::vector<int> CHistoryCompareWnd::MarkedLines(int side) const {
  return Lines(m_views[side], kChangedMarker);
}

std::vector<int> CHistoryCompareWnd::MarkedHeaderLines(int side) const {
  return Lines(m_views[side], kHeaderMarker);
}

// Safe to repeat: only colours are set, and the markers stay on their lines. A base colour with
// lightness below 128, of 255, counts as dark.
void CHistoryCompareWnd::ApplyColours() {
  const QPalette p = palette();
  const bool dark = p.color(QPalette::Base).lightness() < 128;
  // Tints of the paper, so the text stays readable on either.
  const QColor changed = dark ? QColor(0x5A, 0x4A, 0x12) : QColor(0xFF, 0xF0, 0xB3);
  const QColor header = dark ? QColor(0x1F, 0x3F, 0x66) : QColor(0xD6, 0xE6, 0xFA);
  for (QsciScintilla* view : m_views) {
    view->setPaper(p.color(QPalette::Base));
    view->setColor(p.color(QPalette::Text));
    view->setMarginsBackgroundColor(p.color(QPalette::Window));
    view->setMarginsForegroundColor(p.color(QPalette::WindowText));
    view->setMarkerBackgroundColor(changed, kChangedMarker);
    view->setMarkerBackgroundColor(header, kHeaderMarker);
    view->setCaretForegroundColor(p.color(QPalette::Text));
  }
}

void CHistoryCompareWnd::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) ApplyColours();
}

}  // namespace shell
