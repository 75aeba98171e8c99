// The text widget's look: the font of every style, from a face name (CP932) and a height in
// twips, and the paper, text, selection and margin colours from the widget's palette.
#pragma once

#include <cstdint>
#include <string>

class QsciScintilla;

namespace editor {

class CWidgetFonts {
 public:
  explicit CWidgetFonts(QsciScintilla& widget) : m_widget(widget) {}
  CWidgetFonts(const CWidgetFonts&) = delete;
  CWidgetFonts& operator=(const CWidgetFonts&) = delete;

  void SetFace(const std::string& faceName, int heightTwips);
  const std::string& FaceName() const { return m_strFaceName; }
  int HeightTwips() const { return m_nHeightTwips; }

  // Fonts on every style; after a lexer change too, since a lexer brings its own.
  void ApplyFont();
  // The paper and text colours from the palette, for every style but a lexer's.
  void ApplyColours();

 private:
  long Call(unsigned int message, uintptr_t wParam = 0, intptr_t lParam = 0) const;

  QsciScintilla& m_widget;
  std::string m_strFaceName;
  int m_nHeightTwips = 200;
};

}  // namespace editor
