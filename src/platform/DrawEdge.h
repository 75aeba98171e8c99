// The platform's 3-D window edges, drawn with the palette's colours.
#pragma once

#include <QPalette>
#include <QRect>

class QPainter;

namespace platform {

// Width and height of a 3-D edge in pixels.
constexpr int kEdgeWidth = 2;

enum class Edge { Sunken, Raised };

// Draws a two-pixel edge inside `r`; returns `r` shrunk by the edge.
QRect DrawEdge(QPainter& painter, const QRect& r, Edge edge, const QPalette& palette);

}  // namespace platform
