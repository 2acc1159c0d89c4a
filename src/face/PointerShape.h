#pragma once
// The outline shared by the tray hint and the balloon: a rounded body with a triangular
// pointer whose tip touches a screen point. One geometry for both windows, so their shapes,
// frames and placement can never drift apart.

#include <QPainterPath>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QSize>

namespace sdm {

// Where the pointer sits on the outline. With the pointer at the bottom the body lies
// above the point; with the pointer at the top it lies below. The tip is 20 pixels from
// the named side's edge.
enum class PointerPlacement {
    BottomRight, // body above, extending to the left of the point
    BottomLeft,  // body above, extending to the right
    TopLeft,     // body below, extending to the right
    TopRight,    // body below, extending to the left
};

namespace PointerShape {

constexpr int kCornerEllipse = 7; // the body's corner ellipse is 7 x 7
constexpr int kPointerHeight = 20;
constexpr int kPointerWidth = 20;
constexpr int kTipInset = 20; // from the window's left or right edge

bool pointerOnTop(PointerPlacement p);

// The rounded body in window coordinates.
QRect body(QSize size, PointerPlacement p);
// The three corners of the pointer triangle, the tip first.
QPolygon pointer(QSize size, PointerPlacement p);
// The tip in window coordinates; it lies on the window's outer edge.
QPoint tip(QSize size, PointerPlacement p);

// Body and pointer as one outline, and as the window's region.
QPainterPath outline(QSize size, PointerPlacement p);
QRegion region(QSize size, PointerPlacement p);
// The one-pixel band along the inside of the region, where the black frame is drawn.
QRegion frame(const QRegion &shape);

// The window's top-left that puts the tip exactly on `point`.
QPoint topLeftFor(QPoint point, QSize size, PointerPlacement p);

// The hint's choice: the pointer at the bottom when the window fits above the point within
// `available` (the screen's usable area), else at the top; the tip near the right edge when
// the window fits to the left of the point, else near the left edge.
PointerPlacement placementFor(QPoint point, QSize size, const QRect &available);

// The window's rectangle for `point`, moved back inside `screen` where it would stick out
// (only a point closer to the screen's edge than the tip's inset does that).
QRect placedRect(QPoint point, QSize size, PointerPlacement p, const QRect &screen);

} // namespace PointerShape

} // namespace sdm
