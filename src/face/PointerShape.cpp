/*
 * Computes the hint and balloon outline from the window size and the pointer placement. body and
 * pointer give the rectangle and the triangle; outline and region join them as a painter path and
 * as a window mask, and frame derives the border pixels from that mask. placementFor picks a
 * placement for a screen point. topLeftFor and placedRect turn the tip into the window's position.
 */
#include "face/PointerShape.h"

#include <QPolygon>

namespace sdm {
namespace PointerShape {

bool pointerOnTop(PointerPlacement p) { return p == PointerPlacement::TopLeft || p == PointerPlacement::TopRight; }

static bool tipOnRight(PointerPlacement p)
{
    return p == PointerPlacement::BottomRight || p == PointerPlacement::TopRight;
}

QRect body(QSize size, PointerPlacement p)
{
    const int w = size.width();
    const int h = size.height();
    // The pointer overlaps the body by two pixels so the two join without a seam.
    if (pointerOnTop(p))
        return QRect(QPoint(0, kPointerHeight + 2), QPoint(w - 1, h - 1));
    // Example for a bottom pointer and height 100: the body ends at row 81 and the pointer's base
    // lies on row 80, so rows 80 and 81 are shared.
    return QRect(QPoint(0, 0), QPoint(w - 1, h - kPointerHeight + 2 - 1));
}

QPolygon pointer(QSize size, PointerPlacement p)
{
    const int w = size.width();
    const int h = size.height();
    // For a window 200 wide the tip is at x 180 (right) or x 20 (left), and the base's far end at
    // x 160 or x 40.
    const int tipX = tipOnRight(p) ? w - kTipInset : kTipInset;
    // The base runs from the tip's column toward the middle of the window.
    const int baseX = tipOnRight(p) ? tipX - kPointerWidth : tipX + kPointerWidth;
    if (pointerOnTop(p)) {
        // On top the tip is at y 2 and the base at y 22, the row where the body begins.
        const int tipY = 2;
        const int baseY = tipY + kPointerHeight;
        return QPolygon({QPoint(tipX, tipY), QPoint(tipX, baseY), QPoint(baseX, baseY)});
    }
    const int baseY = h - kPointerHeight;
    // At the bottom the tip is at y = h and the base 20 pixels above it.
    return QPolygon({QPoint(tipX, h), QPoint(tipX, baseY), QPoint(baseX, baseY)});
}

// The tip is the polygon's first corner, so it follows every placement rule of pointer.
QPoint tip(QSize size, PointerPlacement p) { return pointer(size, p).at(0); }

static QPainterPath bodyPath(QSize size, PointerPlacement p)
{
    QPainterPath path;
    const QRect b = body(size, p);
    // A QRect's right/bottom are inclusive; the path's edge lies past the last pixel.
    path.addRoundedRect(QRectF(b.left(), b.top(), b.width(), b.height()), kCornerEllipse / 2.0, kCornerEllipse / 2.0);
    return path;
}

QPainterPath outline(QSize size, PointerPlacement p)
{
    QPainterPath triangle;
    triangle.addPolygon(QPolygonF(pointer(size, p)));
    triangle.closeSubpath();
    // Merged and simplified into one closed outline, with no edge left where body and triangle
    // overlap.
    return bodyPath(size, p).united(triangle).simplified();
}

QRegion region(QSize size, PointerPlacement p)
{
    // The rounded corners go through the path's fill polygon, because QRegion is built from
    // polygons and rectangles, not from paths.
    const QRegion bodyRegion(bodyPath(size, p).toFillPolygon().toPolygon(), Qt::WindingFill);
    return bodyRegion.united(QRegion(pointer(size, p), Qt::WindingFill));
}

QRegion frame(const QRegion &shape)
{
    // A pixel belongs to the frame when one of its four neighbours lies outside the shape.
    const QRegion inner = shape.intersected(shape.translated(1, 0))
                              .intersected(shape.translated(-1, 0))
                              .intersected(shape.translated(0, 1))
                              .intersected(shape.translated(0, -1));
    // Example: for a 10 x 10 square the inner part is the middle 8 x 8, which leaves a one-pixel
    // ring.
    return shape.subtracted(inner);
}

// With the tip at (180, 100) in the window, the point (1000, 700) gives the top-left (820, 600).
QPoint topLeftFor(QPoint point, QSize size, PointerPlacement p) { return point - tip(size, p); }

PointerPlacement placementFor(QPoint point, QSize size, const QRect &available)
{
    // Example: point (50, 700), size 200 x 100, area from (0, 0): there is room above (600 >= 0)
    // but not to the left (-150 < 0), which gives BottomLeft.
    const bool roomAbove = point.y() - size.height() >= available.top();
    const bool roomLeft = point.x() - size.width() >= available.left();
    if (roomAbove)
        return roomLeft ? PointerPlacement::BottomRight : PointerPlacement::BottomLeft;
    return roomLeft ? PointerPlacement::TopRight : PointerPlacement::TopLeft;
}

QRect placedRect(QPoint point, QSize size, PointerPlacement p, const QRect &screen)
{
    QRect r(topLeftFor(point, size, p), size);
    // An empty screen rectangle leaves the window exactly where the tip puts it.
    if (screen.isEmpty())
        return r;
    // Right and bottom are corrected before left and top, so a window larger than the screen ends
    // up against the screen's top-left.
    if (r.right() > screen.right())
        r.moveRight(screen.right());
    if (r.left() < screen.left())
        r.moveLeft(screen.left());
    if (r.bottom() > screen.bottom())
        r.moveBottom(screen.bottom());
    if (r.top() < screen.top())
        r.moveTop(screen.top());
    return r;
}

} // namespace PointerShape
} // namespace sdm
