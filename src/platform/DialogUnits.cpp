/*
 * Chooses a font family through fontconfig and turns dialog units into pixels measured from a
 * font. DialogFont asks MatchFontFamily once per face and keeps the answer. CDialogUnits measures
 * a font once, and its X, Y, Rect and Size then scale by those two base sizes through MulDiv.
 */
#include "platform/DialogUnits.h"

#include <QFontMetrics>
#include <QString>

#include <fontconfig/fontconfig.h>

#include <map>

namespace platform {
namespace {

// Rounded a * b / c, as the platform's dialog conversion rounds.
int MulDiv(int a, int b, int c) {
  // The product is widened so it cannot overflow int, and halves round away from zero: 50 / 4
  // gives 13, -50 / 4 gives -13.
  const long long p = static_cast<long long>(a) * b;
  return static_cast<int>(p >= 0 ? (p + c / 2) / c : (p - c / 2) / c);
}

}  // namespace

std::string MatchFontFamily(const std::string& utf8Face, const char* generic) {
  std::string family = generic;
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return family;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(utf8Face.c_str()));
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(generic));
  FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
  // FcFontMatch expects both substitutions to have run on the pattern: first the configured rules,
  // then the defaults.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
    FcChar8* name = nullptr;
    // The name belongs to `match`, so it is copied before the pattern is destroyed; without a
    // result the generic name is returned.
    if (result == FcResultMatch && FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch)
      family = reinterpret_cast<const char*>(name);
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return family;
}

bool HasFontFamily(const std::string& utf8Face) {
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return false;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(utf8Face.c_str()));
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* fonts = objects ? FcFontList(nullptr, pattern, objects) : nullptr;
  const bool has = fonts && fonts->nfont > 0;
  if (fonts) FcFontSetDestroy(fonts);
  if (objects) FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return has;
}

QFont DialogFont(const std::string& utf8Face, int points) {
  // Window thread only; a fontconfig match per face is enough.
  static std::map<std::string, std::string> families;
  auto it = families.find(utf8Face);
  if (it == families.end())
    it = families.emplace(utf8Face, MatchFontFamily(utf8Face, "sans-serif")).first;
  QFont font(QString::fromStdString(it->second));
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(points);
  return font;
}

CDialogUnits::CDialogUnits(const QFont& font) {
  const QFontMetrics metrics(font);
  const int letters = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // Halves the pair width, rounding up: 390 pixels over 26 pairs is 15, which gives 8.
  m_nBaseX = (letters / 26 + 1) / 2;
  m_nBaseY = metrics.height();
  // A base of zero would collapse every converted size to nothing.
  if (m_nBaseX < 1) m_nBaseX = 1;
  if (m_nBaseY < 1) m_nBaseY = 1;
}

int CDialogUnits::X(int du) const { return MulDiv(du, m_nBaseX, 4); }
int CDialogUnits::Y(int du) const { return MulDiv(du, m_nBaseY, 8); }

QRect CDialogUnits::Rect(int x, int y, int cx, int cy) const {
  // Convert the corners, as the platform maps a rectangle, so that adjacent controls meet.
  const int left = X(x), top = Y(y);
  return QRect(left, top, X(x + cx) - left, Y(y + cy) - top);
}

// Rounds each extent from zero, so it can differ from Rect: with a base of 7, a width of 1 is 2
// pixels here but 1 in a Rect at x = 2.
QSize CDialogUnits::Size(int cx, int cy) const { return QSize(X(cx), Y(cy)); }

}  // namespace platform
