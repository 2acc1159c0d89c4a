/*
 * Switches the left mouse button of a chart view between Qt Charts' rubber-band zoom and a
 * hand-drag pan. setDrag picks the mode, and the three mouse handlers take over press, move and
 * release only while a pan is under way, handing every other event to QChartView.
 */
#include "face/history/ChartView.h"

#include <QMouseEvent>

namespace sdm {

ChartView::ChartView(QWidget *parent) : QChartView(parent)
{
    setRenderHint(QPainter::Antialiasing);
    setDrag(Drag::Zoom);
}

void ChartView::setDrag(Drag drag)
{
    m_drag = drag;
    // Changing the mode ends any drag under way, so a later move is not taken for a pan.
    m_panning = false;
    setRubberBand(drag == Drag::Zoom ? QChartView::RectangleRubberBand : QChartView::NoRubberBand);
    setCursor(drag == Drag::Pan ? Qt::OpenHandCursor : Qt::ArrowCursor);
}

void ChartView::mousePressEvent(QMouseEvent *event)
{
    // A pan starts only when a chart is set, so the move handler can call chart() without checking
    // it.
    if (m_drag == Drag::Pan && event->button() == Qt::LeftButton && chart()) {
        m_panning = true;
        m_last = event->position();
        setCursor(Qt::ClosedHandCursor);
        event->accept();
        return;
    }
    QChartView::mousePressEvent(event);
}

void ChartView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_panning) {
        // Each move scrolls by the distance since the previous event, not since the press.
        const QPointF step = event->position() - m_last;
        m_last = event->position();
        // The content follows the pointer: dragging right shows what lies to the left.
        chart()->scroll(-step.x(), step.y());
        event->accept();
        return;
    }
    QChartView::mouseMoveEvent(event);
}

void ChartView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_panning && event->button() == Qt::LeftButton) {
        m_panning = false;
        setCursor(Qt::OpenHandCursor);
        event->accept();
        return;
    }
    QChartView::mouseReleaseEvent(event);
}

} // namespace sdm
