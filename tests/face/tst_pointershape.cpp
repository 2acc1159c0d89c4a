// The outline shared by the tray hint and the balloon: where the pointer sits, where the tip
// lands, the region and its frame, and the choice of placement at the screen's edges.
#include "face/PointerShape.h"

#include <QtTest>

using namespace sdm;

Q_DECLARE_METATYPE(sdm::PointerPlacement)

class TstPointerShape : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void bodyPointerAndPlacement_data()
    {
        QTest::addColumn<PointerPlacement>("placement");
        QTest::addColumn<QRect>("body");
        QTest::addColumn<QPolygon>("triangle"); // tip first
        QTest::addColumn<QPoint>("topLeft");    // for the point (500, 400)
        // Window 120 x 80.
        QTest::newRow("pointer bottom right")
            << PointerPlacement::BottomRight << QRect(0, 0, 120, 62)
            << QPolygon({QPoint(100, 80), QPoint(100, 60), QPoint(80, 60)}) << QPoint(500 - 120 + 20, 400 - 80);
        QTest::newRow("pointer bottom left")
            << PointerPlacement::BottomLeft << QRect(0, 0, 120, 62)
            << QPolygon({QPoint(20, 80), QPoint(20, 60), QPoint(40, 60)}) << QPoint(500 - 20, 400 - 80);
        QTest::newRow("pointer top left")
            << PointerPlacement::TopLeft << QRect(0, 22, 120, 58)
            << QPolygon({QPoint(20, 2), QPoint(20, 22), QPoint(40, 22)}) << QPoint(500 - 20, 400 - 2);
        QTest::newRow("pointer top right")
            << PointerPlacement::TopRight << QRect(0, 22, 120, 58)
            << QPolygon({QPoint(100, 2), QPoint(100, 22), QPoint(80, 22)}) << QPoint(500 - 120 + 20, 400 - 2);
    }
    void bodyPointerAndPlacement()
    {
        QFETCH(PointerPlacement, placement);
        QFETCH(QRect, body);
        QFETCH(QPolygon, triangle);
        QFETCH(QPoint, topLeft);
        const QSize size(120, 80);
        QCOMPARE(PointerShape::body(size, placement), body);
        QCOMPARE(PointerShape::pointer(size, placement), triangle);
        QCOMPARE(PointerShape::topLeftFor(QPoint(500, 400), size, placement), topLeft);
        QCOMPARE(topLeft + PointerShape::tip(size, placement), QPoint(500, 400));
        QCOMPARE(PointerShape::pointerOnTop(placement), body.top() > 0);
    }

    void regionIsBodyAndPointer()
    {
        const QSize size(120, 80);
        const QRegion r = PointerShape::region(size, PointerPlacement::BottomRight);
        QVERIFY(r.contains(QPoint(60, 30)));   // body
        QVERIFY(r.contains(QPoint(98, 75)));   // inside the pointer, near its tip
        QVERIFY(!r.contains(QPoint(0, 0)));    // rounded corner
        QVERIFY(!r.contains(QPoint(119, 0)));  // rounded corner
        QVERIFY(!r.contains(QPoint(10, 70)));  // beside the pointer, below the body
        QVERIFY(!r.contains(QPoint(110, 70))); // right of the pointer
        QCOMPARE(r.boundingRect().topLeft(), QPoint(0, 0));
        QCOMPARE(r.boundingRect().width(), 120);
        QVERIFY(r.boundingRect().bottom() >= 78); // the pointer reaches the lower edge
        const QPainterPath path = PointerShape::outline(size, PointerPlacement::BottomRight);
        QVERIFY(path.contains(QPointF(98.5, 75.5)));
        QVERIFY(!path.contains(QPointF(10.5, 70.5)));
        QCOMPARE(path.boundingRect(), QRectF(0, 0, 120, 80));

        const QRegion top = PointerShape::region(size, PointerPlacement::TopLeft);
        QVERIFY(top.contains(QPoint(21, 5)));
        QVERIFY(!top.contains(QPoint(60, 10))); // above the body, away from the pointer
        QVERIFY(top.contains(QPoint(60, 50)));
    }

    void frameIsTheInnerEdgeOfTheShape()
    {
        const QRegion shape = PointerShape::region(QSize(120, 80), PointerPlacement::BottomRight);
        const QRegion f = PointerShape::frame(shape);
        QVERIFY(f.contains(QPoint(60, 0)));   // top edge
        QVERIFY(f.contains(QPoint(0, 30)));   // left edge
        QVERIFY(f.contains(QPoint(60, 61)));  // bottom of the body
        QVERIFY(!f.contains(QPoint(60, 1)));  // one pixel inside
        QVERIFY(!f.contains(QPoint(60, 30))); // interior
        QVERIFY(f.subtracted(shape).isEmpty());
    }

    void placementChoiceAtScreenEdges_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<PointerPlacement>("placement");
        const QRect screen(0, 0, 800, 600);
        QTest::newRow("room above and left") << screen << QPoint(700, 590) << PointerPlacement::BottomRight;
        QTest::newRow("near the left edge") << screen << QPoint(50, 590) << PointerPlacement::BottomLeft;
        QTest::newRow("near the top edge") << screen << QPoint(700, 10) << PointerPlacement::TopRight;
        QTest::newRow("top left corner") << screen << QPoint(10, 10) << PointerPlacement::TopLeft;
        QTest::newRow("just fits above") << screen << QPoint(300, 80) << PointerPlacement::BottomRight;
        QTest::newRow("one pixel short above") << screen << QPoint(300, 79) << PointerPlacement::TopRight;
        // The usable area starts below a panel at the top and right of a second screen.
        QTest::newRow("panel at the top")
            << QRect(800, 30, 800, 570) << QPoint(1500, 100) << PointerPlacement::TopRight;
        QTest::newRow("second screen's left edge")
            << QRect(800, 30, 800, 570) << QPoint(900, 500) << PointerPlacement::BottomLeft;
    }
    void placementChoiceAtScreenEdges()
    {
        QFETCH(QRect, available);
        QFETCH(QPoint, point);
        QFETCH(PointerPlacement, placement);
        QCOMPARE(PointerShape::placementFor(point, QSize(120, 80), available), placement);
    }

    void placedRectStaysOnScreen()
    {
        const QRect screen(0, 0, 800, 600);
        const QSize size(120, 80);
        // Away from the edges the tip is on the point.
        QCOMPARE(PointerShape::placedRect(QPoint(400, 300), size, PointerPlacement::BottomRight, screen),
                 QRect(QPoint(300, 220), size));
        // Closer to the right edge than the tip's inset: moved back by the overhang only.
        QCOMPARE(PointerShape::placedRect(QPoint(795, 300), size, PointerPlacement::BottomRight, screen),
                 QRect(QPoint(680, 220), size));
        QCOMPARE(PointerShape::placedRect(QPoint(5, 10), size, PointerPlacement::TopLeft, screen),
                 QRect(QPoint(0, 8), size));
        QCOMPARE(PointerShape::placedRect(QPoint(400, 598), size, PointerPlacement::TopRight, screen),
                 QRect(QPoint(300, 520), size));
    }
};

QTEST_GUILESS_MAIN(TstPointerShape)
#include "tst_pointershape.moc"
