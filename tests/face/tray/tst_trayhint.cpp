// The tray hint window, driven offscreen by object name: the account lines and their
// columns, the status text, the size rules, the placement at the top edge, hiding on a click,
// a move or when the cursor leaves, and the allowed flag.
#include "face/tray/TrayHint.h"

#include "app/AppContext.h"

#include <QLabel>
#include <QtTest>

using namespace sdm;

namespace {

// Minutes are always 120, so a line that shows minutes reads "120". A success value of false marks
// the query as failed, and such a line is drawn in grey.
void addAccount(AppContext &ctx, int n, const QString &alias, double balance, bool success, quint8 kind = ShowBalance)
{
    TPhoneSetting &row = ctx.phones.editRow(n);
    row.Number = QStringLiteral("90000000") + QString::number(n);
    row.Monitor = true;
    row.ExSetup.ShowInBallon = kind;
    TIssa &issa = ctx.issas[n];
    issa.Alias = alias;
    issa.Balance = Money::fromDouble(balance);
    issa.Minutes = 120;
    issa.Success = success;
}

// Finds a label by its object name. The result is null when no child has that name, which shown()
// allows for.
QLabel *label(const TrayHint &hint, const QString &name) { return hint.findChild<QLabel *>(name); }

bool shown(const TrayHint &hint, const QString &name)
{
    QLabel *l = label(hint, name);
    return l && l->isVisible();
}

} // namespace

class TstTrayHint : public QObject
{
    Q_OBJECT

private:
    AppContext ctx;

private Q_SLOTS:
    void init()
    {
        // init() runs before each test. It rebuilds a context with 10 rows, three of them
        // monitored accounts, and puts the cursor on (400, 300), the point most tests show the
        // hint at, so the hint does not hide itself at once.
        ctx.phones = PhoneSettings(10);
        ctx.issas = IssaArray();
        ctx.options = TOptions();
        addAccount(ctx, 1, QStringLiteral("Мама"), 1234.5, true);
        addAccount(ctx, 2, QStringLiteral("Дача длинное имя"), 5, false);
        addAccount(ctx, 3, QStringLiteral("Офис"), 0, true, ShowMinutes);
        QCursor::setPos(400, 300);
    }

    void accountLinesInColumns()
    {
        // The column layout checked below works like this. Names start at x 10, the first colon at
        // widestName + 13, and values at widestName + 20, all with the widest value's width and
        // aligned right. The second colon sits at widestName + widestValue + 25 and the kind at +
        // 34. For example, widestName 80 and widestValue 50 give x values of 93, 100, 155 and 164.
        TrayHint hint(ctx);
        QCOMPARE(hint.objectName(), QStringLiteral("TrayHint"));
        hint.SetInfoTrayTip();
        QCOMPARE(hint.mode(), TrayHint::LinesMode);
        hint.ShowAtPoint(QPoint(400, 300));
        QVERIFY(hint.isVisible());
        QVERIFY(!shown(hint, QStringLiteral("lblText")));
        QCOMPARE(label(hint, QStringLiteral("lblTitle"))->text(), QStringLiteral("Saldomir 18.03"));

        QCOMPARE(label(hint, QStringLiteral("lblAlias_1"))->text(), QStringLiteral("Мама"));
        // The thousands are split by a no-break space.
        QCOMPARE(label(hint, QStringLiteral("lblBalance_1"))->text(), QStringLiteral("1\u00A0234.5"));
        QCOMPARE(label(hint, QStringLiteral("lblBalance_3"))->text(), QStringLiteral("120"));
        QCOMPARE(label(hint, QStringLiteral("lblType_3"))->text(), QStringLiteral("мин."));
        for (const char *name : {"lblAlias_", "lblBreak_", "lblBalance_"}) {
            for (int n = 1; n <= 3; ++n)
                QVERIFY2(shown(hint, QLatin1String(name) + QString::number(n)), name);
        }
        // The kind and its colon only where the line shows something other than the balance.
        QVERIFY(!shown(hint, QStringLiteral("lblType_1")));
        // Account 2 shows its balance, so it has no second colon and no kind; account 3 shows
        // minutes and has both.
        QVERIFY(!shown(hint, QStringLiteral("lblBreak2_2")));
        QVERIFY(shown(hint, QStringLiteral("lblBreak2_3")));

        // Failed query: the old value in grey.
        QCOMPARE(label(hint, QStringLiteral("lblBalance_2"))->palette().color(QPalette::WindowText),
                 QColor(128, 128, 128));

        int widestName = 0;
        int widestValue = 0;
        for (int n = 1; n <= 3; ++n) {
            widestName = std::max(widestName, label(hint, QStringLiteral("lblAlias_%1").arg(n))->width());
            widestValue
                = std::max(widestValue, label(hint, QStringLiteral("lblBalance_%1").arg(n))->sizeHint().width());
        }
        for (int n = 1; n <= 3; ++n) {
            const QString s = QString::number(n);
            QCOMPARE(label(hint, QStringLiteral("lblAlias_") + s)->x(), 10);
            QCOMPARE(label(hint, QStringLiteral("lblBreak_") + s)->x(), widestName + 13);
            QLabel *value = label(hint, QStringLiteral("lblBalance_") + s);
            QCOMPARE(value->x(), widestName + 20);
            QCOMPARE(value->width(), widestValue);
            QVERIFY(value->alignment() & Qt::AlignRight);
        }
        QLabel *kind = label(hint, QStringLiteral("lblType_3"));
        QCOMPARE(label(hint, QStringLiteral("lblBreak2_3"))->x(), widestName + widestValue + 25);
        QCOMPARE(kind->x(), widestName + widestValue + 34);
        // The window ends 20 pixels after the kind label's last column.
        QCOMPARE(hint.width(), kind->geometry().right() + 1 + 20);

        // Lines one under another, below the title.
        QLabel *title = label(hint, QStringLiteral("lblTitle"));
        QCOMPARE(title->y(), 5);
        QVERIFY(label(hint, QStringLiteral("lblAlias_1"))->y() >= title->geometry().bottom() + 1);
        QCOMPARE(label(hint, QStringLiteral("lblAlias_2"))->y(),
                 label(hint, QStringLiteral("lblAlias_1"))->geometry().bottom() + 1);
        // With the pointer at the bottom, 40 pixels follow the last line. In
        // opensDownwardNearTheTopEdge only 20 follow, and the title moves from y 5 to y 25: those
        // 20 pixels belong to the pointer.
        QCOMPARE(hint.height(), label(hint, QStringLiteral("lblAlias_3"))->geometry().bottom() + 1 + 40);

        // Pointer at the bottom, its tip on the point.
        QCOMPARE(hint.placement(), PointerPlacement::BottomRight);
        // The window is placed so that the pointer's tip lands exactly on the requested point.
        QCOMPARE(hint.pos() + PointerShape::tip(hint.size(), hint.placement()), QPoint(400, 300));
        // The window mask is the pointer shape, so nothing is drawn outside it.
        QCOMPARE(hint.mask(), PointerShape::region(hint.size(), hint.placement()));
    }

    // With TrayHintPhones at 2, the third line's labels, including its kind, are hidden.
    void lineCountLimitsTheLinesShown()
    {
        ctx.options.TrayHintPhones = 2;
        TrayHint hint(ctx);
        hint.SetInfoTrayTip();
        hint.ShowAtPoint(QPoint(400, 300));
        QVERIFY(shown(hint, QStringLiteral("lblAlias_2")));
        QVERIFY(!shown(hint, QStringLiteral("lblAlias_3")));
        QVERIFY(!shown(hint, QStringLiteral("lblType_3")));
    }

    void statusTextWhileAQueryRuns()
    {
        TrayHint hint(ctx);
        hint.SetInfoTrayTip();
        hint.ShowAtPoint(QPoint(400, 300));
        const QSize linesSize = hint.size();
        // The text changes while the hint is shown: it follows at once.
        hint.setStatusText(QStringLiteral("Запрос по телефону № 2: Дача длинное имя\r\n"));
        QCOMPARE(hint.mode(), TrayHint::StatusMode);
        QVERIFY(hint.isVisible());
        QLabel *text = label(hint, QStringLiteral("lblText"));
        QVERIFY(text->isVisible());
        QVERIFY(text->text().startsWith(QStringLiteral("Запрос по телефону № 2")));
        QVERIFY(!text->text().contains(QLatin1Char('\r')));
        QCOMPARE(text->x(), 10);
        for (int n = 1; n <= 3; ++n)
            QVERIFY(!shown(hint, QStringLiteral("lblAlias_%1").arg(n)));
        QLabel *title = label(hint, QStringLiteral("lblTitle"));
        // Status mode uses its own margins: 8 pixels past the wider of title and text, and 25
        // pixels below the text. The tip still lands on the point.
        QCOMPARE(hint.width(), std::max(title->geometry().right(), text->geometry().right()) + 1 + 8);
        QCOMPARE(hint.height(), text->geometry().bottom() + 1 + 25);
        QCOMPARE(hint.pos() + PointerShape::tip(hint.size(), hint.placement()), QPoint(400, 300));

        hint.SetInfoTrayTip();
        QCOMPARE(hint.mode(), TrayHint::LinesMode);
        QVERIFY(!text->isVisible());
        // Going back to lines restores exactly the size of the first lines layout.
        QCOMPARE(hint.size(), linesSize);
    }

    void opensDownwardNearTheTopEdge()
    {
        TrayHint hint(ctx);
        hint.SetInfoTrayTip();
        // A point 10 pixels from the top leaves no room above it, so the pointer goes on top and
        // the hint opens downward.
        hint.ShowAtPoint(QPoint(400, 10));
        QVERIFY(PointerShape::pointerOnTop(hint.placement()));
        QCOMPARE(hint.pos() + PointerShape::tip(hint.size(), hint.placement()), QPoint(400, 10));
        QCOMPARE(label(hint, QStringLiteral("lblTitle"))->y(), 25);
        QCOMPARE(hint.height(), label(hint, QStringLiteral("lblAlias_3"))->geometry().bottom() + 1 + 20);

        // Near the left edge as well: the tip moves to the left side.
        hint.ShowAtPoint(QPoint(30, 10));
        QCOMPARE(hint.placement(), PointerPlacement::TopLeft);
        // The window's top-left corner is at (10, 8).
        QCOMPARE(hint.pos(), QPoint(10, 8));
    }

    void negativePointMeansTheCursor()
    {
        TrayHint hint(ctx);
        QCursor::setPos(500, 450);
        // A negative point means the current cursor position, and shownAt() records the point
        // actually used. ShowAnyAtMousePosition below also takes the cursor.
        hint.ShowAtPoint(QPoint(-1, -1));
        QCOMPARE(hint.shownAt(), QPoint(500, 450));
        QCOMPARE(hint.pos() + PointerShape::tip(hint.size(), hint.placement()), QPoint(500, 450));
        hint.HideHint();
        QCursor::setPos(450, 400);
        hint.ShowAnyAtMousePosition();
        QCOMPARE(hint.shownAt(), QPoint(450, 400));
    }

    // A click hides the hint at once, while a mouse move hides it later, which is why the second
    // check retries.
    void clickOrMoveHidesIt()
    {
        TrayHint hint(ctx);
        hint.SetInfoTrayTip();
        hint.ShowAtPoint(QPoint(400, 300));
        QVERIFY(QTest::qWaitForWindowExposed(&hint));
        QTest::mouseClick(&hint, Qt::LeftButton, {}, QPoint(40, 30));
        QVERIFY(!hint.isVisible());

        hint.ShowAtPoint(QPoint(400, 300));
        QVERIFY(QTest::qWaitForWindowExposed(&hint));
        QTest::mouseMove(&hint, QPoint(50, 30));
        QTRY_VERIFY(!hint.isVisible());
    }

    // The cursor stays near the point for more than a second and the hint stays up. Moving 30
    // pixels away hides it within the three-second timeout.
    void hidesWhenTheCursorLeavesThePoint()
    {
        TrayHint hint(ctx);
        hint.SetInfoTrayTip();
        QCursor::setPos(400, 300);
        hint.ShowAtPoint(QPoint(400, 300));
        QCursor::setPos(395, 305); // within the square around the point, off the window
        QTest::qWait(1300);
        QVERIFY(hint.isVisible());
        QCursor::setPos(430, 310);
        QTRY_VERIFY_WITH_TIMEOUT(!hint.isVisible(), 3000);
    }

    // setAllowed(false) hides a hint that is already shown and blocks both ways of showing it
    // until it is allowed again.
    void notShownWhileNotAllowed()
    {
        TrayHint hint(ctx);
        hint.SetInfoTrayTip();
        hint.ShowAtPoint(QPoint(400, 300));
        hint.setAllowed(false);
        QVERIFY(!hint.allowed());
        QVERIFY(!hint.isVisible());
        hint.ShowAtPoint(QPoint(400, 300));
        hint.ShowAnyAtMousePosition();
        QVERIFY(!hint.isVisible());
        hint.setAllowed(true);
        hint.ShowAtPoint(QPoint(400, 300));
        QVERIFY(hint.isVisible());
    }
};

QTEST_MAIN(TstTrayHint)
#include "tst_trayhint.moc"
