// The Beeline self-service parsers over pages of tests/data/parsers/BeeNew/: the pages as the
// current browser writes them (folders: every page of a query, captured from the simulator's
// site through the real engine) and as the older browser control wrote them (upper-case
// tags, unquoted attributes).
#include "ParserCases.h"
#include "parsers/BalanceParser_NewBee.h"
#include "util/SdmError.h"

#include <QtTest>

using namespace sdm;
using namespace parsercases;

namespace {

// With this address BeeNew3 also reads the service list. The "prepaid_services" pages give
// UslugiOn under it, but none under kBalanceUrl.
const QString kServicesUrl = QStringLiteral("http://uslugi.beeline.ru/VIPLoadPrepaidCtnServiceManagementAction.do");
// Passed to BeeNew3 when the services should stay unread. The prepaid rows that use it expect no
// UslugiOn.
const QString kBalanceUrl = QStringLiteral("http://uslugi.beeline.ru/vip/prepaid/refreshedPrepaidBalance.jsp");

// How the engine calls each parser; the page a parser reads is the last of `pages`.
void parse(const QString &parser, const QStringList &pages, const QString &url, TIssa &r)
{
    // The labels are this test's own. Only BeeNew3 is handed `url`, so the url column in the data
    // rows matters for that parser alone.
    if (parser == "BeeNew1") {
        ParseBalans_BeeNew1(pages.last(), pages, r);
    } else if (parser == "BeeNew2") {
        ParseBalans_BeeNew2(pages.last(), pages, r);
    } else if (parser == "BeeNew2+Minutes") {
        // Kind 82: the balance page, then the unbilled-calls page kept after it.
        const QStringList before = pages.mid(0, pages.size() - 1);
        // The balance parser sees the list without its last page. For pages [p0, p1, p2] it reads
        // p1 within [p0, p1]. The minutes parser then gets p2 and the whole list.
        ParseBalans_BeeNew2(before.last(), before, r);
        ParseMinutes_BeeNew2(pages.last(), pages, r);
    } else if (parser == "BeeNew3") {
        // BeeNew3 takes the whole list and the address instead of one page. Fewer than three pages
        // give the error checked in prepaidNeedsThreePages.
        ParseBalans_BeeNew3(pages, url, r);
    } else {
        // qFatal aborts the whole test binary, so a misspelled label in a data row stops the run
        // instead of comparing an untouched record.
        qFatal("unknown parser");
    }
}

// Extends the list from filled(r) with UslugiOn when that field is set. Sorting makes the result
// independent of the order in which fields are added, which is why every test also sorts its
// expected list before comparing.
QStringList fields(const TIssa &r)
{
    QStringList out = filled(r);
    if (!r.UslugiOn.isEmpty())
        out << "UslugiOn=" + r.UslugiOn;
    out.sort();
    return out;
}

// Starts from usedRecord() rather than a fresh TIssa. The empty default url is fine for BeeNew1
// and BeeNew2, which parse never hands it to.
QStringList run(const QString &parser, const QStringList &pages, const QString &url = QString())
{
    TIssa r = usedRecord();
    parse(parser, pages, url, r);
    return fields(r);
}

// Comparing UslugiOnText split at "\r\n" against this list checks three things at once: the
// opening tag on its own line, each service on its own line in order, and the closing tag last.
QStringList servicesText(const QStringList &services)
{
    return QStringList{"<Services format=\"BeeLine\">"} + services + QStringList{"</Services>"};
}

} // namespace

// Each slot pair follows the QtTest data-driven pattern. The _data slot adds named rows, and the
// slot of the same name runs once per row, fetching the columns by name.
class TstBeeNew : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each answer names a folder or file under BeeNew/, whose pages parsercases::pages returns in
    // order.
    void pages_data()
    {
        QTest::addColumn<QString>("parser");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QStringList>("expected");

        // Older design, three sites. The contract comes from the second page (the menu).
        QTest::newRow("profile, Ukrainian")
            << "BeeNew1"
            << "profile_ua"
            << "" << QStringList{"Balance=1234.56",     "BeeExpired=31.12.2026", "BlockStatus=Активний",
                                 "Internet=150.5",      "LicSchet=248123456",    "TarifPlan=Бізнес Оптимальний",
                                 "UserName=ООО Ромашка"};
        // "31.12.26" is no 10-character date: no expiry.
        QTest::newRow("profile, Kazakh") << "BeeNew1"
                                         << "profile_kz"
                                         << ""
                                         << QStringList{"Balance=-2500", "BlockStatus=Активен", "LicSchet=248123456",
                                                        "TarifPlan=Корпоративный Казахстан", "UserName=ООО Ромашка"};
        // The rouble row shows 0: the dollar row below it gives the balance and its date.
        const QStringList russian{"Balance=15.2", "BeeExpired=01.01.2027", "BlockStatus=Заблокирован", "Internet=2048",
                                  "TarifPlan=Бизнес Безлимит"};
        // Only the current browser's pages give the contract and the owner. The older browser's
        // row therefore expects just the shared fields.
        QTest::newRow("profile, Russian")
            << "BeeNew1"
            << "profile_ru"
            << "" << (russian + QStringList{"LicSchet=248123456", "UserName=ООО Ромашка"});
        QTest::newRow("profile, Russian, older browser") << "BeeNew1"
                                                         << "profile_old.html"
                                                         << "" << russian;
        // A page that reports no records gives no balance. The site's message goes to ErrorMsg
        // with RequestState 2.
        QTest::newRow("profile without records")
            << "BeeNew1"
            << "no_records.html"
            << "" << QStringList{"ErrorMsg=Ошибка БиОфис: Нет записей", "RequestState=2"};

        // Balance, contract, owner and plan come from the page before last; Minutes and SMS come
        // from the last page, through the two calls in parse.
        QTest::newRow("balance and unbilled calls")
            << "BeeNew2+Minutes"
            << "contract"
            << "" << QStringList{"Balance=777.7", "LicSchet=248123456",          "Minutes=95",
                                 "SMS=40",        "TarifPlan=Корпоративный 500", "UserName=ООО Ромашка"};

        // Fields common to the three prepaid rows that follow; each adds UslugiOn only when the
        // services are read.
        const QStringList prepaid{"Balance=88.8",         "BlockStatus=Активен", "Currenc=Рубли",
                                  "Internet=1024.5",      "LicSchet=310012345",  "SMS=25",
                                  "TarifPlan=Мой Билайн", "UserName=Петров Пётр"};
        // UslugiOn packs the cost totals and the counts: (sum of first costs / sum of second
        // costs) [priced services / all services]. Here one of two services carries a pair, for
        // totals 0 and 3.5.
        QTest::newRow("prepaid with services")
            << "BeeNew3"
            << "prepaid_services" << kServicesUrl << (prepaid + QStringList{"UslugiOn=(0/3.5) [1/2]"});
        // Same pages as the row above; only the address differs.
        QTest::newRow("prepaid, services not read elsewhere") << "BeeNew3"
                                                              << "prepaid_services" << kBalanceUrl << prepaid;
        QTest::newRow("prepaid, balance only") << "BeeNew3"
                                               << "prepaid_balance" << kBalanceUrl << prepaid;
        // Dollars in the balance cell; the contract of page 2 wins over the owner row.
        QTest::newRow("prepaid, older browser")
            << "BeeNew3"
            << "prepaid_old" << kServicesUrl
            << QStringList{"Balance=12.34",       "BlockStatus=Активен",     "Currenc=Доллары",
                           "Internet=300",        "LicSchet=250987654",      "TarifPlan=Международный",
                           "UserName=ЗАО Вектор", "UslugiOn=(1.5/5.5) [2/3]"};
    }
    // parsercases::pages is named in full because, inside this member, an unqualified `pages`
    // would find the slot itself.
    void pages()
    {
        QFETCH(QString, parser);
        QFETCH(QString, answer);
        QFETCH(QString, url);
        QFETCH(QStringList, expected);
        // fields() returns a sorted list, so the expected list must be sorted too before the two
        // compare equal.
        expected.sort();
        QCOMPARE(run(parser, parsercases::pages("BeeNew/" + answer), url), expected);
    }

    // Calls BeeNew3 directly to inspect UslugiOnText, which fields() leaves out. The costs are
    // written with two decimals, and a comma in a name reads as a decimal point: "(1,5/2)" gives
    // 1.50 and 2.00. A name without a pair gives 0.00 twice.
    void servicesLines()
    {
        TIssa r;
        ParseBalans_BeeNew3(parsercases::pages("BeeNew/prepaid_old"), kServicesUrl, r);
        QCOMPARE(r.UslugiOnText.split("\r\n"),
                 servicesText({"<S><Name>Определитель номера (0/3,5)</Name><Cost1>0.00</Cost1><Cost2>3.50</Cost2></S>",
                               "<S><Name>Роуминг (1,5/2)</Name><Cost1>1.50</Cost1><Cost2>2.00</Cost2></S>",
                               "<S><Name>SMS-информирование</Name><Cost1>0.00</Cost1><Cost2>0.00</Cost2></S>"}));
    }

    // Fewer than three pages: nothing is read, a temporary failure.
    void prepaidNeedsThreePages()
    {
        const QStringList pages = parsercases::pages("BeeNew/prepaid_old");
        // The folder parses in full in pages_data but fails once its first page is dropped. It
        // must therefore hold exactly three pages, and mid(1) leaves two.
        QCOMPARE(run("BeeNew3", pages.mid(1), kServicesUrl),
                 (QStringList{"ErrorMsg=Количество полученных страниц меньше 3-х", "RequestState=2"}));
    }

    // Pages of another design, numbers that are none, an anchor twice. A page without a
    // balance is a failure to try again later.
    void oddPages_data()
    {
        // Unlike pages_data, these rows give the pages literally rather than by folder.
        QTest::addColumn<QString>("parser");
        QTest::addColumn<QStringList>("pages");
        QTest::addColumn<QStringList>("expected");
        // value(0) takes the folder's first page, or an empty string if the folder has none.
        const QString megafon = parsercases::pages("MegafonUral/page_browser.html").value(0);
        QTest::newRow("another design, older") << "BeeNew1" << QStringList{megafon}
                                               << QStringList{"ErrorMsg=Не удалось получить баланс", "RequestState=2"};
        QTest::newRow("another design, newer") << "BeeNew2" << QStringList{megafon}
                                               << QStringList{"ErrorMsg=Не удалось получить баланс", "RequestState=2"};
        // Three copies satisfy BeeNew3's page count, so the failure comes from the balance itself,
        // with BeeNew3's own message.
        QTest::newRow("another design, prepaid") << "BeeNew3" << QStringList{megafon, megafon, megafon}
                                                 << QStringList{"ErrorMsg=Ошибка получения баланса", "RequestState=2"};
        // "н/д" is no number, so the balance row yields nothing and the page counts as failed.
        QTest::newRow("balance no number") << "BeeNew2" << QStringList{"<td>Текущий баланс</td>\n<td>н/д</td>\n"}
                                           << QStringList{"ErrorMsg=Не удалось получить баланс", "RequestState=2"};
        // A trailing currency word is dropped ("10 руб." gives 10). The next row shows that other
        // words after the number fail the whole cell.
        QTest::newRow("balance with its currency")
            << "BeeNew2" << QStringList{"<td>Текущий баланс</td>\n<td>10 руб.</td>\n"} << QStringList{"Balance=10"};
        QTest::newRow("balance with words")
            << "BeeNew2" << QStringList{"<td>Текущий баланс</td>\n<td>10 на 01.02</td>\n"}
            << QStringList{"ErrorMsg=Не удалось получить баланс", "RequestState=2"};
        // Every row overwrites, a row without a number does not.
        QTest::newRow("balance twice") << "BeeNew2"
                                       << QStringList{"Текущий баланс\n<td>1,5</td>\nТекущий баланс\n<td>2,5</"
                                                      "td>\nТекущий баланс\n<td>-</td>\n"}
                                       << QStringList{"Balance=2.5"};
        // The first currency row with a balance other than 0 wins.
        QTest::newRow("currency row twice") << "BeeNew1"
                                            << QStringList{"<td>Рубли</td>\n<td>3</td>\n<td>01.02.2027</td>\n"
                                                           "<td>Рубли</td>\n<td>4</td>\n<td>01.03.2027</td>\n"}
                                            << QStringList{"Balance=3", "BeeExpired=01.02.2027"};
        // The two empty pages only fill the count. With no number in the tabred cell of the last
        // page, BeeNew3 reports its balance error.
        QTest::newRow("prepaid balance cell no number")
            << "BeeNew3" << QStringList{"", "", "<td class=\"tabred\">нет&nbsp;руб.</td>\n"}
            << QStringList{"ErrorMsg=Ошибка получения баланса", "RequestState=2"};
        // Only the whole cell line counts for the older design's internet row.
        QTest::newRow("internet row not alone on its line")
            << "BeeNew1" << QStringList{"<td>Internet</td><td>x</td>\n<td>Кб</td>\n<td>5</td>\n"}
            << QStringList{"ErrorMsg=Не удалось получить баланс", "RequestState=2"};
    }
    // kServicesUrl is passed for every row, but parse hands it only to BeeNew3.
    void oddPages()
    {
        QFETCH(QString, parser);
        QFETCH(QStringList, pages);
        QFETCH(QStringList, expected);
        expected.sort();
        QCOMPARE(run(parser, pages, kServicesUrl), expected);
    }

    // A page cut off anywhere gives each number whole or not at all, and never raises.
    void cutPages_data()
    {
        // No expected column is needed: cutPages compares each cut page only with the same pages
        // parsed whole.
        QTest::addColumn<QString>("parser");
        QTest::addColumn<QString>("answer");
        QTest::newRow("profile, Ukrainian") << "BeeNew1"
                                            << "profile_ua";
        QTest::newRow("profile, Kazakh") << "BeeNew1"
                                         << "profile_kz";
        QTest::newRow("profile, Russian") << "BeeNew1"
                                          << "profile_ru";
        QTest::newRow("profile, older browser") << "BeeNew1"
                                                << "profile_old.html";
        QTest::newRow("unbilled calls") << "BeeNew2+Minutes"
                                        << "contract";
        QTest::newRow("prepaid") << "BeeNew3"
                                 << "prepaid_services";
        QTest::newRow("prepaid, older browser") << "BeeNew3"
                                                << "prepaid_old";
    }
    void cutPages()
    {
        QFETCH(QString, parser);
        QFETCH(QString, answer);
        const QStringList pages = parsercases::pages("BeeNew/" + answer);
        // The reference for every cut. Unlike run(), it starts from a fresh TIssa.
        TIssa whole;
        parse(parser, pages, kServicesUrl, whole);
        QStringList cut = pages;
        // The balance page of the newer design is the one before the unbilled calls.
        const int at = parser == "BeeNew2+Minutes" ? 1 : 0;
        // `at` is 1 only for BeeNew2+Minutes. For three pages the loop then cuts page 2 and then
        // page 1; for any other parser it cuts only the last page.
        for (int which = int(pages.size()) - 1; which >= int(pages.size()) - 1 - at; --which) {
            // Reset before each page so that only one page is shortened at a time and the others
            // stay whole.
            cut = pages;
            // Every proper prefix is tried, from the empty page up to one character short. The
            // full page is already covered by `whole`.
            for (qsizetype n = 0; n < pages.at(which).size(); ++n) {
                cut[which] = pages.at(which).left(n);
                TIssa r;
                // Only SdmError is caught. Any throw of it fails the row with the cut position.
                try {
                    parse(parser, cut, kServicesUrl, r);
                } catch (const SdmError &e) {
                    QFAIL(qPrintable(QString("cut at %1: %2").arg(n).arg(e.message())));
                }
                // A field passes when it is 0, taken as unread, or when it equals the whole page's
                // value. A number cut short, such as 12 read from 12.34, fails. QFAIL here returns
                // only from the lambda, so the checks after it still run.
                const auto check = [&](const char *field, double got, double full) {
                    if (got != 0 && got != full)
                        QFAIL(
                            qPrintable(QString("cut at %1: %2 %3 instead of %4").arg(n).arg(field).arg(got).arg(full)));
                };
                check("Balance", r.Balance.toDouble(), whole.Balance.toDouble());
                check("Internet", r.Internet, whole.Internet);
                check("SMS", r.SMS, whole.SMS);
                check("Minutes", r.Minutes, whole.Minutes);
                // Services pass when either side is empty or the two strings match exactly.
                if (!r.UslugiOn.isEmpty() && !whole.UslugiOn.isEmpty() && r.UslugiOn != whole.UslugiOn)
                    QFAIL(qPrintable(QString("cut at %1: services %2").arg(n).arg(r.UslugiOn)));
            }
        }
    }

    // The unbilled-calls page only adds: what the balance page gave stays.
    void minutesOnlyAdd()
    {
        TIssa r;
        r.Balance = Money::fromDouble(10);
        r.TarifPlan = QStringLiteral("С балансовой страницы");
        // Minutes is preset to 7 and stays 7, while SMS, left unset, takes 40 from the page.
        r.Minutes = 7;
        r.UserName = QStringLiteral("Иванов");
        const QStringList pages = parsercases::pages("BeeNew/contract");
        // The last page serves as both the page and the one-element list.
        ParseMinutes_BeeNew2(pages.last(), {pages.last()}, r);
        QCOMPARE(fields(r), (QStringList{"Balance=10", "Minutes=7", "SMS=40", "TarifPlan=С балансовой страницы",
                                         "UserName=Иванов"}));
        // A page without the expected content and an empty list leave every field as it was and
        // throw nothing.
        ParseMinutes_BeeNew2(QStringLiteral("<p>другая страница</p>\n"), {}, r);
        QCOMPARE(fields(r), (QStringList{"Balance=10", "Minutes=7", "SMS=40", "TarifPlan=С балансовой страницы",
                                         "UserName=Иванов"}));
    }

    // Only the first parenthesised group in a name is read, split at "/". Each side is a number
    // with "." or "," as the decimal point, or 0 when it is not one. "(ночной)" is that first
    // group and has no slash, so both sides are 0 even though "(5/6)" follows.
    void costPair_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("cost1");
        QTest::addColumn<double>("cost2");
        QTest::newRow("comma") << "Определитель номера (0/3,5)" << 0.0 << 3.5;
        QTest::newRow("both") << "Роуминг (1.25/10)" << 1.25 << 10.0;
        QTest::newRow("no costs") << "Мобильный интернет" << 0.0 << 0.0;
        QTest::newRow("first parentheses only") << "Пакет (ночной) (5/6)" << 0.0 << 0.0;
        QTest::newRow("words in the pair") << "Пакет (5 руб/6)" << 0.0 << 0.0;
        QTest::newRow("empty pair") << "Пакет (/)" << 0.0 << 0.0;
        // "|" belongs to the number class but makes no number.
        QTest::newRow("bar") << "Пакет (1|2/3)" << 0.0 << 3.0;
        // Each side is read on its own: "1.2.3" is no number and gives 0, while "4" still gives 4.
        QTest::newRow("two points") << "Пакет (1.2.3/4)" << 0.0 << 4.0;
        // Without a closing parenthesis no pair is read.
        QTest::newRow("unclosed") << "Пакет (1/2" << 0.0 << 0.0;
    }
    void costPair()
    {
        QFETCH(QString, name);
        QFETCH(double, cost1);
        QFETCH(double, cost2);
        // Starting at -1 shows whether the parser writes both outputs. A side left untouched would
        // fail rather than pass as 0.
        double c1 = -1;
        double c2 = -1;
        ParseCostPair(name, c1, c2);
        QCOMPARE(c1, cost1);
        QCOMPARE(c2, cost2);
    }

    // Services are links carrying the description title, and only those that come before the
    // heading of services to connect count. When no service has a cost pair, UslugiOn is just the
    // count in brackets.
    void services_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("uslugiOn");
        QTest::addColumn<QStringList>("lines");
        // The title is what marks a service link; the other attributes do not matter.
        const QString a = QStringLiteral("<a title=\"Описание услуги в новом окне\" href=\"#\" target=\"_blank\">");
        const QString heading = QStringLiteral("<h3>Список доступных для подключения услуг</h3>\n");
        // Blanks around the link text are trimmed. With no priced service, two services give
        // "[2]".
        QTest::newRow("free services only")
            << a + " Хамелеон </a>\n" + a + "Гудок</a>\n" + heading << "[2]"
            << servicesText({"<S><Name>Хамелеон</Name><Cost1>0.00</Cost1><Cost2>0.00</Cost2></S>",
                             "<S><Name>Гудок</Name><Cost1>0.00</Cost1><Cost2>0.00</Cost2></S>"});
        // The totals keep at most two decimals.
        QTest::newRow("totals") << a + "А (0,126/1)</a>\n" + a + "Б (0,004/2)</a>\n" + heading << "(0.13/3) [2/2]"
                                << servicesText(
                                       {"<S><Name>А (0,126/1)</Name><Cost1>0.13</Cost1><Cost2>1.00</Cost2></S>",
                                        "<S><Name>Б (0,004/2)</Name><Cost1>0.00</Cost1><Cost2>2.00</Cost2></S>"});
        // A link whose text is only blanks is neither an entry nor counted, so one priced service
        // gives "(0/1) [1/1]". The totals print 0 and 1 without decimals.
        QTest::newRow("empty name skipped")
            << a + "  </a>\n" + a + "Гудок (0/1)</a>\n" + heading << "(0/1) [1/1]"
            << servicesText({"<S><Name>Гудок (0/1)</Name><Cost1>0.00</Cost1><Cost2>1.00</Cost2></S>"});
        // Services ahead of the full list's marker are passed over.
        QTest::newRow("before the full list")
            << a + "Гудок</a>\n<div id=\"ex_serv_full\">\n" + a + "Хамелеон</a>\n</div>\n" + heading << "[1]"
            << servicesText({"<S><Name>Хамелеон</Name><Cost1>0.00</Cost1><Cost2>0.00</Cost2></S>"});
        // The marker is still found with upper-case tags and an unquoted id.
        QTest::newRow("before the full list, older browser")
            << "<A title=\"Описание услуги в новом окне\" href=\"#\">Гудок</A>\n<DIV id=ex_serv_full>\n"
               "<A title=\"Описание услуги в новом окне\" href=\"#\">Хамелеон</A>\n</DIV>\n"
                   + heading
            << "[1]" << servicesText({"<S><Name>Хамелеон</Name><Cost1>0.00</Cost1><Cost2>0.00</Cost2></S>"});
        // With the heading first, no link precedes it, and both fields keep their old values.
        QTest::newRow("only offered services") << heading + a + "Хамелеон (1/1)</a>\n"
                                               << "[old]" << QStringList{"old"};
        QTest::newRow("no heading") << a + "Хамелеон</a>\n"
                                    << "[old]" << QStringList{"old"};
        // A link with another title is no service, so nothing changes.
        QTest::newRow("other links") << "<a title=\"Описание\">Хамелеон</a>\n" + heading << "[old]"
                                     << QStringList{"old"};
    }
    void services()
    {
        QFETCH(QString, text);
        QFETCH(QString, uslugiOn);
        QFETCH(QStringList, lines);
        TIssa r;
        // Old values are preset so each row can show whether the parser replaced both fields or
        // left them alone.
        r.UslugiOn = QStringLiteral("[old]");
        r.UslugiOnText = QStringLiteral("old");
        ParseServices_Bee(text, r);
        QCOMPARE(r.UslugiOn, uslugiOn);
        QCOMPARE(r.UslugiOnText.split("\r\n"), lines);
    }
};

QTEST_GUILESS_MAIN(TstBeeNew)
#include "tst_beenew.moc"
