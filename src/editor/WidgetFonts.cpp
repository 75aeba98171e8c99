#include "editor/WidgetFonts.h"

#include <Qsci/qsciscintilla.h>

#include <QColor>
#include <QFont>
#include <QPalette>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>

#include "codec/TextCodec.h"
#include "platform/DialogUnits.h"

namespace editor {
namespace {

using B = QsciScintillaBase;

// The fallback face after the named one: the named faces of the system rarely exist here.
const char* const kFallbackFace = "Noto Sans Mono CJK JP";

long Bgr(const QColor& c) { return c.blue() << 16 | c.green() << 8 | c.red(); }

QColor Mix(const QColor& a, const QColor& b, double t) {
  return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                          static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                          static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t));
}

// The one family the widget's styles take: the named face when fontconfig has it, else the
// monospaced Japanese fallback, or the monospaced Japanese face fontconfig has in its place (a
// family the styles name but the system lacks would fall back to a proportional one).
// Window thread only.
const std::string& StyleFamily(const std::string& utf8Face) {
  static std::map<std::string, std::string> families;
  auto it = families.find(utf8Face);
  if (it == families.end()) {
    const bool has = !utf8Face.empty() && platform::HasFontFamily(utf8Face);
    it = families
             .emplace(utf8Face,
                      has ? utf8Face : platform::MatchFontFamily(kFallbackFace, "monospace"))
             .first;
  }
  return it->second;
}

}  // namespace

void CWidgetFonts::SetFace(const std::string& faceName, int heightTwips) {
  m_strFaceName = faceName;
  m_nHeightTwips = heightTwips;
  ApplyFont();
}

void CWidgetFonts::ApplyFont() {
  // The widget's font keeps the whole list of faces; the styles take one family each.
  QFont f;
  QStringList families;
  const QString face = QString::fromStdU16String(codec::Cp932ToUtf16(m_strFaceName));
  if (!face.isEmpty()) families << face;
  families << QString::fromLatin1(kFallbackFace) << QStringLiteral("monospace");
  f.setFamilies(families);
  f.setStyleHint(QFont::Monospace);
  f.setFixedPitch(true);
  // The stored height is kept as given; what is shown stays within sizes a screen can show.
  const double points = std::clamp(m_nHeightTwips / 20.0, 1.0, 1000.0);
  f.setPointSizeF(points);
  m_widget.QWidget::setFont(f);

  const std::string& family = StyleFamily(face.toStdString());
  for (int style = 0; style <= B::STYLE_MAX; ++style) {
    Call(B::SCI_STYLESETFONT, style, reinterpret_cast<intptr_t>(family.c_str()));
    Call(B::SCI_STYLESETSIZEFRACTIONAL, style,
         static_cast<intptr_t>(std::lround(points * static_cast<int>(B::SC_FONT_SIZE_MULTIPLIER))));
    Call(B::SCI_STYLESETWEIGHT, style, B::SC_WEIGHT_NORMAL);
    Call(B::SCI_STYLESETITALIC, style, 0);
  }
  // The platform control's default tab stops: every half inch, in whole spaces here.
  const long space = Call(B::SCI_TEXTWIDTH, B::STYLE_DEFAULT, reinterpret_cast<intptr_t>(" "));
  if (space > 0)
    Call(B::SCI_SETTABWIDTH, std::max(1L, std::lround(m_widget.logicalDpiX() / 2.0 / space)));
}

void CWidgetFonts::ApplyColours() {
  const QPalette& p = m_widget.palette();
  const QColor text = p.color(QPalette::Text);
  const QColor base = p.color(QPalette::Base);
  if (!m_widget.lexer()) {
    for (int style = 0; style <= B::STYLE_MAX; ++style) {
      Call(B::SCI_STYLESETFORE, style, Bgr(text));
      Call(B::SCI_STYLESETBACK, style, Bgr(base));
    }
  }
  Call(B::SCI_STYLESETFORE, B::STYLE_LINENUMBER, Bgr(p.color(QPalette::WindowText)));
  Call(B::SCI_STYLESETBACK, B::STYLE_LINENUMBER, Bgr(p.color(QPalette::Window)));
  Call(B::SCI_STYLESETFORE, B::STYLE_BRACELIGHT, Bgr(text));
  Call(B::SCI_STYLESETBACK, B::STYLE_BRACELIGHT,
       Bgr(Mix(base, p.color(QPalette::Highlight), 0.35)));
  const bool dark = base.lightness() < 128;
  Call(B::SCI_STYLESETFORE, B::STYLE_BRACEBAD,
       Bgr(dark ? QColor(255, 120, 120) : QColor(192, 0, 0)));
  Call(B::SCI_STYLESETBACK, B::STYLE_BRACEBAD, Bgr(base));
  Call(B::SCI_SETSELFORE, 1, Bgr(p.color(QPalette::HighlightedText)));
  Call(B::SCI_SETSELBACK, 1, Bgr(p.color(QPalette::Highlight)));
  Call(B::SCI_SETCARETFORE, Bgr(text));
}

long CWidgetFonts::Call(unsigned int message, uintptr_t wParam, intptr_t lParam) const {
  return m_widget.SendScintilla(message, static_cast<unsigned long>(wParam),
                                static_cast<long>(lParam));
}

}  // namespace editor
