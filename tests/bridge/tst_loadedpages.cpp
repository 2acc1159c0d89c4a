// The loaded-pages viewer with the real browser engine: the last page first, paging, the
// markup shown as text on request, and an operator page whose scripts, pictures and
// redirection try to reach the network: nothing leaves and the page stays.
#include "app/AppContext.h"
#include "app/bridge/LoadedPagesWindow.h"
#include "support/TestSupport.h"

#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

using namespace sdm;

namespace {

QString plainText(QWebEngineView *view)
{
    QString text;
    bool done = false;
    view->page()->toPlainText([&](const QString &t) {
        text = t;
        done = true;
    });
    // Empty when the page did not answer in time; the callers' checks then fail.
    return QTest::qWaitFor([&done] { return done; }, 10000) ? text : QString();
}

} // namespace

class TstLoadedPages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pagesStayWhereTheyAre()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        int contacts = 0;
        connect(&server, &QTcpServer::newConnection, this, [&] {
            while (QTcpSocket *s = server.nextPendingConnection()) {
                ++contacts;
                s->deleteLater();
            }
        });
        const QString site = QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort());
        const QString hostile
            = QStringLiteral("<html><head><meta http-equiv=\"refresh\" content=\"0;url=%1/refresh\">"
                             "<link rel=\"stylesheet\" href=\"%1/css\"></head><body><p>Баланс 42</p>"
                             "<img src=\"%1/img\"><iframe src=\"%1/frame\"></iframe>"
                             "<script>fetch('%1/fetch'); location.href='%1/nav';</script></body></html>")
                  .arg(site);
        QStringList pages;
        for (int i = 1; i <= 4; ++i)
            pages << QStringLiteral("<b>страница %1</b>").arg(i);
        pages << hostile;

        AppContext ctx;
        auto *w = new TfrmLoadedPages(ctx);
        QPointer<TfrmLoadedPages> guard(w);
        w->setPages(QStringLiteral("(916) 123-4567 (Дом)"), pages);
        w->show();
        QCOMPARE(w->current(), 5);
        QCOMPARE(w->findChild<QLabel *>(QStringLiteral("lblViewPage"))->text(), QStringLiteral("5 (5)"));
        QVERIFY(w->findChild<QPushButton *>(QStringLiteral("bnPred"))->isEnabled());
        QVERIFY(!w->findChild<QPushButton *>(QStringLiteral("bnNext"))->isEnabled());

        QTRY_VERIFY_WITH_TIMEOUT(plainText(w->view()).contains(QStringLiteral("Баланс 42")), 10000);
        QTest::qWait(1500); // time for a refresh, a script or a picture to try
        QCOMPARE(contacts, 0);
        QVERIFY(w->blockedRequests() > 0);
        QCOMPARE(w->view()->url().scheme(), QStringLiteral("data"));
        QVERIFY(plainText(w->view()).contains(QStringLiteral("Баланс 42")));

        // Back one page; the markup as text on request.
        w->findChild<QPushButton *>(QStringLiteral("bnPred"))->click();
        QCOMPARE(w->findChild<QLabel *>(QStringLiteral("lblViewPage"))->text(), QStringLiteral("4 (5)"));
        w->findChild<QPushButton *>(QStringLiteral("bnEncodeHTML"))->setChecked(true);
        QTRY_VERIFY_WITH_TIMEOUT(plainText(w->view()).contains(QStringLiteral("<b>страница 4</b>")), 10000);
        w->close();
        QTRY_VERIFY(!guard);
    }

    void texts()
    {
        QCOMPARE(LoadedPageDocument(QStringLiteral("<b>x</b>"), PageCodePage::None, false),
                 QStringLiteral("\r\n<b>x</b>"));
        QCOMPARE(LoadedPageDocument(QStringLiteral("x"), PageCodePage::Koi8, false),
                 QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=KOI8-R\">\r\nx"));
        QCOMPARE(LoadedPageDocument(QStringLiteral("<b>x</b>"), PageCodePage::Win1251, true),
                 QStringLiteral("<pre>&lt;b&gt;x&lt;/b&gt;</pre>"));
        QCOMPARE(LoadedPageFileName(QStringLiteral("(916) 123: a/b"), 3), QStringLiteral("(916) 123  a b_3.html"));
    }
};

QTEST_MAIN(TstLoadedPages)
#include "tst_loadedpages.moc"
