// The services window: the page of an account's stored services in both list formats, the
// counts and sums, only the paid ones, markup in a name shown as text, and saving the page.
#include "app/AppContext.h"
#include "face/services/ServicesPage.h"
#include "face/services/ServicesWindow.h"
#include "support/TestSupport.h"
#include "util/Cp1251.h"

#include <QApplication>
#include <QRadioButton>
#include <QTextBrowser>
#include <QtTest>

using namespace sdm;

namespace {

const QString kMts
    = QStringLiteral("<Uslugi format=\"MTS\">\r\n"
                     "<Name>Гудок</Name><DateOn>01.02.2018</DateOn><Cost>30.5</Cost>\r\n"
                     "\r\n"
                     "<Name>Бесплатная</Name><DateOn>02.02.2018</DateOn><Cost>0</Cost>\r\n"
                     "<DateOn>03.02.2018</DateOn><Cost>99</Cost>\r\n" // no name: neither shown nor counted
                     "<Name><script>alert(1)</script></Name><DateOn>04.02.2018</DateOn><Cost>1200</Cost>\r\n");

// Two costs per service. The second record's Cost2 "x" adds nothing, so the sums are 0.00 and
// 15.50 and only the first service is paid.
const QString kBeeline = QStringLiteral("<Uslugi format=\"BeeLine\">\r\n"
                                        "<Name>Определитель</Name><Cost1>0</Cost1><Cost2>15.5</Cost2>\r\n"
                                        "<Name>Даром</Name><Cost1>0</Cost1><Cost2>x</Cost2>\r\n");

} // namespace

class TstServicesPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The arguments are the phone, the time as yyyyMMddhhmmss, the list and whether only paid
    // services are shown. "20180508123000" is displayed as 08.05.2018 12:30:00.
    void mtsPage()
    {
        const ServicesPage all
            = BuildServicesPage(QStringLiteral("(916) 123-4567"), QStringLiteral("20180508123000"), kMts, false);
        QCOMPARE(all.all, 3);
        QCOMPARE(all.paid, 2);
        const QString html = all.lines.join(QLatin1Char('\n'));
        QVERIFY(html.contains(QStringLiteral("Дата/время получения информации: <b>08.05.2018 12:30:00</b><br>")));
        QVERIFY(html.contains(QStringLiteral("Всего подключено услуг: <b>3</b>, из них платных: <b>2</b><br><br>")));
        QVERIFY(html.contains(QStringLiteral("<td>&lt;script&gt;alert(1)&lt;/script&gt;</td>")));
        QVERIFY(!html.contains(QStringLiteral("<script>")));
        // A free service shows a blank cell instead of 0.
        QVERIFY(html.contains(QStringLiteral("<td align=\"right\"><b>&nbsp;</b></td>")));             // the free one
        // 30.5 + 1200 = 1230.50, with a non-breaking space as the thousands separator.
        QVERIFY(html.contains(QStringLiteral("<td align=\"right\"><b>1\u00A0230.50</b></td></tr>"))); // the sum

        // Only the paid ones: two rows numbered 1 and 2; the counts stay.
        const ServicesPage paid = BuildServicesPage(QStringLiteral("x"), QStringLiteral("20180508123000"), kMts, true);
        const QString p = paid.lines.join(QLatin1Char('\n'));
        QCOMPARE(paid.all, 3);
        QVERIFY(p.contains(QStringLiteral("<td align=\"right\">2</td>")));
        QVERIFY(!p.contains(QStringLiteral("<td align=\"right\">3</td>")));
        QVERIFY(!p.contains(QStringLiteral("Бесплатная")));
    }

    void beelinePageAndOtherLists()
    {
        const ServicesPage page = BuildServicesPage(QStringLiteral("x"), QStringLiteral("bad"), kBeeline, false);
        const QString html = page.lines.join(QLatin1Char('\n'));
        QCOMPARE(page.paid, 1);
        QVERIFY(html.contains(QStringLiteral("<td align=\"right\"><b>0/15.5</b></td>")));
        QVERIFY(html.contains(QStringLiteral("<b>0.00 /15.50</b>")));
        // An unreadable time string gives 30.12.1899 00:00:00 instead of failing.
        QVERIFY(html.contains(QStringLiteral("<b>30.12.1899 00:00:00</b>"))); // an unreadable time
        // A list without the Uslugi format header builds no lines.
        QVERIFY(
            BuildServicesPage(QStringLiteral("x"), QString(), QStringLiteral("<Name>a</Name>"), false).lines.isEmpty());
        // Each of / : * ? " < > | becomes a space, and the result is wrapped in the fixed prefix
        // and ".html".
        QCOMPARE(ServicesFileName(QStringLiteral("a/b:c*d?\"<>|")), QStringLiteral("Услуги a b c d     .html"));
    }

    void windowShowsAndSaves()
    {
        sdmtest::TempWorkDir dir;
        AppContext ctx;
        ctx.workDir = dir.path() + QLatin1Char('/');
        // The stored lists live in an ini file inside the temporary folder.
        ctx.services = std::make_unique<UslugiOnStore>(dir.file(QStringLiteral("UslugiOn.ini")));
        ctx.issas[1].PhoneNumber = QStringLiteral("9161234567");
        ctx.services->storeServices(QStringLiteral("9161234567"), kMts, QDateTime(QDate(2018, 5, 8), QTime(12, 30)));
        // Finds the first top-level services window, or returns null. This is the only way the
        // test sees whether ShowServicesForPhone opened one.
        const auto open = [] {
            for (QWidget *t : QApplication::topLevelWidgets())
                if (auto *w = qobject_cast<TfrmUslugiOn *>(t))
                    return w;
            return static_cast<TfrmUslugiOn *>(nullptr);
        };
        // Account 2 has no stored list, so no window opens.
        ShowServicesForPhone(ctx, 2, nullptr); // no list: nothing opens
        QVERIFY(!open());
        ShowServicesForPhone(ctx, 1, nullptr);
        TfrmUslugiOn *w = open();
        QVERIFY(w);
        auto *view = w->findChild<QTextBrowser *>(QStringLiteral("WB"));
        // The tag appears as plain text because the page escaped it.
        QVERIFY(view->toPlainText().contains(QStringLiteral("<script>alert(1)</script>"))); // shown as text
        // Checking rbPayed rebuilds the view at once with only the paid services.
        w->findChild<QRadioButton *>(QStringLiteral("rbPayed"))->setChecked(true);
        QVERIFY(!view->toPlainText().contains(QStringLiteral("Бесплатная")));

        // The base name gets ".html" appended. The file is written in CP1251, with CRLF after
        // every line including the last.
        QVERIFY(w->saveTo(dir.file(QStringLiteral("services")), nullptr));
        const QString saved = fromCp1251(sdmtest::readBytes(dir.file(QStringLiteral("services.html"))));
        QCOMPARE(saved, w->page().lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
        // Deleted here because nothing else in the test closes the window that
        // ShowServicesForPhone opened.
        delete w;
    }
};

// QTEST_MAIN provides the QApplication that topLevelWidgets and the window need.
QTEST_MAIN(TstServicesPage)
#include "tst_servicespage.moc"
