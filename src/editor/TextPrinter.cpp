/*
 * Sets the widget's print options once, then hands each page to Scintilla's range formatter, whose
 * returned byte position serves as `from` for the next page.
 */
#include "editor/TextPrinter.h"

#include <Qsci/qsciscintillabase.h>

#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QRect>

namespace editor {

using B = QsciScintillaBase;

CTextPrinter::CTextPrinter(QsciScintillaBase& widget) : m_widget(widget) {
  // Paper: black on white, long lines wrapped.
  widget.SendScintilla(B::SCI_SETPRINTWRAPMODE, static_cast<unsigned long>(B::SC_WRAP_WORD), 0L);
  widget.SendScintilla(B::SCI_SETPRINTCOLOURMODE,
                       static_cast<unsigned long>(B::SC_PRINT_BLACKONWHITE), 0L);
  widget.SendScintilla(B::SCI_SETPRINTMAGNIFICATION, 0UL, 0L);
}

long CTextPrinter::Format(QPainter* painter, QPaintDevice* device, long from,
                          const QRectF& rect) const {
  // Measuring alone needs a painter too: one on an image of the device's resolution.
  QImage image;
  // Declared after the image so that it is destroyed first: a painter must end before its paint
  // device goes.
  QPainter measure;
  if (!painter) {
    image = QImage(1, 1, QImage::Format_RGB32);
    // Dots per inch over 0.0254 metres per inch: 600 dpi gives 23622.
    image.setDotsPerMeterX(qRound(device->logicalDpiX() / 0.0254));
    image.setDotsPerMeterY(qRound(device->logicalDpiY() / 0.0254));
    measure.begin(&image);
  }
  // QRect's corner points are inclusive, hence the 1 taken off: edges 0 and 100 give corners 0 and
  // 99, a width of 100.
  const QRect rc(QPoint(qRound(rect.left()), qRound(rect.top())),
                 QPoint(qRound(rect.right()) - 1, qRound(rect.bottom()) - 1));
  return m_widget.SendScintilla(B::SCI_FORMATRANGE, painter ? 1UL : 0UL,
                                painter ? painter : &measure, rc, from,
                                m_widget.SendScintilla(B::SCI_GETLENGTH));
}

}  // namespace editor
