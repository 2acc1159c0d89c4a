// The settle wait: after a page completes, the wait ends once the page's scripts, requests
// and short timers are done, not before; the fixed-waits option waits the full time.

#include "EngineTest.h"

#include "engine/EmbeddedBrowser.h"
#include "engine/SettleWait.h"
#include "support/OperatorSimulator.h"
#include "util/Wait.h"

#include <QSignalSpy>
#include <QtTest>

using namespace sdm;
using namespace sdmtest;

namespace {

bool loadPage(EmbeddedBrowser &b, const QString &url)
{
    QSignalSpy done(&b, &EmbeddedBrowser::DocumentComplete);
    b.Navigate(url);
    return done.wait(20000);
}

QString state(EmbeddedBrowser &b)
{
    return b.Evaluate(QStringLiteral("var e = document.getElementById('state'); return e ? e.textContent : null;"))
        .toString();
}

} // namespace

class TestSettleWait : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { SDM_START_SIMULATOR(); }

    // Right after the document completes the page is still working; the wait lasts until
    // its work is done.
    void waitsForThePageToFinish_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("changes for a while") << "/settle/busy.html?ms=800"
                                             << "done";
        QTest::newRow("XMLHttpRequest") << "/settle/xhr.html?ms=700"
                                        << "answer-arrived";
        QTest::newRow("fetch") << "/settle/fetch.html?ms=700"
                               << "answer-arrived";
        QTest::newRow("short timer") << "/settle/timer.html?ms=700"
                                     << "timer-fired";
        QTest::newRow("interval started on load") << "/settle/interval.html?ms=600"
                                                  << "interval-ticked";
    }
    void waitsForThePageToFinish()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        EmbeddedBrowser b;
        RunFlags flags;
        QVERIFY(loadPage(b, sim().url(path)));
        QVERIFY(state(b) != expected);
        WaitSettled(b, 5000, TSettleRule(), &flags);
        QCOMPARE(state(b), expected);
    }

    // A page script that moves on to the next page: the wait covers that navigation.
    void waitsThroughScriptNavigation()
    {
        EmbeddedBrowser b;
        RunFlags flags;
        QVERIFY(loadPage(b, sim().url(QStringLiteral("/js-redirect.html?ms=300"))));
        WaitSettled(b, 5000, TSettleRule(), &flags);
        QVERIFY2(b.Url().contains(QStringLiteral("after-js-redirect")), qPrintable(b.Url()));
    }

    void quietPageEndsEarlyFixedWaitsDoNot()
    {
        EmbeddedBrowser b;
        RunFlags flags;
        QVERIFY(loadPage(b, sim().url(QStringLiteral("/settle/static.html"))));
        QVERIFY(WaitSettled(b, 2000, TSettleRule(), &flags) < 1500);
        TSettleRule fixed;
        fixed.fixedWaits = true;
        // (The program's Wait runs on a coarse timer, which may end a few per cent early.)
        QVERIFY(WaitSettled(b, 600, fixed, &flags) >= 550);
        // With page scripts off the hooks do not run; the page still counts as quiet.
        b.SetScriptsEnabled(false);
        QVERIFY(loadPage(b, sim().url(QStringLiteral("/settle/busy.html?ms=5000"))));
        QVERIFY(WaitSettled(b, 2000, TSettleRule(), &flags) < 1500);
        QCOMPARE(state(b), QStringLiteral("busy"));
    }

    // A page that never stops changing is waited for no longer than the bound; a stop ends
    // the wait at once.
    void boundAndStop()
    {
        EmbeddedBrowser b;
        RunFlags flags;
        QVERIFY(loadPage(b, sim().url(QStringLiteral("/settle/busy.html?ms=60000"))));
        const int waited = WaitSettled(b, 800, TSettleRule(), &flags);
        QVERIFY(waited >= 800);
        flags.stopRequested = true;
        QVERIFY(WaitSettled(b, 5000, TSettleRule(), &flags) < 1000);
    }
};

SDM_ENGINE_TEST_MAIN(TestSettleWait)
#include "tst_settlewait.moc"
