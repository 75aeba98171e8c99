/*
 * Draws the strip's one or two lines by hand and keeps everything that unfolds in a child text
 * view, made late and filled later still. SetReport stores a copy of the report, and the painting,
 * the heights and the accessible text are all worked out from it. A new report, folding and font
 * changes emit HeightChanged, so that the owner can ask WantedHeight again and resize the strip;
 * resizeEvent then has PlaceHeaders lay out the children. The text itself waits behind
 * m_bHeadersPending until FillHeaders is called on unfolding or through HeaderView.
 */
#include "editor/PaneStrip.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QToolButton>

#include <algorithm>
#include <cmath>

#include "codec/TextCodec.h"
#include "res/Texts.h"

namespace editor {
namespace {

constexpr int kPadding = 6;     // around the badges and the texts
constexpr int kBadgeInset = 3;  // between a badge and the line's top and bottom
// The view grows with its text up to this many lines and scrolls beyond them.
constexpr int kMaxHeaderLines = 12;

QString Show(const std::string& cp932) {
  return QString::fromStdU16String(codec::Cp932ToUtf16(cp932));
}

// Relative luminance as WCAG defines it, from 0 for black to 1 for white: each channel is made
// linear first, then weighted by how bright it looks.
double Luminance(const QColor& c) {
  auto linear = [](double v) {
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

// White or near black, whichever reads better on `fill`.
QColor TextOn(const QColor& fill) {
  // The dark server error fill 0xF28B82 comes to about 0.39 and gets near black text; its light
  // paper counterpart 0xC0262D comes to about 0.13 and gets white.
  return Luminance(fill) > 0.35 ? QColor(0x11, 0x11, 0x11) : QColor(Qt::white);
}

struct ToneColours {
  StripTone tone;
  QRgb light, dark;
};

// Filled badges: each readable with its text colour, told apart on light and on dark paper.
const ToneColours kTones[] = {
    {StripTone::Success, 0x1B7A35, 0x7DD69B},     {StripTone::Redirect, 0x1558B0, 0x8AB4F8},
    {StripTone::ClientError, 0xA35200, 0xF6B26B}, {StripTone::ServerError, 0xC0262D, 0xF28B82},
    {StripTone::Failure, 0x6A3D9A, 0xC9A0F2},     {StripTone::Ended, 0x5F6B7A, 0xAEB8C4},
};

}  // namespace

CPaneStrip::CPaneStrip(QWidget* parent) : QWidget(parent) {
  setFont(QApplication::font());  // the interface's face, not the pane's
  setFocusPolicy(Qt::StrongFocus);
  setAutoFillBackground(false);
  hide();
}

QPlainTextEdit* CPaneStrip::Headers() {
  // Made at the first report: most panes never show one, and a start need not lay it out.
  if (m_pHeaders) return m_pHeaders;
  m_pHeaders = new QPlainTextEdit(this);
  m_pHeaders->setReadOnly(true);
  m_pHeaders->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  m_pHeaders->setLineWrapMode(QPlainTextEdit::NoWrap);
  m_pHeaders->setFrameShape(QFrame::NoFrame);
  m_pHeaders->setCursor(Qt::IBeamCursor);
  m_pHeaders->setFocusPolicy(Qt::ClickFocus);
  m_pHeaders->setBackgroundRole(QPalette::AlternateBase);  // set apart from the pane's text
  m_pHeaders->viewport()->setBackgroundRole(QPalette::AlternateBase);
  // A font set before the view existed was kept for this moment.
  if (m_bHeaderFont) m_pHeaders->setFont(m_headerFont);
  m_pHeaders->hide();
  PlaceHeaders();
  return m_pHeaders;
}

void CPaneStrip::SetReport(const StripReport& report) {
  m_report = report;
  m_bHasReport = true;
  m_bStale = false;
  // The header text is laid out when it is first shown or asked for, not while the report's
  // own line waits to be painted.
  Headers();
  // Each report outdates the view's text, even while it is folded; the flag makes the next
  // FillHeaders rebuild it.
  m_bHeadersPending = true;
  // Filled ahead of HeightChanged, because WantedHeight counts the lines of the view's document.
  if (m_bUnfolded && HasDetails()) FillHeaders();
  m_pHeaders->setVisible(m_bUnfolded && HasDetails());
  PlaceHeaders();
  setAccessibleName(LineText());
  setCursor(HasDetails() ? Qt::PointingHandCursor : Qt::ArrowCursor);
  show();
  update();
  emit HeightChanged();
}

// Builds the view's text at most once per report: request lines, headers, diagnosis detail, with
// an empty line between those present. It is const so that HeaderView can call it; in the strip
// itself only the mutable flag changes.
void CPaneStrip::FillHeaders() const {
  if (!m_bHeadersPending || !m_pHeaders) return;
  m_bHeadersPending = false;
  // Shown one header a line; the bytes themselves are kept as they came.
  QString shown = Show(m_report.strHeaders);
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  // A closing line break would make an empty last block, which WantedHeight would count as a line:
  // "a\r\nb\r\n" is to give two blocks, not three.
  if (shown.endsWith(QLatin1Char('\n'))) shown.chop(1);
  if (!m_report.strRequestLines.empty()) {
    QString lines =
        Show(m_report.strRequestLines).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (lines.endsWith(QLatin1Char('\n'))) lines.chop(1);
    shown = shown.isEmpty() ? lines : lines + QStringLiteral("\n\n") + shown;
  }
  if (!m_report.strDiagnosisDetail.empty()) {
    if (!shown.isEmpty()) shown += QStringLiteral("\n\n");
    shown +=
        Show(m_report.strDiagnosisDetail).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  }
  m_pHeaders->setPlainText(shown);
}

// Fills first, so that a caller gets the current report's text even while the strip is folded.
QPlainTextEdit* CPaneStrip::HeaderView() const {
  FillHeaders();
  return m_pHeaders;
}

// Only dims what is painted; the next SetReport lifts it again.
void CPaneStrip::MarkStale() {
  if (!m_bHasReport || m_bStale) return;
  m_bStale = true;
  update();
}

// The state is kept even when there is nothing to unfold, so a later report with details comes up
// unfolded at once.
void CPaneStrip::SetUnfolded(bool unfolded) {
  if (unfolded == m_bUnfolded) return;
  m_bUnfolded = unfolded;
  if (m_bUnfolded) FillHeaders();
  if (m_pHeaders) m_pHeaders->setVisible(m_bUnfolded && HasDetails());
  PlaceHeaders();
  update();
  emit HeightChanged();
}

void CPaneStrip::Toggle() {
  if (HasDetails()) SetUnfolded(!m_bUnfolded);
}

int CPaneStrip::LineHeight() const { return fontMetrics().height() + 2 * kBadgeInset + 4; }

int CPaneStrip::LinesHeight() const { return LineHeight() * (HasDiagnosis() ? 2 : 1); }

int CPaneStrip::WantedHeight(int paneHeight) const {
  int h = LinesHeight() + 1;  // and the line under it
  if (m_bUnfolded && HasDetails() && m_pHeaders) {
    // Wrapping is off, so one block is one line on the screen.
    const int lines = std::clamp(m_pHeaders->document()->blockCount(), 1, kMaxHeaderLines);
    const int margins =
        2 * static_cast<int>(std::ceil(m_pHeaders->document()->documentMargin())) + 4;
    // Room for a scroll bar only when a header is wider than the pane.
    const bool wide = m_pHeaders->document()->idealWidth() > width();
    const int scroll = wide ? m_pHeaders->horizontalScrollBar()->sizeHint().height() : 0;
    int headers = lines * m_pHeaders->fontMetrics().lineSpacing() + margins + scroll;
    // The headers may fill the strip up to half of the pane: with a pane 400 high and h at 27,
    // headers wanting 204 get 400 / 2 - 27 = 173, which makes 200 in all. In a very low pane one
    // line and its margins are still granted, even if that passes the half.
    headers = std::min(
        headers, std::max(m_pHeaders->fontMetrics().lineSpacing() + margins, paneHeight / 2 - h));
    h += headers;
  }
  return h;
}

void CPaneStrip::SetHeaderFont(const QFont& font) {
  m_headerFont = font;
  m_bHeaderFont = true;
  if (m_pHeaders) m_pHeaders->setFont(font);
  emit HeightChanged();
}

// Gives the texts at full length, where painting cuts them to the width.
QString CPaneStrip::LineText() const {
  if (!m_bHasReport) return QString();
  if (!HasDiagnosis()) return Show(StripText(m_report));
  return Show(StripText(m_report)) + QLatin1Char('\n') +
         Show(res::Text(res::TextId::StripDiagBadge) + "  " + m_report.strDiagnosis);
}

// True means that the copy was handled here, also when nothing is selected in the header view. A
// focused strip without a report falls through to false.
bool CPaneStrip::CopyIfFocused(const QWidget* focus) {
  if (focus && focus == this && m_bHasReport) {
    QApplication::clipboard()->setText(LineText());
    return true;
  }
  if (!focus || !m_pHeaders || focus != m_pHeaders) return false;
  m_pHeaders->copy();
  return true;
}

QColor CPaneStrip::ToneColour(StripTone tone, bool dark) {
  for (const ToneColours& t : kTones)
    if (t.tone == tone) return QColor::fromRgb(dark ? t.dark : t.light);
  return QColor(Qt::gray);
}

QColor CPaneStrip::DiagnosisColour(bool dark) {
  return QColor::fromRgb(dark ? 0xE3C267 : 0x735A00);
}

// Goes by the lightness of the palette's base colour, from 0 to 255, so the badges follow the
// palette in use.
bool CPaneStrip::Dark() const { return palette().color(QPalette::Base).lightness() < 128; }

void CPaneStrip::PlaceHeaders() {
  const int top = LinesHeight();
  if (m_pWhole) {
    const int w = m_pWhole->sizeHint().width();
    m_pWhole->setGeometry(width() - kPadding - w, 1, w, LineHeight() - 2);
  }
  if (!m_pHeaders) return;
  // The counterpart of WantedHeight: a strip 200 high with a 26 pixel line leaves 200 - 26 - 1 =
  // 173 for the view, the last pixel row being the rule that paintEvent draws. The height stays at
  // 0 while the owner has not yet made room.
  m_pHeaders->setGeometry(0, top, width(), std::max(0, height() - top - 1));
}

void CPaneStrip::SetWholeOffered(bool offered) {
  if (!offered && !m_pWhole) return;
  if (!m_pWhole) {
    m_pWhole = new QToolButton(this);
    m_pWhole->setText(Show(res::Text(res::TextId::HistoryShowWhole)));
    m_pWhole->setAutoRaise(true);
    m_pWhole->setFocusPolicy(Qt::TabFocus);
    connect(m_pWhole, &QToolButton::clicked, this, &CPaneStrip::WholeRequested);
  }
  m_pWhole->setVisible(offered);
  PlaceHeaders();
  // The painted texts end where the button starts, so they have to be drawn anew.
  update();
}

// isHidden tells the button's own state; isVisible would also be false while the strip or its
// window is not shown.
bool CPaneStrip::IsWholeOffered() const { return m_pWhole && !m_pWhole->isHidden(); }

void CPaneStrip::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  PlaceHeaders();
}

void CPaneStrip::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // LineHeight comes from the font, so a new font changes the wanted height even with the same
  // report.
  if (event->type() == QEvent::FontChange) emit HeightChanged();
}

void CPaneStrip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QPalette& p = palette();
  const int line = LineHeight();
  painter.fillRect(rect(), p.color(QPalette::Window));
  painter.setPen(p.color(QPalette::Mid));
  painter.drawLine(0, height() - 1, width(), height() - 1);
  if (!m_bHasReport) return;
  if (m_bStale) painter.setOpacity(0.45);  // out of date while a new one is under way

  QFont bold = font();
  bold.setBold(true);
  const QFontMetrics boldMetrics(bold);
  int x = kPadding;
  // Draws a badge at x and moves x past it, so calls run from left to right. QRect::right() is the
  // last pixel inside, hence the + 1: from x = 6, a text 20 wide fills pixels 6 to 37 and the next
  // item starts at 44.
  auto badge = [&](const QString& text, StripTone tone) {
    const QColor fill = ToneColour(tone, Dark());
    const QRect r(x, kBadgeInset, boldMetrics.horizontalAdvance(text) + 2 * kPadding,
                  line - 2 * kBadgeInset);
    QPainterPath path;
    path.addRoundedRect(QRectF(r), 3, 3);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillPath(path, fill);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(TextOn(fill));
    painter.setFont(bold);
    painter.drawText(r, Qt::AlignCenter, text);
    x = r.right() + 1 + kPadding;
  };
  badge(Show(StripBadge(m_report)), ToneOf(m_report));
  if (m_report.kind == StripReport::Kind::Exited && m_report.nCgiStatus != 0)
    badge(QString::number(m_report.nCgiStatus), ToneOfStatus(m_report.nCgiStatus));

  painter.setFont(font());
  // Space is given out from the right: the button, then the fold text. The detail gets what is
  // left between x and right, cut with an ellipsis, and a width of 0 once the two meet.
  int right = width() - kPadding;
  if (IsWholeOffered()) right = m_pWhole->x() - 2 * kPadding;
  if (HasDetails()) {
    using res::TextId;
    const TextId hide = HasHeaders() ? TextId::StripHideHeaders : TextId::StripHideDetails;
    const TextId show = HasHeaders() ? TextId::StripShowHeaders : TextId::StripShowDetails;
    const QString fold = Show(res::Text(m_bUnfolded ? hide : show));
    const int w = fontMetrics().horizontalAdvance(fold);
    painter.setPen(p.color(QPalette::Link));
    painter.drawText(QRect(right - w, 0, w, line), Qt::AlignVCenter | Qt::AlignRight, fold);
    right -= w + 2 * kPadding;
  }
  painter.setPen(p.color(QPalette::WindowText));
  const QString detail =
      fontMetrics().elidedText(Show(StripDetail(m_report)), Qt::ElideRight, std::max(0, right - x));
  painter.drawText(QRect(x, 0, std::max(0, right - x), line), Qt::AlignVCenter | Qt::AlignLeft,
                   detail);
  if (HasDiagnosis()) PaintDiagnosis(painter);
  if (hasFocus()) {
    // Takes back the dimming of a stale report, so that the focus frame keeps its full strength.
    painter.setOpacity(1.0);
    QPen pen(p.color(QPalette::WindowText));
    pen.setStyle(Qt::DotLine);
    painter.setPen(pen);
    // A one pixel outline reaches one pixel beyond the given size, so this runs from 1 to width()
    // - 2. It frames the first line only, also when there is a diagnosis.
    painter.drawRect(QRect(1, 1, width() - 3, line - 3));
  }
}

// The second line: a badge of its own colour, then why, cut to the width.
void CPaneStrip::PaintDiagnosis(QPainter& painter) {
  const int line = LineHeight();
  QFont bold = font();
  bold.setBold(true);
  const QString mark = Show(res::Text(res::TextId::StripDiagBadge));
  const QColor fill = DiagnosisColour(Dark());
  // The same shape as the badges above, one line height lower. The painter is paintEvent's own, so
  // the opacity of a stale report holds here too.
  const QRect r(kPadding, line + kBadgeInset,
                QFontMetrics(bold).horizontalAdvance(mark) + 2 * kPadding, line - 2 * kBadgeInset);
  QPainterPath path;
  path.addRoundedRect(QRectF(r), 3, 3);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.fillPath(path, fill);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(TextOn(fill));
  painter.setFont(bold);
  painter.drawText(r, Qt::AlignCenter, mark);
  painter.setFont(font());
  painter.setPen(palette().color(QPalette::WindowText));
  const int x = r.right() + 1 + kPadding;
  const int w = std::max(0, width() - kPadding - x);
  const QString why = fontMetrics().elidedText(Show(m_report.strDiagnosis), Qt::ElideRight, w);
  painter.drawText(QRect(x, line, w, line), Qt::AlignVCenter | Qt::AlignLeft, why);
}

void CPaneStrip::mousePressEvent(QMouseEvent* event) {
  // The full width of both lines folds and unfolds, not just the text that offers it.
  if (event->button() == Qt::LeftButton && event->position().y() < LinesHeight()) {
    setFocus(Qt::MouseFocusReason);
    Toggle();
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

// These keys are accepted even when Toggle finds nothing to unfold, so they do not travel on to
// the parent.
void CPaneStrip::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
      event->key() == Qt::Key_Space) {
    Toggle();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace editor
