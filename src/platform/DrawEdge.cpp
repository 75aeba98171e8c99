#include "platform/DrawEdge.h"

#include <QPainter>

namespace platform {
namespace {

// One pixel line of the edge: top and left in `topLeft`, then bottom and right in
// `bottomRight`, which owns the two far corners.
void Border(QPainter& p, const QRect& r, const QColor& topLeft, const QColor& bottomRight) {
  if (r.width() <= 0 || r.height() <= 0) return;
  p.fillRect(QRect(r.left(), r.top(), r.width(), 1), topLeft);
  p.fillRect(QRect(r.left(), r.top(), 1, r.height()), topLeft);
  p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
  p.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
}

}  // namespace

QRect DrawEdge(QPainter& painter, const QRect& r, Edge edge, const QPalette& pal) {
  // Outer and inner lines as the platform colours them: highlight and light toward the light
  // source on a raised edge, shadow and dark shadow on a sunken one.
  const QRect inner = r.adjusted(1, 1, -1, -1);
  if (edge == Edge::Sunken) {
    Border(painter, r, pal.color(QPalette::Dark), pal.color(QPalette::Light));
    Border(painter, inner, pal.color(QPalette::Shadow), pal.color(QPalette::Midlight));
  } else {
    Border(painter, r, pal.color(QPalette::Midlight), pal.color(QPalette::Shadow));
    Border(painter, inner, pal.color(QPalette::Light), pal.color(QPalette::Dark));
  }
  return r.adjusted(kEdgeWidth, kEdgeWidth, -kEdgeWidth, -kEdgeWidth);
}

}  // namespace platform
