#pragma once
// A chart view whose left button either zooms into a dragged rectangle or pans the chart,
// one or the other (the chart pages' tools switch between them).

#include <QtCharts/QChartView>

namespace sdm {

class ChartView : public QChartView
{
    Q_OBJECT
public:
    enum class Drag { Zoom, Pan };

    explicit ChartView(QWidget *parent = nullptr);
    void setDrag(Drag drag);
    Drag drag() const { return m_drag; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Drag m_drag = Drag::Zoom;
    bool m_panning = false;
    QPointF m_last;
};

} // namespace sdm
