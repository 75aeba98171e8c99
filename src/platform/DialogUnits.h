// Dialog units to pixels, from the metrics of the dialog's font, in one place for every
// template: x by the average character width / 4, y by the character height / 8.
#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

#include <string>

namespace platform {

// The installed family that fontconfig picks for `utf8Face` for Japanese text, falling back
// to the generic family `generic` ("sans-serif", "monospace") when the face is missing.
std::string MatchFontFamily(const std::string& utf8Face, const char* generic);
// Whether an installed font carries `utf8Face` among its family names.
bool HasFontFamily(const std::string& utf8Face);

// A template's font: the face or its Japanese sans-serif stand-in, at `points`.
QFont DialogFont(const std::string& utf8Face, int points);

class CDialogUnits {
 public:
  // Measures `font` as the dialog manager does: the average width of the 52 Latin letters
  // (the fonts' own average is a full-width figure for CJK fonts) and the line height.
  explicit CDialogUnits(const QFont& font);
  CDialogUnits(int baseX, int baseY) : m_nBaseX(baseX), m_nBaseY(baseY) {}

  int BaseX() const { return m_nBaseX; }
  int BaseY() const { return m_nBaseY; }
  int X(int du) const;
  int Y(int du) const;
  QRect Rect(int x, int y, int cx, int cy) const;
  QSize Size(int cx, int cy) const;

 private:
  int m_nBaseX;
  int m_nBaseY;
};

}  // namespace platform
