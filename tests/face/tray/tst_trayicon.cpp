// The tray icon offscreen: the menu, its rules and signals, the click and hover rules, the
// animation and the digits it shows. The notification area itself is not there, so the
// icon is read through its accessors.
#include "app/AppContext.h"
#include "face/tray/TrayDigits.h"
#include "face/tray/TrayIcon.h"
#include "face/tray/TrayPictures.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QMenu>
#include <QTimer>
#include <QtTest>

using namespace sdm;

namespace {

// Looks up the action by object name among all of the menu's descendants, so items in the help
// submenu are found too. A missing name stops the whole run with qFatal instead of handing back a
// null pointer to dereference.
QAction *item(TrayIcon &tray, const char *name)
{
    QAction *a = tray.menu()->findChild<QAction *>(QLatin1String(name));
    if (!a)
        qFatal("no menu item %s", name);
    return a;
}

// Lists only the menu's own actions, without entering submenus, and writes each separator as "-".
// The expected lists therefore check the separators' positions as well, and a submenu counts as
// the single action that opens it.
QStringList topLevelNames(const QMenu *menu)
{
    QStringList names;
    for (const QAction *a : menu->actions())
        names << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    return names;
}

} // namespace

class TstTrayIcon : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void menuItemsInOrder()
    {
        AppContext ctx;
        TrayIcon tray(ctx, {});
        QCOMPARE(tray.menu()->objectName(), QString("PopupMenu"));
        QCOMPARE(topLevelNames(tray.menu()),
                 QStringList({"ppmAbout", "-", "ppmSite1", "ppmSetup", "-", "ppmHistory", "ppmPhonesInfo", "-",
                              "ppmQueryBad", "ppmStopRequest", "ppmQueryNow", "-", "ppmExit"}));
        // The help submenu hangs off the ppmSite1 action through menu(), and its items are checked
        // the same way as the top level.
        QMenu *site = item(tray, "ppmSite1")->menu();
        QVERIFY(site);
        QCOMPARE(topLevelNames(site), QStringList({"ppmSite", "ppmCjeckUpdate", "-", "nCreateEditPlugin"}));
    }

    // Each row holds an object name, the expected caption and the signal in the normalized form
    // SIGNAL produces. The signal is kept as a QByteArray so that QSignalSpy can be built from the
    // string.
    void itemsHaveTheirCaptionsAndSignals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QByteArray>("signal");
        QTest::newRow("about") << "ppmAbout"
                               << "О программе" << QByteArray(SIGNAL(aboutRequested()));
        QTest::newRow("site") << "ppmSite"
                              << "Сайт программы с описанием и FAQ" << QByteArray(SIGNAL(siteRequested()));
        QTest::newRow("update") << "ppmCjeckUpdate"
                                << "Проверить наличие новой версии" << QByteArray(SIGNAL(updateCheckRequested()));
        QTest::newRow("plug-ins") << "nCreateEditPlugin"
                                  << "Редактор плагинов" << QByteArray(SIGNAL(pluginEditorRequested()));
        QTest::newRow("setup") << "ppmSetup"
                               << "Настроить программу" << QByteArray(SIGNAL(settingsRequested()));
        QTest::newRow("history") << "ppmHistory"
                                 << "История запросов" << QByteArray(SIGNAL(historyRequested()));
        QTest::newRow("table") << "ppmPhonesInfo"
                               << "Баланс телефонов" << QByteArray(SIGNAL(toggleTableRequested()));
        QTest::newRow("failed") << "ppmQueryBad"
                                << "Повторить \"неудачные\" попытки" << QByteArray(SIGNAL(queryFailedRequested()));
        QTest::newRow("stop") << "ppmStopRequest"
                              << "Остановить запрос" << QByteArray(SIGNAL(stopRequested()));
        QTest::newRow("query") << "ppmQueryNow"
                               << "Запросить информацию сейчас" << QByteArray(SIGNAL(queryNowRequested()));
        QTest::newRow("exit") << "ppmExit"
                              << "Выйти" << QByteArray(SIGNAL(exitRequested()));
    }
    void itemsHaveTheirCaptionsAndSignals()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, signal);
        AppContext ctx;
        // The predicate returns true so that ppmQueryBad is enabled. A disabled QAction ignores
        // trigger(), and that row would then see no signal.
        TrayIcon tray(ctx, [] { return true; });
        // Only the stop item needs a running round, because that is what makes it visible and
        // enabled (see roundAndModalRules).
        tray.setRoundRunning(name == "ppmStopRequest");
        QAction *a = item(tray, name.toLatin1().constData());
        QTEST(a->text(), "caption");
        QSignalSpy spy(&tray, signal.constData());
        // Every other item's signal stays silent.
        QSignalSpy any(&tray, SIGNAL(exitRequested()));
        a->trigger();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(any.count(), name == "ppmExit" ? 1 : 0);
        // Checked in every row because ppmSite1 opens the submenu and has no row of its own.
        QCOMPARE(item(tray, "ppmSite1")->text(), QString("Помощь, обновления, инструменты"));
    }

    // The history item depends on ctx.history. Assigning the history alone does not show the item;
    // refreshMenu has to re-read it.
    void historyItemOnlyWithTheHistory()
    {
        // The temporary directory gives StartHistory an empty work folder of its own, so files
        // from earlier runs cannot affect the result.
        sdmtest::TempWorkDir dir;
        AppContext ctx;
        TrayIcon tray(ctx, {});
        QVERIFY(!item(tray, "ppmHistory")->isVisible());
        HistoryStartParams params;
        params.workDir = dir.path() + "/";
        ctx.history = StartHistory(params, {});
        QVERIFY(ctx.history);
        tray.refreshMenu();
        QVERIFY(item(tray, "ppmHistory")->isVisible());
    }

    void roundAndModalRules()
    {
        AppContext ctx;
        bool failed = false;
        // The lambda captures failed by reference. Setting failed and then calling refreshMenu is
        // how the test changes the answer the tray reads.
        TrayIcon tray(ctx, [&failed] { return failed; });
        QAction *bad = item(tray, "ppmQueryBad");
        QAction *stop = item(tray, "ppmStopRequest");
        QAction *now = item(tray, "ppmQueryNow");

        QVERIFY(!bad->isEnabled());
        // A disabled item is also drawn in italics, and enabling it clears the italics.
        QVERIFY(bad->font().italic());
        failed = true;
        tray.refreshMenu();
        QVERIFY(bad->isEnabled());
        QVERIFY(!bad->font().italic());
        QVERIFY(!stop->isVisible());
        QVERIFY(now->isVisible());

        // While a round runs, Stop replaces Query now, and retrying the failed accounts is
        // disabled. Ending the round restores all three.
        tray.setRoundRunning(true);
        QVERIFY(stop->isVisible());
        QVERIFY(stop->isEnabled());
        QVERIFY(!now->isVisible());
        QVERIFY(!bad->isEnabled());
        tray.setRoundRunning(false);
        QVERIFY(!stop->isVisible());
        QVERIFY(now->isVisible());
        QVERIFY(bad->isEnabled());

        // The list leaves out ppmHistory, which stays hidden because there is no history, and
        // ppmStopRequest, which is covered just below.
        tray.setMenusEnabled(false);
        for (const char *name : {"ppmAbout", "ppmSite1", "ppmSite", "ppmCjeckUpdate", "nCreateEditPlugin", "ppmSetup",
                                 "ppmPhonesInfo", "ppmQueryBad", "ppmQueryNow", "ppmExit"}) {
            QVERIFY2(!item(tray, name)->isEnabled(), name);
            QVERIFY2(item(tray, name)->font().italic(), name);
        }
        tray.setRoundRunning(true); // a round can still be stopped
        QVERIFY(stop->isEnabled());
        tray.setRoundRunning(false);
        tray.setMenusEnabled(true);
        QVERIFY(item(tray, "ppmSetup")->isEnabled());
        QVERIFY(!item(tray, "ppmSetup")->font().italic());
    }

    void openingTheMenuDrawsTheStrip()
    {
        AppContext ctx;
        // The menu font family is taken from ctx.misc.MainMenuFont when the tray is built, so it
        // must be set before construction.
        ctx.misc.MainMenuFont = "DejaVu Serif";
        TrayIcon tray(ctx, {});
        QSignalSpy opening(&tray, &TrayIcon::menuOpening);
        QMenu *menu = tray.menu();
        QCOMPARE(menu->font().family(), QString("DejaVu Serif"));
        // The popup is shown and exposed so that menuOpening fires and actionGeometry and grab()
        // reflect the real layout.
        menu->popup(QPoint(200, 200));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        QCOMPARE(opening.count(), 1);
        // Every item is laid out to the right of the picture strip drawn along the menu's left
        // edge.
        QVERIFY(menu->actionGeometry(item(tray, "ppmAbout")).left() >= kMenuStripWidth);

        // The bottom of the strip is at the bottom of the menu.
        const QImage shot = menu->grab().toImage();
        const QImage strip = MenuStripImage(ctx.programName);
        const int h = menu->height();
        for (int y : {2, h / 2, h - 3})
            QCOMPARE(QColor(shot.pixel(2, y)), QColor(strip.pixel(2, strip.height() - h + y)));
        menu->hide();
    }

    void leftClicksWithin300msToggleOnce()
    {
        AppContext ctx;
        TrayIcon tray(ctx, {});
        qint64 now = 10'000;
        // Time comes from a settable clock, so the click sequence is deterministic and needs no
        // real waiting.
        tray.setMsecsSource([&now] { return now; });
        QSignalSpy toggles(&tray, &TrayIcon::toggleTableRequested);
        const struct
        {
            qint64 at;
            QSystemTrayIcon::ActivationReason reason;
            int total;
        } clicks[] = {
            {10'000, QSystemTrayIcon::Trigger, 1}, {10'200, QSystemTrayIcon::Trigger, 1},
            {10'300, QSystemTrayIcon::Trigger, 1}, {10'301, QSystemTrayIcon::Trigger, 2},
            {10'500, QSystemTrayIcon::Trigger, 2}, {11'000, QSystemTrayIcon::Context, 2},
            {11'000, QSystemTrayIcon::Trigger, 3},
        };
        for (const auto &c : clicks) {
            now = c.at;
            tray.onActivated(c.reason);
            QCOMPARE(toggles.count(), c.total);
        }
    }

    void hoverAsksForTheHintAfterRestingOneSecond()
    {
        const QRect icon(100, 100, 24, 24);
        using E = HoverWatch::Event;
        const struct
        {
            qint64 at;
            QPoint cursor;
            E event;
        } polls[] = {
            {0, {10, 10}, E::None},                                       // outside
            {250, {105, 105}, E::None},                                   // enters
            {1000, {110, 110}, E::None},                                  // rests, not long enough
            {1250, {112, 112}, E::ShowHint}, {1500, {112, 112}, E::None}, // once
            {1750, {122, 122}, E::None},                                  // moved more than 8 px: rest again
            {2500, {121, 121}, E::None},     {2750, {121, 121}, E::ShowHint},
            {3000, {200, 200}, E::HideHint}, // leaves
            {3250, {200, 200}, E::None},     {3500, {110, 110}, E::None},
            {4000, {10, 10}, E::HideHint}, // leaving hides even before the hint showed
        };
        HoverWatch watch;
        for (const auto &p : polls)
            QVERIFY2(watch.poll(icon, p.cursor, p.at) == p.event, qPrintable(QString::number(p.at)));
        // After the cursor has left, an empty icon rectangle contains no point, so nothing is
        // reported.
        QVERIFY(watch.poll(QRect(), QPoint(0, 0), 5000) == E::None);
    }

    void animationCyclesAndStopRestoresTheDefault()
    {
        AppContext ctx;
        TrayIcon tray(ctx, {});
        QVERIFY(tray.showsDefaultIcon());
        const QImage defaultIcon = tray.currentImage();
        QCOMPARE(defaultIcon, DefaultTrayImage(16));

        // The timer is found by its object name, and its interval, 100 ms per frame, is checked
        // before any timing below relies on it.
        const QTimer *timer = tray.findChild<QTimer *>("tmrAnimation");
        QVERIFY(timer);
        QCOMPARE(timer->interval(), 100);
        tray.startAnimation();
        QVERIFY(tray.isAnimating());
        QCOMPARE(tray.animationFrame(), 0);
        QCOMPARE(tray.currentImage(), AnimationFrameImage(0));
        QVERIFY(tray.currentImage() != defaultIcon);

        // Frames go forward one at a time and wrap after 9 (a busy machine may let a
        // poll miss one, never go back).
        int last = 0;
        QSet<int> seen{0};
        bool wrapped = false;
        QVERIFY(QTest::qWaitFor(
            [&] {
                const int f = tray.animationFrame();
                if (f != last) {
                    // The step is taken modulo 10, so the wrap from 9 to 0 counts as 1. A step of
                    // 2 allows one frame missed by a slow poll: from 8 to 0 gives (0 - 8 + 10) %
                    // 10 = 2. A larger step, or a step back, stops the run.
                    const int step = (f - last + 10) % 10;
                    if (step > 2)
                        qFatal("frame %d after %d", f, last);
                    wrapped = wrapped || f < last;
                    seen << f;
                    last = f;
                }
                return wrapped && f == 0;
            },
            5000));
        // At least 8 distinct frames must have appeared between the start and the return to frame
        // 0.
        QVERIFY(seen.size() >= 8);
        QCOMPARE(tray.currentImage(), AnimationFrameImage(0));

        // A requested stop freezes the frame.
        ctx.flags.stopRequested = true;
        const int frozen = tray.animationFrame();
        QTest::qWait(350);
        QCOMPARE(tray.animationFrame(), frozen);
        ctx.flags.stopRequested = false;

        tray.stopAnimation();
        QVERIFY(!tray.isAnimating());
        QVERIFY(tray.showsDefaultIcon());
        QCOMPARE(tray.currentImage(), defaultIcon);
    }

    void updateTrayDrawsTheChosenAccount()
    {
        AppContext ctx;
        // Both accounts are monitored, but only account 2 has TrayShow set, so the icon shows
        // account 2's balance and not account 1's.
        ctx.phones.setPhoneCount(2);
        ctx.phones.editRow(1).Monitor = true;
        ctx.phones.editRow(2).Monitor = true;
        ctx.phones.editRow(2).TrayShow = true;
        ctx.issas[2].Balance = Money::fromDouble(1234.56);
        TrayIcon tray(ctx, {});
        tray.UpdateTray();
        QVERIFY(!tray.showsDefaultIcon());
        const TrayDigits d = CurrentTrayDigits(ctx);
        // Under the default options, a balance of 1234.56 gives the text "1.2".
        QCOMPARE(d.text, QString("1.2"));
        QCOMPARE(tray.currentImage(), CreateTextIcon(d.text, d.color, d.font));

        ctx.phones.editRow(2).TrayShow = false;
        tray.UpdateTray();
        // Once no account has TrayShow set, UpdateTray falls back to the default 16 px picture.
        QVERIFY(tray.showsDefaultIcon());
        QCOMPARE(tray.currentImage(), DefaultTrayImage(16));
    }

    // The settings window shows the icon as the edited options would draw it, without
    // handing them to the program before they are saved.
    void previewDrawsEditedOptionsOnly()
    {
        AppContext ctx;
        ctx.phones.setPhoneCount(1);
        ctx.phones.editRow(1).Monitor = true;
        ctx.phones.editRow(1).TrayShow = true;
        ctx.issas[1].Balance = Money::fromDouble(42);
        TrayIcon tray(ctx, {});
        tray.UpdateTray();
        const QImage saved = tray.currentImage();

        TOptions edited = ctx.options;
        // NormalColor is set to whichever of the two colours differs from the current one, so the
        // edited options differ from the defaults whatever they are.
        edited.NormalColor = ctx.options.NormalColor == 0xFF0000 ? 0x00FF00 : 0xFF0000;
        tray.PreviewTray(edited);
        const TrayDigits d = CurrentTrayDigits(ctx, edited);
        QCOMPARE(tray.currentImage(), CreateTextIcon(d.text, d.color, d.font));
        QVERIFY(tray.currentImage() != saved);
        // The preview reads the edited copy only, and ctx.options keeps its old colour.
        QVERIFY(ctx.options.NormalColor != edited.NormalColor);

        // UpdateTray draws from ctx.options again, which brings back the picture from before the
        // preview.
        tray.UpdateTray(); // the window closed unsaved
        QCOMPARE(tray.currentImage(), saved);
    }

    void tipIsCutTo64()
    {
        AppContext ctx;
        TrayIcon tray(ctx, {});
        // A 70-character tip is cut to its first 64 characters; a shorter tip is kept as it is.
        tray.ChangeTrayTip(QString(70, QChar(u'ж')));
        QCOMPARE(tray.trayTip(), QString(64, QChar(u'ж')));
        tray.ChangeTrayTip("Инициализация");
        QCOMPARE(tray.trayTip(), QString("Инициализация"));
    }

    void picturesByName()
    {
        QCOMPARE(TrayPicture("tray_icon_Mobile"), DefaultTrayImage());
        QCOMPARE(TrayPicture("AniTray_7"), AnimationFrameImage(7));
        // Frames are numbered 0 to 9, so a name past the last frame yields a null image.
        QVERIFY(TrayPicture("AniTray_10").isNull());
        QVERIFY(TrayPicture("LeftMenu_Saldomir").height() >= 400);
        // The strip picture is as wide as the offset of the menu items, and at least 400 px tall
        // for the bottom-aligned drawing checked in openingTheMenuDrawsTheStrip.
        QCOMPARE(TrayPicture("LeftMenu_Saldomir").width(), kMenuStripWidth);
        // Each frame differs from the one before it.
        for (int f = 0; f < kAnimationFrames; ++f)
            QVERIFY(AnimationFrameImage(f) != AnimationFrameImage((f + 1) % kAnimationFrames));
    }
};

// QTEST_MAIN creates a full QApplication, which the menus, widgets and window grabs above require.
QTEST_MAIN(TstTrayIcon)
#include "tst_trayicon.moc"
