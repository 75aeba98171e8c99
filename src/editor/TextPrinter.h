// Printing a text widget's text: the widget set to print black on white with long lines
// wrapped, and its text laid out page by page on a printer (or measured for one).
#pragma once

class QPaintDevice;
class QPainter;
class QRectF;
class QsciScintillaBase;

namespace editor {

class CTextPrinter {
 public:
  // Sets how `widget` prints; kept for the widget's life.
  explicit CTextPrinter(QsciScintillaBase& widget);
  CTextPrinter(const CTextPrinter&) = delete;
  CTextPrinter& operator=(const CTextPrinter&) = delete;

  // Lays out the widget's bytes from `from` to the end into `rect` of `device` (the measuring
  // device), drawing them with `painter` when one is given. Returns the first byte that did not
  // fit (`from` when not even one line did).
  long Format(QPainter* painter, QPaintDevice* device, long from, const QRectF& rect) const;

 private:
  QsciScintillaBase& m_widget;
};

}  // namespace editor
