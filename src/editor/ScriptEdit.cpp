#include "editor/ScriptEdit.h"

#include <Qsci/qscilexerperl.h>

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QResizeEvent>
#include <QScrollBar>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>

#include "codec/LeadByte.h"
#include "codec/TextCodec.h"
#include "editor/DebugMarks.h"
#include "editor/LineNumber.h"
#include "editor/PaneStrip.h"
#include "platform/Prompts.h"
#include "platform/QtFsText.h"
#include "res/Ids.h"
#include "res/StringTable.h"
#include "res/Texts.h"

namespace editor {
namespace {

using B = QsciScintillaBase;

constexpr int kIndentLineMax = 127;  // characters of the caret's line read for auto-indent
constexpr int kNumberMargin = 0;
constexpr int kMarkMargin = 1;  // right of the numbers, next to the text
constexpr int kErrorMarker = 1;
constexpr int kErrorIndicator = B::INDIC_CONTAINER;  // the Run pane's standard error
constexpr long kLeadInLines = 200;  // lexed above the lines on screen when those come first

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The Perl styles' colours for light paper and for dark; groups of styles share one.
struct PerlColour {
  std::initializer_list<int> styles;
  QRgb light;
  QRgb dark;
};

const PerlColour kPerlColours[] = {
    {{QsciLexerPerl::Comment, QsciLexerPerl::POD, QsciLexerPerl::PODVerbatim,
      QsciLexerPerl::DataSection, QsciLexerPerl::FormatBody},
     0x007A00,
     0x6A9955},
    {{QsciLexerPerl::Keyword, QsciLexerPerl::HereDocumentDelimiter, QsciLexerPerl::FormatIdentifier,
      QsciLexerPerl::SubroutinePrototype},
     0x0000B0,
     0x569CD6},
    {{QsciLexerPerl::DoubleQuotedString, QsciLexerPerl::SingleQuotedString,
      QsciLexerPerl::Backticks, QsciLexerPerl::SingleQuotedHereDocument,
      QsciLexerPerl::DoubleQuotedHereDocument, QsciLexerPerl::BacktickHereDocument,
      QsciLexerPerl::QuotedStringQ, QsciLexerPerl::QuotedStringQQ, QsciLexerPerl::QuotedStringQX,
      QsciLexerPerl::QuotedStringQW, QsciLexerPerl::DoubleQuotedStringVar,
      QsciLexerPerl::BackticksVar, QsciLexerPerl::DoubleQuotedHereDocumentVar,
      QsciLexerPerl::BacktickHereDocumentVar, QsciLexerPerl::QuotedStringQQVar,
      QsciLexerPerl::QuotedStringQXVar},
     0x8B008B,
     0xCE9178},
    {{QsciLexerPerl::Number}, 0x006F6F, 0xB5CEA8},
    {{QsciLexerPerl::Scalar, QsciLexerPerl::Array, QsciLexerPerl::Hash, QsciLexerPerl::SymbolTable},
     0x8B4513,
     0x9CDCFE},
    {{QsciLexerPerl::Regex, QsciLexerPerl::Substitution, QsciLexerPerl::QuotedStringQR,
      QsciLexerPerl::Translation, QsciLexerPerl::RegexVar, QsciLexerPerl::SubstitutionVar,
      QsciLexerPerl::QuotedStringQRVar},
     0xA0005A,
     0xD16969},
    {{QsciLexerPerl::Error}, 0xC00000, 0xFF6B6B},
};

double Luminance(const QColor& c) {
  auto linear = [](double v) {
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

double ContrastRatio(const QColor& a, const QColor& b) {
  const double la = Luminance(a);
  const double lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// `c`, moved toward the palette's text colour until it stands out from the paper enough to read.
QColor Readable(QColor c, const QColor& paper, const QColor& text) {
  for (int step = 0; step < 10 && ContrastRatio(c, paper) < 4.5; ++step)
    c = QColor::fromRgbF(static_cast<float>(c.redF() + (text.redF() - c.redF()) * 0.25),
                         static_cast<float>(c.greenF() + (text.greenF() - c.greenF()) * 0.25),
                         static_cast<float>(c.blueF() + (text.blueF() - c.blueF()) * 0.25));
  return c;
}

std::vector<std::string> LocalFiles(const QMimeData* mime) {
  std::vector<std::string> paths;
  if (!mime || !mime->hasUrls()) return paths;
  for (const QUrl& url : mime->urls())
    if (url.isLocalFile()) paths.push_back(platform::LocalFileOf(url));
  return paths;
}

}  // namespace

CScriptEdit::CScriptEdit(QWidget* parent) : CTextWidget(parent) {}

bool CScriptEdit::Create(int id, QWidget* parent, IScriptEditHost* host) {
  const bool edit = id == ids::IDC_EDITER;
  // The whole-output window's text is the Run pane's, without its capacity and strip.
  const bool whole = id == ids::IDC_WHOLE_OUTPUT;
  if (!edit && !whole && id != ids::IDC_COMMAND && id != ids::IDC_SERVER) return false;
  m_nId = id;
  m_pHost = host;
  if (parent) setParent(parent);
  hide();
  setGeometry(0, 0, 0, 0);
  LimitText(edit || whole ? kEditLimit : kDefaultLimit);
  // Read-only binds the user only: the caret and the keyboard selection stay for copying.
  setReadOnly(!edit);
  if (edit) {
    Call(B::SCI_SETMARGINTYPEN, kNumberMargin, B::SC_MARGIN_NUMBER);
    Call(B::SCI_SETMARGINMASKN, kNumberMargin, 0);
    Call(B::SCI_SETMARGINTYPEN, kMarkMargin, B::SC_MARGIN_SYMBOL);
    Call(B::SCI_SETMARGINMASKN, kMarkMargin, 1 << kErrorMarker);
    m_pDebugMarks = new CDebugMarks(*this);
    connect(m_pDebugMarks, &CDebugMarks::Changed, this, &CScriptEdit::breakpointsChanged);
    UpdateMarkMargin();
    m_nNumberDigits = -1;
    UpdateLineNumbers();
    connect(this, &QsciScintilla::linesChanged, this, &CScriptEdit::UpdateLineNumbers);
    setBraceMatching(QsciScintilla::SloppyBraceMatch);
    // Colouring never holds the window: what is shown first, the rest while idle.
    Call(B::SCI_SETIDLESTYLING, B::SC_IDLESTYLING_ALL);
    UsePlainStyling();
  }
  if (id == ids::IDC_COMMAND || whole) {
    Call(B::SCI_INDICSETSTYLE, kErrorIndicator, B::INDIC_TEXTFORE);
    ApplyErrorColour();
  }
  if (!edit && !whole && !m_pStrip) {
    m_pStrip = new CPaneStrip(this);
    m_pStrip->SetHeaderFont(font());
    connect(m_pStrip, &CPaneStrip::HeightChanged, this, &CScriptEdit::PlaceStrip);
    connect(m_pStrip, &CPaneStrip::WholeRequested, this, [this] {
      if (m_pHost) m_pHost->OnPaneShowWhole(*this);
    });
    if (QWidget* holder = verticalScrollBar()->parentWidget(); holder && holder != this)
      holder->installEventFilter(this);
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

int CScriptEdit::TakeTextBytes(std::string bytes) {
  size_t offset = 0;
  return StreamIn(
      [&](char* buffer, int capacity) {
        const size_t n =
            std::min(static_cast<size_t>(std::max(capacity, 0)), bytes.size() - offset);
        std::copy(bytes.data() + offset, bytes.data() + offset + n, buffer);
        offset += n;
        if (n == 0) std::string().swap(bytes);  // all read: the widget's copy comes next
        return static_cast<int>(n);
      },
      false);
}

int CScriptEdit::AppendBytes(const char* bytes, int length) {
  SetSel(-1, -1);
  const int taken = Stream(bytes, length, true);
  SetSel(-1, -1);
  return taken;
}

int CScriptEdit::AppendErrorBytes(const char* bytes, int length) {
  const long from = Call(B::SCI_GETLENGTH);
  const int taken = AppendBytes(bytes, length);
  if (m_nId == ids::IDC_COMMAND || m_nId == ids::IDC_WHOLE_OUTPUT)
    MarkErrorText(from, Call(B::SCI_GETLENGTH));
  return taken;
}

void CScriptEdit::MarkErrorText(long from, long to) {
  if (to <= from) return;
  // Text appended behind the stretch later does not take its colour.
  Call(B::SCI_SETINDICATORCURRENT, kErrorIndicator);
  Call(B::SCI_INDICATORFILLRANGE, static_cast<uintptr_t>(from), to - from);
}

std::vector<std::string> CScriptEdit::ErrorTexts() const {
  std::vector<std::string> texts;
  const std::string_view text = WidgetText();
  const long length = static_cast<long>(text.size());
  for (long at = 0; at < length;) {
    const long end = Call(B::SCI_INDICATOREND, kErrorIndicator, static_cast<intptr_t>(at));
    if (end <= at) break;  // no stretch at all
    if (Call(B::SCI_INDICATORVALUEAT, kErrorIndicator, static_cast<intptr_t>(at)))
      texts.emplace_back(text.substr(static_cast<size_t>(at), static_cast<size_t>(end - at)));
    at = end;
  }
  return texts;
}

void CScriptEdit::SetStrip(const StripReport* report) {
  if (!m_pStrip) return;
  if (report)
    m_pStrip->SetReport(*report);
  else
    m_pStrip->MarkStale();
  // The report comes once the text is whole: then it says whether a part is not shown.
  m_pStrip->SetWholeOffered(report && ShowsCutLine());
}

bool CScriptEdit::ShowsCutLine() const {
  // The line that says so is among the last few: a run's closing lines may follow it.
  const int lines = static_cast<int>(Call(B::SCI_GETLINECOUNT));
  for (int line = std::max(0, lines - 4); line < lines; ++line) {
    const std::string shown = text(line).toStdString();
    for (res::TextId id : {res::TextId::MsgOutputCut, res::TextId::MsgBodyCut}) {
      const std::string& format = res::TextUtf8(id);
      if (shown.compare(0, format.find("%s"), format, 0, format.find("%s")) == 0) return true;
    }
  }
  return false;
}

void CScriptEdit::ShowLiveBytes(const char* bytes, int length, bool replace, bool error) {
  if (!error) {
    replace ? SetTextBytes(bytes, length) : AppendBytes(bytes, length);
    return;
  }
  if (replace) SetTextBytes("", 0);
  AppendErrorBytes(bytes, length);
}

void CScriptEdit::PlaceStrip() {
  if (!m_pStrip) return;
  const QRect inside = contentsRect();
  const int h = m_pStrip->HasReport()
                    ? std::min(m_pStrip->WantedHeight(inside.height()), inside.height())
                    : 0;
  const QRect place(inside.left(), inside.top(), inside.width(), h);
  // A new report of the same height (each run's, each answer's) moves nothing: the scroll area
  // is not laid out again for it.
  if (viewportMargins() != QMargins(0, h, 0, 0)) setViewportMargins(0, h, 0, 0);
  if (m_pStrip->geometry() != place) m_pStrip->setGeometry(place);
  m_pStrip->raise();
  PlaceScrollBarBelowStrip();
}

void CScriptEdit::PlaceScrollBarBelowStrip() {
  if (!m_pStrip || !m_pStrip->isVisible()) return;
  // The scroll area lays its bars out over the whole height, margins included; the bar's
  // holder is moved down each time it has done so.
  QWidget* holder = verticalScrollBar()->parentWidget();
  if (!holder || holder == this || !holder->isVisible()) return;
  const int top = m_pStrip->geometry().bottom() + 1;
  QRect r = holder->geometry();
  if (r.top() >= top) return;
  r.setTop(top);
  holder->setGeometry(r);
}

bool CScriptEdit::eventFilter(QObject* watched, QEvent* event) {
  // However the scroll area came to lay its bars out again.
  if (watched == verticalScrollBar()->parentWidget() &&
      (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
       event->type() == QEvent::Show))
    PlaceScrollBarBelowStrip();
  return CTextWidget::eventFilter(watched, event);
}

void CScriptEdit::SetFaceName(const std::string& faceName) {
  std::string face = faceName.substr(0, kFaceNameMax);
  // A cut through a double-byte character would leave half of it.
  size_t i = 0;
  while (i < face.size()) {
    const size_t width = codec::IsCp932Lead(static_cast<unsigned char>(face[i])) ? 2 : 1;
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
  const long anchor = Call(B::SCI_GETANCHOR);  // with the direction of the selection
  const long caret = Call(B::SCI_GETCURRENTPOS);
  SetDefaultCharFormat(faceName, heightTwips);
  if (m_nNumberDigits != 0) {
    m_nNumberDigits = -1;
    UpdateLineNumbers();
    UpdateMarkMargin();
  }
  Call(B::SCI_SETSEL, anchor, caret);
  SetModify(modified);
  HideSelection(false);
  FreezeRepaint(false);
}

void CScriptEdit::SetLeftMargin(int pixels) { m_nLeftMargin = pixels; }

void CScriptEdit::UpdateLineNumbers() {
  if (m_nNumberDigits == 0) return;
  int digits = 1;
  for (int n = GetLineCount(); n >= 10; n /= 10) ++digits;
  if (digits == m_nNumberDigits) return;
  m_nNumberDigits = digits;
  const std::string nines(static_cast<size_t>(digits), '9');
  const long width =
      Call(B::SCI_TEXTWIDTH, B::STYLE_LINENUMBER, reinterpret_cast<intptr_t>(nines.c_str()));
  const long pad = Call(B::SCI_TEXTWIDTH, B::STYLE_LINENUMBER, reinterpret_cast<intptr_t>("9"));
  Call(B::SCI_SETMARGINWIDTHN, kNumberMargin, width + pad);
}

void CScriptEdit::UpdateMarkMargin() {
  // A red disc with an exclamation mark, drawn at the screen's resolution.
  const int size = std::max(4, static_cast<int>(Call(B::SCI_TEXTHEIGHT, 0)));
  const qreal ratio = devicePixelRatioF();
  const int pixels = std::max(1, static_cast<int>(std::lround(size * ratio)));
  QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
  // QScintilla paints the image itself at its logical size: without the ratio it would come
  // out twice as large at 2x and be cut by the margin.
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = palette().color(QPalette::Base).lightness() < 128;
    const qreal extent = pixels / ratio;  // the painter counts logical pixels
    const qreal d = extent * 0.78;
    const QRectF disc((extent - d) / 2, (extent - d) / 2, d, d);
    p.setPen(Qt::NoPen);
    p.setBrush(dark ? QColor(0xF0, 0x5A, 0x50) : QColor(0xD0, 0x2B, 0x20));
    p.drawEllipse(disc);
    // The mark: a bar and a dot, white.
    p.setBrush(Qt::white);
    const qreal w = d * 0.16;
    const qreal cx = disc.center().x();
    p.drawRoundedRect(QRectF(cx - w / 2, disc.top() + d * 0.2, w, d * 0.38), w / 2, w / 2);
    p.drawEllipse(QRectF(cx - w * 0.6, disc.top() + d * 0.66, w * 1.2, w * 1.2));
  }
  // The size goes first; QScintilla takes the image itself for the mark, not its pixels.
  Call(B::SCI_RGBAIMAGESETWIDTH, static_cast<uintptr_t>(pixels));
  Call(B::SCI_RGBAIMAGESETHEIGHT, static_cast<uintptr_t>(pixels));
  Call(B::SCI_RGBAIMAGESETSCALE, static_cast<uintptr_t>(std::lround(ratio * 100)));
  SendScintilla(B::SCI_MARKERDEFINERGBAIMAGE, static_cast<unsigned long>(kErrorMarker), image);
  Call(B::SCI_SETMARGINWIDTHN, kMarkMargin, size + 2);
  if (m_pDebugMarks) m_pDebugMarks->UpdateLook();
}

void CScriptEdit::MarkErrorLines(const std::vector<int>& lines) {
  if (m_nId != ids::IDC_EDITER) return;
  Call(B::SCI_MARKERDELETEALL, kErrorMarker);
  const int count = GetLineCount();
  for (int line : lines)
    if (line >= 1 && line <= count) Call(B::SCI_MARKERADD, line - 1, kErrorMarker);
}

std::vector<int> CScriptEdit::ErrorLines() const {
  std::vector<int> lines;
  for (long line = Call(B::SCI_MARKERNEXT, 0, 1 << kErrorMarker); line >= 0;
       line = Call(B::SCI_MARKERNEXT, line + 1, 1 << kErrorMarker))
    lines.push_back(static_cast<int>(line) + 1);
  return lines;
}

bool CScriptEdit::IsPerlScript(const std::string& path, const std::string& firstLine) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    const std::string ext = Lower(path.substr(dot + 1));
    if (ext == "cgi" || ext == "pl" || ext == "pm") return true;
  }
  return firstLine.rfind("#!", 0) == 0 && Lower(firstLine).find("perl") != std::string::npos;
}

void CScriptEdit::SetScriptSyntax(const std::string& path, const std::string& firstLine) {
  if (m_nId != ids::IDC_EDITER) return;
  const bool perl = IsPerlScript(path, firstLine);
  if (perl == (lexer() != nullptr)) return;
  if (perl) {
    if (!m_pPerl) m_pPerl = new QsciLexerPerl(this);
    ApplyLexerColours();
    setLexer(m_pPerl);
  } else {
    setLexer(nullptr);
    UsePlainStyling();
  }
  // A lexer brings fonts and colours of its own, and taking it away resets them.
  ApplyFont();
  ApplyColours();
  m_nNumberDigits = -1;
  UpdateLineNumbers();
  UpdateMarkMargin();
}

void CScriptEdit::SetScriptSyntaxBefore(const std::string& path, std::string_view text) {
  if (m_nId != ids::IDC_EDITER) return;
  // The first line as GetLine gives it, near enough: at most two bytes a character.
  const std::string first(text.substr(
      0, std::min(text.find_first_of("\r\n"), static_cast<size_t>(2 * kIndentLineMax))));
  if (IsPerlScript(path, first) == (lexer() != nullptr)) return;
  SetTextBytes("", 0);
  SetScriptSyntax(path, first);
}

void CScriptEdit::UsePlainStyling() {
  // Without a lexer QScintilla leaves the styling to its container, which never does it: idle
  // styling then asks again and again and keeps a core busy. The null lexer marks the text
  // styled in one default style at once.
  Call(B::SCI_SETLEXER, B::SCLEX_NULL);
}

void CScriptEdit::ApplyLexerColours() {
  if (!m_pPerl) return;
  const QColor paper = palette().color(QPalette::Base);
  const QColor text = palette().color(QPalette::Text);
  const bool dark = paper.lightness() < 128;
  m_pPerl->setDefaultPaper(paper);
  m_pPerl->setDefaultColor(text);
  m_pPerl->setPaper(paper, -1);
  m_pPerl->setColor(text, -1);
  for (const PerlColour& group : kPerlColours) {
    const QColor c = Readable(QColor::fromRgb(dark ? group.dark : group.light), paper, text);
    for (int style : group.styles) m_pPerl->setColor(c, style);
  }
}

QColor CScriptEdit::ErrorTextColour(bool dark) {
  return dark ? QColor(0xFF, 0x8A, 0x80) : QColor(0xB3, 0x26, 0x1E);
}

void CScriptEdit::ApplyErrorColour() {
  const QColor paper = palette().color(QPalette::Base);
  const QColor c =
      Readable(ErrorTextColour(paper.lightness() < 128), paper, palette().color(QPalette::Text));
  Call(B::SCI_INDICSETFORE, kErrorIndicator, c.red() | c.green() << 8 | c.blue() << 16);
}

void CScriptEdit::recolor(int start, int end) {
  // A new lexer asks for the whole text at once, seconds for a long script; the widget
  // colours it as it is shown and while idle instead.
  if (start <= 0 && end < 0) return;
  CTextWidget::recolor(start, end);
}

void CScriptEdit::changeEvent(QEvent* event) {
  CTextWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange && m_pStrip) m_pStrip->SetHeaderFont(font());
  if (event->type() != QEvent::PaletteChange) return;
  if (lexer()) ApplyLexerColours();
  if (m_nId == ids::IDC_EDITER) UpdateMarkMargin();
  if (m_nId == ids::IDC_COMMAND || m_nId == ids::IDC_WHOLE_OUTPUT) ApplyErrorColour();
}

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
  ReplaceSel(replacement);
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
  ReplaceEvery(text, replacement);  // one undoable step, even when nothing was replaced
  if (lexer()) ColourShownFirst();
  m_nSearchFrom = m_nSearchTo = -1;
  return true;
}

void CScriptEdit::ColourShownFirst() {
  // The caret now stands at the end of a new whole text, and the lexer colours only from the
  // top down: the lines on screen would wait for all of it. They are coloured first, from a
  // little above them as if the text began there, then the whole text again while idle, which
  // puts right any line whose colour depends on text further up.
  const long top = Call(B::SCI_DOCLINEFROMVISIBLE, Call(B::SCI_GETFIRSTVISIBLELINE));
  const long lines = Call(B::SCI_GETLINECOUNT);
  const long bottom = std::min(lines - 1, top + Call(B::SCI_LINESONSCREEN) + 1);
  const long from = Call(B::SCI_POSITIONFROMLINE, std::max(0L, top - kLeadInLines));
  if (from <= Call(B::SCI_GETENDSTYLED)) return;  // the usual styling reaches them at once
  // The lexer looks back over uncoloured text for the token before: the line break ahead is
  // marked as an operator's, which a line most often follows, so it looks no further.
  Call(B::SCI_STARTSTYLING, from - 1);
  Call(B::SCI_SETSTYLING, 1, QsciLexerPerl::Operator);
  Call(B::SCI_COLOURISE, from, Call(B::SCI_GETLINEENDPOSITION, bottom));
  // The whole text is marked uncoloured only once the screen has been painted: marked now, that
  // paint would first colour a stretch from the top. Posted behind the paint's own request.
  QCoreApplication::postEvent(this, new QEvent(RecolourEvent()), Qt::LowEventPriority);
}

QEvent::Type CScriptEdit::RecolourEvent() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

bool CScriptEdit::event(QEvent* event) {
  if (event->type() != RecolourEvent()) return CTextWidget::event(event);
  Call(B::SCI_STARTSTYLING, 0);  // everything from the top is to be coloured again
  viewport()->update();          // a paint starts the colouring while idle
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
  const std::string& caption = res::LoadStringUtf8(ids::IDS_TITLE);
  auto tell = [&caption](res::TextId id) {
    platform::Prompts().MessageBox(res::TextUtf8(id), caption, platform::MB_OK);
  };
  const QPrinterInfo info = QPrinterInfo::defaultPrinter();
  if (info.isNull()) {
    tell(res::TextId::NoPrinter);
    return;
  }
  QPrinter printer(info, QPrinter::HighResolution);
  printer.setDocName(platform::FsToQString(documentName));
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

  // Paper gets the text alone, without the line numbers and marks.
  const long numbers = Call(B::SCI_GETMARGINWIDTHN, kNumberMargin);
  const long marks = Call(B::SCI_GETMARGINWIDTHN, kMarkMargin);
  if (numbers > 0 || marks > 0) {
    FreezeRepaint(true);
    Call(B::SCI_SETMARGINWIDTHN, kNumberMargin, 0);
    Call(B::SCI_SETMARGINWIDTHN, kMarkMargin, 0);
  }
  const int length = GetTextLength();
  int start = 0;
  for (;;) {
    const int next = FormatRange(&painter, &printer, start, rect);
    if (next < 0) {
      // No text fits the page: nothing sensible can be printed, so the job is dropped.
      printer.abort();
      break;
    }
    if (next >= length) break;
    if (!printer.newPage()) {
      tell(res::TextId::NoNewPage);
      break;
    }
    start = next;
  }
  painter.end();
  if (numbers > 0 || marks > 0) {
    Call(B::SCI_SETMARGINWIDTHN, kNumberMargin, numbers);
    Call(B::SCI_SETMARGINWIDTHN, kMarkMargin, marks);
    FreezeRepaint(false);
  }
}

void CScriptEdit::ToggleBreakpoint(int nLine) {
  if (m_pDebugMarks) m_pDebugMarks->Toggle(nLine);
}

void CScriptEdit::ToggleBreakpointAtCaret() {
  if (m_pDebugMarks) m_pDebugMarks->ToggleAtCaret();
}

void CScriptEdit::SetBreakpoints(const std::vector<int>& lines) {
  if (m_pDebugMarks) m_pDebugMarks->Set(lines);
}

std::vector<int> CScriptEdit::Breakpoints() const {
  return m_pDebugMarks ? m_pDebugMarks->Lines() : std::vector<int>{};
}

void CScriptEdit::SetDebugLine(int nLine) {
  if (m_pDebugMarks) m_pDebugMarks->SetCurrentLine(nLine);
}

int CScriptEdit::DebugLine() const { return m_pDebugMarks ? m_pDebugMarks->CurrentLine() : 0; }

void CScriptEdit::AutoIndent() {
  const int line = LineFromChar(LineIndex(-1));
  const std::string text = GetLine(line, kIndentLineMax);
  size_t tabs = 0;
  while (tabs < text.size() && text[tabs] == '\t') ++tabs;
  // The break and its indent are one step for undo.
  Call(B::SCI_BEGINUNDOACTION);
  ReplaceSel("\r\n");
  for (size_t i = 0; i < tabs; ++i) ReplaceSel("\t");
  Call(B::SCI_ENDUNDOACTION);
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
  const std::vector<std::string> paths =
      m_bAcceptFiles ? LocalFiles(event->mimeData()) : std::vector<std::string>{};
  if (!paths.empty()) {
    event->acceptProposedAction();
    if (m_pHost) m_pHost->OnPaneDropFiles(paths);
    return;
  }
  CTextWidget::dropEvent(event);
}

void CScriptEdit::resizeEvent(QResizeEvent* event) {
  CTextWidget::resizeEvent(event);
  PlaceStrip();
  if (m_nLeftMargin > 0) SetTextLeftMargin(m_nLeftMargin);
}

}  // namespace editor
