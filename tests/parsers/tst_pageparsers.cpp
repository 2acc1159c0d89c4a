// The HTML parsers that read kept pages (MGTS, Velcom, Skylink service, Beeline corporate)
// or marked whole pages (light self-service, Skylink Kuban), over pages in tests/data/parsers/.
// The *_browser fixtures are what the query engine kept of the simulator's pages.
#include "ParserCases.h"
#include "parsers/BalanceParser_BeeCorp.h"
#include "parsers/BalanceParser_MGTS.h"
#include "parsers/BalanceParser_MegafonLight.h"
#include "parsers/BalanceParser_SkyKr.h"
#include "parsers/BalanceParser_SkyP2.h"
#include "parsers/BalanceParser_Velcom.h"
#include "support/FixedClock.h"

#include <QtTest>

using namespace sdm;
using namespace parsercases;

namespace {

const FixedClock &clock()
{
    static const FixedClock c{QDateTime(QDate(2026, 12, 12), QTime(10, 0))};
    return c;
}

const QMap<QString, Parser> &parsers()
{
    static const QMap<QString, Parser> all = {
        {"MGTS", ParseBalance_MGTS},
        {"Velcom", ParseBalance_Velcom},
        {"SkyP2", ParseBalance_SkyP2},
        {"BeeCorp", ParseBalance_BeeCorp},
        {"MegafonLight",
         [](const QStringList &p, TIssa &r) { ParseBalans_MegafonLight(p.value(0), r, clock().now()); }},
        {"SkyKr", [](const QStringList &p, TIssa &r) { ParseBalance_SkyKr(p.value(0), r); }},
    };
    return all;
}

TIssa parse(const QString &parser, const QStringList &pages)
{
    TIssa issa = usedRecord();
    parsers().value(parser)(pages, issa);
    return issa;
}

QStringList run(const QString &parser, const QStringList &pages) { return filled(parse(parser, pages)); }

const char kTooFew[] = "ErrorMsg=Ошибка при запросе баланса. Проверьте номер телефона и ПИН-код";

// Pages before the one a parser reads.
QStringList before(int count, const QString &page)
{
    QStringList pages;
    for (int i = 1; i < count; ++i)
        pages << QStringLiteral("<html><body>страница %1</body></html>").arg(i);
    return pages << page;
}

} // namespace

class TstPageParsers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fixtures_data()
    {
        QTest::addColumn<QString>("parser");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("MGTS account") << "MGTS"
                                      << "account_browser"
                                      << QStringList{"UserName=Иванов Иван", "LicSchet=0512345678", "Balance=1234.56"};
        // "Статус абонента:" also matches the row of "Текущий статус абонента:".
        QTest::newRow("Velcom subscriber page") << "Velcom"
                                                << "user_info_browser"
                                                << QStringList{"UserName=Иванов Иван Иванович",
                                                               "Balance=12.34",
                                                               "TarifPlan=Бизнес 100",
                                                               "BlockStatus=Активен",
                                                               "BeeExpired=01.02.2027",
                                                               "Minutes=120",
                                                               "SMS=50",
                                                               "SpendMin=10",
                                                               "Internet=300"};
        QTest::newRow("SkyP2 account") << "SkyP2"
                                       << "account_browser" << QStringList{"Balance=77.7"};
        // The UTF-8 page as it would arrive undecoded: read as cp1251, decoded again.
        QTest::newRow("SkyP2 account, UTF-8 bytes") << "SkyP2"
                                                    << "account_utf8" << QStringList{"Balance=77.7"};
        QTest::newRow("BeeCorp charges") << "BeeCorp"
                                         << "charges_browser"
                                         << QStringList{"UserName=ООО Ромашка", "Balance=1234.56",
                                                        "LicSchet=9001112233"};
        QTest::newRow("light tariff page")
            << "MegafonLight"
            << "tarif_browser.html" << QStringList{"Balance=42.1", "TarifPlan=Лайт", "BeeExpired=2027-01-31"};
        // No number in the Balance marker: the INFO cell, negated on a debt page.
        QTest::newRow("light debt page") << "MegafonLight"
                                         << "debt.html" << QStringList{"Balance=-15.2", "TarifPlan=Лайт"};
        QTest::newRow("Kuban statistics") << "SkyKr"
                                          << "balance_browser.html" << QStringList{"Balance=345.67", "Internet=1024.5"};
    }
    void fixtures()
    {
        QFETCH(QString, parser);
        QFETCH(QString, answer);
        QFETCH(QStringList, expected);
        QCOMPARE(joined(run(parser, pages(parser + "/" + answer))), joined(expected));
    }

    // Small pages for the rules the fixtures do not show.
    void rules_data()
    {
        QTest::addColumn<QString>("parser");
        QTest::addColumn<QStringList>("pages");
        QTest::addColumn<QStringList>("expected");

        // Too few pages: the log-in did not get through. The record is reset all the same.
        QTest::newRow("MGTS one page") << "MGTS" << QStringList{"<span class=\"UserName\">Иванов</span>"}
                                       << QStringList{kTooFew, "RequestState=3"};
        QTest::newRow("Velcom three pages")
            << "Velcom" << QStringList{"a", "b", "c"} << QStringList{kTooFew, "RequestState=3"};
        QTest::newRow("SkyP2 two pages") << "SkyP2" << QStringList{"a", "b"} << QStringList{kTooFew, "RequestState=3"};
        QTest::newRow("BeeCorp three pages")
            << "BeeCorp" << QStringList{"a", "b", "c"} << QStringList{kTooFew, "RequestState=3"};
        QTest::newRow("BeeCorp no pages") << "BeeCorp" << QStringList{} << QStringList{kTooFew, "RequestState=3"};

        // MGTS: the first balance counts; the name and account, the last. The old browser's
        // page has the non-breaking space as a character.
        QTest::newRow("MGTS first balance, last name") << "MGTS"
                                                       << before(2, "<SPAN class=\"UserName\">Первый</SPAN>\n"
                                                                    "<SPAN id=\"lblBalance\">1\u00A0000,50</SPAN>\n"
                                                                    "<SPAN id=\"lblBalance\">2,00</SPAN>\n"
                                                                    "<SPAN class=\"UserName\">Второй</SPAN>")
                                                       << QStringList{"UserName=Второй", "Balance=1000.5"};
        QTest::newRow("MGTS balance with its currency")
            << "MGTS" << before(2, "<span id=\"lblBalance\">12,50 руб.</span>") << QStringList{"Balance=12.5"};
        QTest::newRow("MGTS balance with words")
            << "MGTS" << before(2, "<span id=\"lblBalance\">12,50 на 01.02</span>") << QStringList{};

        // Velcom: the tariff of a row without an INFO cell is the wide cell of the next line;
        // "Баланс:" counts only while there is no balance; the minutes of "У Вас осталось".
        QTest::newRow("Velcom tariff on the next line")
            << "Velcom"
            << before(4, " Тарифный план:<br>\n<td width=\"200px\">Домашний</td>\n"
                         "<tr><td>Баланс:</td><td class=\"INFO\">-3,50 руб.</td></tr>\n"
                         "<tr><td>Баланс абонента</td><td class=\"INFO\">9,99 руб.</td></tr>\n"
                         "<p>У Вас осталось 95 минут</p>")
            << QStringList{"TarifPlan=Домашний", "Balance=-3.5", "Minutes=95"};
        QTest::newRow("Velcom organisation, СМС") << "Velcom"
                                                  << before(4, "<td>Название организации:</td><td class=\"INFO\">ООО "
                                                               "Связь</td>\n"
                                                               "<td>Остаток минут, SMS, MMS, GPRS, включенных в "
                                                               "абонплату:</td><td class=\"INFO\">итого 7 СМС</td>")
                                                  << QStringList{"UserName=ООО Связь", "SMS=7"};

        // SkyP2: the last balance line counts.
        QTest::newRow("SkyP2 last line") << "SkyP2"
                                         << QStringList{"a",
                                                        "<span id=\"ctl00_pageContent_TabContainer1_TabPanel1_lb_bal\">"
                                                        "Баланс: <B>1,00 руб.</B></span>\n"
                                                        "<span id=\"ctl00_pageContent_TabContainer1_TabPanel1_lb_bal\">"
                                                        "Баланс: <b>-2,50 руб.</b></span>",
                                                        "c"}
                                         << QStringList{"Balance=-2.5"};

        // BeeCorp: charges that are no number; the older page's upper-case cells and the label
        // with "&nbsp;" written as the old control did.
        QTest::newRow("BeeCorp no number")
            << "BeeCorp"
            << QStringList{"a", "Финансовая информация для&nbsp;123, x", "c",
                           "<td>Общая сумма начислений</td><td>нет данных</td>"}
            << QStringList{"ErrorMsg=Баланс недоступен", "RequestState=2", "LicSchet=123"};
        QTest::newRow("BeeCorp old form")
            << "BeeCorp"
            << QStringList{"a", "<H2>Финансовая информация для&nbsp;9031234567  , ООО Лес</H2>", "c",
                           "<P>Содержимое дерева:&nbsp;<B>ООО Лес</B></P><TABLE><TR><TD>Общая сумма "
                           "начислений</TD><TD>-7,5</TD></TR></TABLE>"}
            << QStringList{"UserName=ООО Лес", "Balance=-7.5", "LicSchet=9031234567"};
        QTest::newRow("BeeCorp account cut to 45")
            << "BeeCorp"
            << QStringList{"a", "<p>Финансовая информация для\u00A0" + QString(50, QLatin1Char('7')) + ",</p>", "c",
                           "<td>Общая сумма начислений</td><td>1</td>"}
            << QStringList{"Balance=1", "LicSchet=" + QString(45, QLatin1Char('7'))};

        // Light: the number before the first blank of the Balance marker, a marker without a
        // number falls back to the INFO cell; no debt text, no sign change.
        QTest::newRow("light -15,20 руб")
            << "MegafonLight" << QStringList{"<!--[Balance]-->-15,20 руб<!--[/Balance]-->"}
            << QStringList{"Balance=-15.2"};
        QTest::newRow("light marker without number")
            << "MegafonLight" << QStringList{"<!--[Balance]-->нет<!--[/Balance]--><td class=\"INFO\">7,5 руб</td>"}
            << QStringList{"Balance=7.5"};
        QTest::newRow("light debt needs its case")
            << "MegafonLight" << QStringList{"<td class=\"INFO\">7,5 руб</td> ваша задолженность"}
            << QStringList{"Balance=7.5"};
        // Pages of another design: no values, not the page's text.
        QTest::newRow("light without markers")
            << "MegafonLight" << QStringList{"<html><body>12 <b>Тариф</b></body></html>"} << QStringList{};
        QTest::newRow("Kuban without markers") << "SkyKr" << QStringList{"<p>5<!--ENDVALUE--></p>"} << QStringList{};
        QTest::newRow("BeeCorp without labels")
            << "BeeCorp" << QStringList{"a", "<p>12345, x</p>", "c", "<table><tr><td>77</td></tr></table>"}
            << QStringList{"ErrorMsg=Баланс недоступен", "RequestState=2"};
    }
    void rules()
    {
        QFETCH(QString, parser);
        QFETCH(QStringList, pages);
        QFETCH(QStringList, expected);
        QCOMPARE(joined(run(parser, pages)), joined(expected));
    }

    // Days between the query's time (12.12.2026 10:00) and the date the balance is valid to,
    // without sign; a text of another form gives 0.
    void turnOff_data()
    {
        QTest::addColumn<QString>("valid");
        QTest::addColumn<int>("days");
        const int past = int(QDate(2012, 7, 1).daysTo(QDate(2026, 12, 12)));
        QTest::newRow("past date") << "2012-07-01" << past;
        QTest::newRow("date and time") << "01.07.2012 23:59:59" << past;
        QTest::newRow("future date, part of a day") << "2027-01-31" << 49;
        QTest::newRow("today") << "2026-12-12" << 0;
        QTest::newRow("not year first") << "01.07.2012" << 0;
        QTest::newRow("no date of the calendar") << "2012-13-45" << 0;
        QTest::newRow("other length") << "2012-7-1" << 0;
    }
    void turnOff()
    {
        QFETCH(QString, valid);
        QFETCH(int, days);
        const TIssa r = parse("MegafonLight", {"<!--[Valid]-->" + valid + "<!--[/Valid]-->"});
        QCOMPARE(r.BeeExpired, valid);
        QCOMPARE(r.TurnOff, days);
    }

    // A page cut anywhere gives the page's number or none, never another one.
    void cutPages_data()
    {
        QTest::addColumn<QString>("parser");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("page"); // the page that is cut
        QTest::newRow("MGTS") << "MGTS"
                              << "account_browser" << 1;
        QTest::newRow("Velcom") << "Velcom"
                                << "user_info_browser" << 3;
        QTest::newRow("SkyP2") << "SkyP2"
                               << "account_browser" << 1;
        QTest::newRow("BeeCorp") << "BeeCorp"
                                 << "charges_browser" << 3;
        QTest::newRow("light") << "MegafonLight"
                               << "tarif_browser.html" << 0;
        QTest::newRow("light debt") << "MegafonLight"
                                    << "debt.html" << 0;
        QTest::newRow("Kuban") << "SkyKr"
                               << "balance_browser.html" << 0;
    }
    void cutPages()
    {
        QFETCH(QString, parser);
        QFETCH(QString, answer);
        QFETCH(int, page);
        QStringList all = pages(parser + "/" + answer);
        const TIssa whole = parse(parser, all);
        const QString full = all.at(page);
        for (qsizetype cut = 0; cut < full.size(); ++cut) {
            all[page] = full.left(cut);
            const TIssa r = parse(parser, all);
            const QString at = QStringLiteral("cut at %1").arg(cut);
            QVERIFY2(r.Balance.isZero() || r.Balance == whole.Balance, qPrintable(at));
            QVERIFY2(r.Internet == 0 || r.Internet == whole.Internet, qPrintable(at));
            QVERIFY2(r.Minutes == 0 || r.Minutes == whole.Minutes, qPrintable(at));
            QVERIFY2(r.SMS == 0 || r.SMS == whole.SMS, qPrintable(at));
            QVERIFY2(r.LicSchet.isEmpty() || r.LicSchet == whole.LicSchet, qPrintable(at));
        }
    }
};

QTEST_GUILESS_MAIN(TstPageParsers)
#include "tst_pageparsers.moc"
