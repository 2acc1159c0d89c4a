// The balloon window and its control: the tip on the point for every position, the layout,
// closing on a click, on its time or through CloseAll, and the appearing animations.
#include "face/tray/Balloon.h"

#include <QLabel>
#include <QtTest>

using namespace sdm;

// The enums must be registered as metatypes before they can be used as QTest data columns.
Q_DECLARE_METATYPE(sdm::BalloonPosition)
Q_DECLARE_METATYPE(sdm::BalloonAnimation)

namespace {

// Every balloon points at (500, 400). The text lines are joined with a line break, then trimmed at
// both ends only, so the inner double space of the first line stays.
BalloonControl control(BalloonPosition position, int duration = 0, BalloonAnimation animation = baNone)
{
    BalloonControl c;
    c.Title = QStringLiteral("Баланс");
    c.Text = QStringList{QStringLiteral("  Остаток 12.50  "), QStringLiteral("за 3 дня ")};
    c.PixelCoordinateX = 500;
    c.PixelCoordinateY = 400;
    c.Position = position;
    c.Duration = duration;
    c.AnimationType = animation;
    return c;
}

} // namespace

class TstBalloon : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Closes every balloon and runs deferred deletes. Without this, a balloon left by one test
    // would count in the next test's CloseAll.
    void cleanup()
    {
        BalloonControl::CloseAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void defaults()
    {
        const BalloonControl c;
        QVERIFY(c.Text.isEmpty());
        QCOMPARE(c.PixelCoordinateX, 0);
        QCOMPARE(c.Position, blnArrowTopLeft);
        QCOMPARE(c.BalloonType, blnInfo);
        QCOMPARE(c.AnimationType, baBlend);
        QCOMPARE(c.AnimationSpeed, 300);
        QCOMPARE(c.Duration, 0);
    }

    // The tip is given in window coordinates. A negative x counts from the right edge, and rows
    // without a top pointer have their tip on the bottom edge.
    void tipOnThePointAndLayout_data()
    {
        QTest::addColumn<BalloonPosition>("position");
        QTest::addColumn<QPoint>("tip"); // in the window
        QTest::addColumn<bool>("pointerOnTop");
        QTest::newRow("blnArrowTopLeft") << blnArrowTopLeft << QPoint(-20, 0) << false;
        QTest::newRow("blnArrowTopRight") << blnArrowTopRight << QPoint(20, 0) << false;
        QTest::newRow("blnArrowBottomLeft") << blnArrowBottomLeft << QPoint(20, 2) << true;
        QTest::newRow("blnArrowBottomRight") << blnArrowBottomRight << QPoint(-20, 2) << true;
    }
    void tipOnThePointAndLayout()
    {
        QFETCH(BalloonPosition, position);
        QFETCH(QPoint, tip);
        QFETCH(bool, pointerOnTop);
        Balloon *b = control(position).Show();
        QCOMPARE(b->objectName(), QStringLiteral("Balloon"));
        QVERIFY(b->isVisible());
        const int w = b->width();
        const int h = b->height();
        // Negative x counts from the right edge; a bottom pointer ends on the lower edge.
        const QPoint local(tip.x() < 0 ? w + tip.x() : tip.x(), pointerOnTop ? tip.y() : h);
        QCOMPARE(PointerShape::tip(b->size(), b->placement()), local);
        // The window is placed so its tip lands exactly on the requested point.
        QCOMPARE(b->pos() + local, QPoint(500, 400));
        QCOMPARE(b->mask(), PointerShape::region(b->size(), b->placement()));

        auto *title = b->findChild<QLabel *>(QStringLiteral("lblTitle"));
        auto *text = b->findChild<QLabel *>(QStringLiteral("lblText"));
        auto *icon = b->findChild<QLabel *>(QStringLiteral("imIcon"));
        // A pointer on top pushes all the content 20 px down.
        const int shift = pointerOnTop ? 20 : 0;
        QCOMPARE(title->pos(), QPoint(34, 12 + shift));
        QCOMPARE(icon->pos(), QPoint(10, 10 + shift));
        QVERIFY(!icon->pixmap().isNull());
        QVERIFY(title->font().bold());
        QCOMPARE(title->text(), QStringLiteral("Баланс"));
        QCOMPARE(text->text(), QStringLiteral("Остаток 12.50  \nза 3 дня"));
        QCOMPARE(text->pos(), QPoint(10, title->geometry().bottom() + 1 + 8));
        // The bottom margin is 30 px when the pointer is at the bottom and 10 px when it is on
        // top. The right margin is 10 px past the wider of the two labels.
        QCOMPARE(h, text->geometry().bottom() + 1 + (pointerOnTop ? 10 : 30));
        QCOMPARE(w, std::max(title->geometry().right(), text->geometry().right()) + 1 + 10);
    }

    void clickClosesBeforeTheDuration()
    {
        QPointer<Balloon> b = control(blnArrowTopLeft, 60000).Show();
        QVERIFY(b->closeTimer().isActive());
        // With a 60 s duration still running, a click closes the balloon at once. Deletion follows
        // later, hence the QTRY.
        QTest::mouseClick(b.data(), Qt::LeftButton, {}, QPoint(20, 20));
        QVERIFY(b->isClosed());
        QVERIFY(!b->isVisible());
        QTRY_VERIFY(b.isNull()); // deleted itself
    }

    void closesItselfAfterTheDuration()
    {
        // A 50 ms duration closes the balloon and deletes it with no other action.
        QPointer<Balloon> b = control(blnArrowTopRight, 50).Show();
        QTRY_VERIFY(b.isNull());
    }

    void durationZeroStays()
    {
        QPointer<Balloon> b = control(blnArrowBottomLeft, 0).Show();
        // A zero duration starts no close timer, so the balloon stays until it is closed.
        QVERIFY(!b->closeTimer().isActive());
        QTest::qWait(100);
        QVERIFY(b);
        QVERIFY(b->isVisible());
        b->close();
        QTRY_VERIFY(b.isNull());
    }

    void closeAllClosesEveryOpenBalloon()
    {
        QList<QPointer<Balloon>> balloons;
        for (BalloonPosition p : {blnArrowTopLeft, blnArrowTopRight, blnArrowBottomRight})
            balloons.append(control(p).Show());
        // One closed already does not count.
        QPointer<Balloon> gone = control(blnArrowBottomLeft).Show();
        // A balloon closed before CloseAll is neither counted nor still listed as open.
        gone->close();
        QCOMPARE(BalloonControl::CloseAll(), 3);
        QVERIFY(Balloon::openBalloons().isEmpty());
        // A second call finds nothing left to close.
        QCOMPARE(BalloonControl::CloseAll(), 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (const QPointer<Balloon> &b : balloons)
            QVERIFY(b.isNull());
    }

    // Each row gives the step at the halfway point for a 100 by 60 window. The centre animation
    // shows the middle half in both directions. A slide moves the window by half its size and
    // shows only the part already inside the final area.
    void revealSteps_data()
    {
        QTest::addColumn<BalloonAnimation>("animation");
        QTest::addColumn<QPoint>("offset"); // at half way, window 100 x 60
        QTest::addColumn<QRect>("visible");
        QTest::newRow("blend") << baBlend << QPoint() << QRect(0, 0, 100, 60);
        QTest::newRow("centre") << baCenter << QPoint() << QRect(25, 15, 50, 30);
        QTest::newRow("wipe left to right") << baWipeLeftToRight << QPoint() << QRect(0, 0, 50, 60);
        QTest::newRow("wipe right to left") << baWipeRightToLeft << QPoint() << QRect(50, 0, 50, 60);
        QTest::newRow("wipe top to bottom") << baWipeTopToBottom << QPoint() << QRect(0, 0, 100, 30);
        QTest::newRow("wipe bottom to top") << baWipeBottomToTop << QPoint() << QRect(0, 30, 100, 30);
        QTest::newRow("slide left to right") << baSlideLeftToRight << QPoint(-50, 0) << QRect(50, 0, 50, 60);
        QTest::newRow("slide right to left") << baSlideRightToLeft << QPoint(50, 0) << QRect(0, 0, 50, 60);
        QTest::newRow("slide top to bottom") << baSlideTopToBottom << QPoint(0, -30) << QRect(0, 30, 100, 30);
        QTest::newRow("slide bottom to top") << baSlideBottomToTop << QPoint(0, 30) << QRect(0, 0, 100, 30);
    }
    void revealSteps()
    {
        QFETCH(BalloonAnimation, animation);
        QFETCH(QPoint, offset);
        QFETCH(QRect, visible);
        const QSize size(100, 60);
        const RevealStep half = revealAt(animation, size, 0.5);
        QCOMPARE(half.offset, offset);
        QCOMPARE(half.visible, visible);
        // A slide shows only what has crossed the window's final edges.
        QVERIFY(QRect(QPoint(), size).contains(half.visible.translated(half.offset)));
        const RevealStep end = revealAt(animation, size, 1);
        QCOMPARE(end.offset, QPoint());
        QCOMPARE(end.visible, QRect(QPoint(), size));
        QVERIFY(!revealAt(animation, size, 0).visible.isEmpty()); // an empty mask would show everything
    }

    void animationEndsWithTheFullShapeInPlace_data()
    {
        QTest::addColumn<BalloonAnimation>("animation");
        QTest::newRow("blend") << baBlend;
        QTest::newRow("centre") << baCenter;
        QTest::newRow("slide") << baSlideBottomToTop;
        QTest::newRow("wipe") << baWipeRightToLeft;
    }
    void animationEndsWithTheFullShapeInPlace()
    {
        QFETCH(BalloonAnimation, animation);
        BalloonControl c = control(blnArrowTopLeft, 0, animation);
        // A short speed keeps the animation within the QTRY timeouts.
        c.AnimationSpeed = 60;
        Balloon *b = c.Show();
        const QRegion shape = PointerShape::region(b->size(), b->placement());
        // Every animation except blend starts with a partial mask. The mask must end as the full
        // pointer shape, with full opacity and the tip still on the point.
        if (animation != baBlend)
            QVERIFY(b->mask() != shape);
        QTRY_COMPARE(b->mask(), shape);
        QTRY_COMPARE(b->windowOpacity(), 1.0);
        QCOMPARE(b->pos() + PointerShape::tip(b->size(), b->placement()), QPoint(500, 400));
    }
};

QTEST_MAIN(TstBalloon)
#include "tst_balloon.moc"
