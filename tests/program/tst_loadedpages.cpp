// The loaded-pages viewer with the real browser engine: the last page first, paging, the
// markup shown as text on request, and an operator page whose scripts, pictures and
// redirection try to reach the network: nothing leaves and the page stays.
#include "app/AppContext.h"
#include "program/LoadedPagesWindow.h"
#include "support/TestSupport.h"
#include "util/Cp1251.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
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
        const QUrl shown = w->view()->url();
        QTest::qWait(1500); // time for a refresh, a script or a picture to try
        QCOMPARE(contacts, 0);
        QVERIFY(w->blockedRequests() > 0);
        QCOMPARE(w->view()->url(), shown);
        QVERIFY(plainText(w->view()).contains(QStringLiteral("Баланс 42")));

        // Back one page; the markup as text on request.
        w->findChild<QPushButton *>(QStringLiteral("bnPred"))->click();
        QCOMPARE(w->findChild<QLabel *>(QStringLiteral("lblViewPage"))->text(), QStringLiteral("4 (5)"));
        w->findChild<QPushButton *>(QStringLiteral("bnEncodeHTML"))->setChecked(true);
        QTRY_VERIFY_WITH_TIMEOUT(plainText(w->view()).contains(QStringLiteral("<b>страница 4</b>")), 10000);
        w->close();
        QTRY_VERIFY(!guard);
    }

    // Far more than a document set from memory may carry at once.
    void aLargePageIsShown()
    {
        QString big = QStringLiteral("<html><head><title>Большая страница</title></head><body><p>начало</p>");
        while (big.size() < 3 * 1024 * 1024)
            big += QStringLiteral("<p>Строка выписки: списание 12.34, остаток 56.78</p>\n");
        big += QStringLiteral("<p>конец выписки</p></body></html>");

        AppContext ctx;
        auto *w = new TfrmLoadedPages(ctx);
        QPointer<TfrmLoadedPages> guard(w);
        w->setPages(QStringLiteral("(916) 123-4567"), {QStringLiteral("<p>малая страница</p>"), big});
        w->show();
        QTRY_COMPARE_WITH_TIMEOUT(w->view()->title(), QStringLiteral("Большая страница"), 20000);
        // The title comes with the document's start; the end follows.
        QTRY_VERIFY_WITH_TIMEOUT(plainText(w->view()).trimmed().endsWith(QStringLiteral("конец выписки")), 20000);

        // Paging goes both ways past it.
        w->findChild<QPushButton *>(QStringLiteral("bnPred"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(plainText(w->view()), QStringLiteral("малая страница"), 10000);
        w->findChild<QPushButton *>(QStringLiteral("bnNext"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(plainText(w->view()).trimmed().endsWith(QStringLiteral("конец выписки")), 20000);
        w->close();
        QTRY_VERIFY(!guard);
    }

    // The code-page buttons say how the page's bytes (as kept on disk) are read: a text that
    // was read as Windows-1251 though it was UTF-8 comes right with "UTF-8". With none chosen
    // the text is shown as it was read, whatever code page the page itself names.
    void codePagesChangeTheReading()
    {
        const QString misread = fromCp1251(QStringLiteral("Счёт").toUtf8());
        const QString page = QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" "
                                            "content=\"text/html; charset=koi8-r\"></head>"
                                            "<body><p>Баланс 42</p><p>%1 17</p></body></html>")
                                 .arg(misread);
        AppContext ctx;
        auto *w = new TfrmLoadedPages(ctx);
        QPointer<TfrmLoadedPages> guard(w);
        w->setPages(QStringLiteral("(916) 123-4567"), {page});
        w->show();
        QTRY_VERIFY_WITH_TIMEOUT(plainText(w->view()).contains(QStringLiteral("Баланс 42")), 10000);
        QVERIFY(plainText(w->view()).contains(misread + QStringLiteral(" 17")));

        struct Case
        {
            const char *button;
            QString shown;
        };
        const Case cases[] = {
            {"rbUTF8", QStringLiteral("Счёт 17")},
            {"rbKOI8", QStringLiteral("аЮКЮМЯ 42")},
            {"rbWin1251", QStringLiteral("Баланс 42")},
        };
        for (const Case &c : cases) {
            w->findChild<QRadioButton *>(QLatin1String(c.button))->click();
            QTRY_VERIFY2_WITH_TIMEOUT(plainText(w->view()).contains(c.shown), c.button, 10000);
        }
        QVERIFY(!plainText(w->view()).contains(QStringLiteral("Счёт")));
        w->findChild<QRadioButton *>(QStringLiteral("rbUTF8"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(plainText(w->view()).contains(QStringLiteral("Счёт 17")), 10000);
        QVERIFY(!plainText(w->view()).contains(QStringLiteral("Баланс")));

        // The markup as text is read as it was kept, whichever code page is chosen.
        w->findChild<QPushButton *>(QStringLiteral("bnEncodeHTML"))->setChecked(true);
        QTRY_VERIFY_WITH_TIMEOUT(plainText(w->view()).contains(QStringLiteral("<p>Баланс 42</p>")), 10000);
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
        QCOMPARE(LoadedPageBytes(QStringLiteral("ё"), PageCodePage::None, false),
                 QByteArray("\xEF\xBB\xBF\r\n\xD1\x91"));
        QCOMPARE(LoadedPageBytes(QStringLiteral("ё"), PageCodePage::Utf8, true),
                 QByteArray("\xEF\xBB\xBF<pre>\xD1\x91</pre>"));
        QCOMPARE(LoadedPageBytes(QStringLiteral("ё"), PageCodePage::Koi8, false),
                 QByteArray("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=KOI8-R\">\r\n\xB8"));
        QCOMPARE(LoadedPageFileName(QStringLiteral("(916) 123: a/b"), 3), QStringLiteral("(916) 123  a b_3.html"));
    }
};

QTEST_MAIN(TstLoadedPages)
#include "tst_loadedpages.moc"
