// The MTS cabinet and assistant parser over pages of tests/data/parsers/Mts/: one page per
// design, each as the older browser control wrote it (upper-case tags, unquoted attributes)
// and as the current browser keeps it (*_browser, captured from the simulator's pages through
// the real engine). Then the rules between the anchors: which one wins, the exceptions, the
// number forms, and pages cut short.
#include "ParserCases.h"
#include "accounts/Logger.h"
#include "parsers/BalanceParser_MtsLkAndIp.h"
#include "util/SdmError.h"

#include <QtTest>
#include <algorithm>

using namespace sdm;
using namespace parsercases;

namespace {

// The parser's behaviour depends on the address: the services list is read only at kServices, and
// the blocking line counts for BlockStatus only at kBelarus. The same design page can therefore
// give different records under different addresses.
const QString kAssistant = QStringLiteral("https://ihelper.mts.ru/selfcare/account-status.aspx");
const QString kServices = QStringLiteral("https://ihelper.mts.ru/selfcare/product-2-view.aspx");
const QString kBelarus = QStringLiteral("https://ihelper.mts.by/selfcare/account-status.aspx");

// Builds the comparable form of a record: what filled(r) lists, plus four numeric fields and
// UslugiOn. The numeric fields and UslugiOn are added only when nonzero or non-empty, so
// expectations name only the values a page actually set.
QStringList fields(const TIssa &r)
{
    QStringList out = filled(r);
    auto number = [&](const char *name, double v) {
        // A field equal to zero is left out, so a test cannot tell a zero that was read from a
        // field that was never read.
        if (v != 0)
            out << QString::fromLatin1(name) + QLatin1Char('=') + num(v);
    };
    number("USDRate", r.USDRate);
    number("ObPlat", r.ObPlat);
    number("TurnOff", r.TurnOff);
    number("JeansExpired", r.JeansExpired);
    if (!r.UslugiOn.isEmpty())
        out << "UslugiOn=" + r.UslugiOn;
    // Sorted so that comparisons do not depend on the order in which the fields were added.
    out.sort();
    return out;
}

// Starts from usedRecord() rather than a fresh record, so every expectation also covers what the
// parser leaves of a record that has already been used.
TIssa parse(const QStringList &pages, const QString &url = kAssistant)
{
    TIssa r = usedRecord();
    // Fills r in place. The logger argument is left out here and is exercised only in
    // clearsRecordAndLogs.
    ParseBalans_Mts(pages, url, r);
    return r;
}

// Most tests compare through this helper; cascade and servicesList read single fields from parse()
// directly.
QStringList run(const QStringList &pages, const QString &url = kAssistant) { return fields(parse(pages, url)); }

// A page of the old browser control around the given body lines.
QString page(const QString &body)
{
    // Upper-case tags and CRLF line ends, as the old control writes them. Each body line stays a
    // line of its own, which matters to anchors that read the line below.
    return QStringLiteral("<HTML><HEAD><TITLE>Интернет-помощник</TITLE></HEAD>\r\n<BODY>\r\n") + body
           + QStringLiteral("\r\n</BODY></HTML>\r\n");
}

// Every page except the Belarusian design is expected to report roubles, so this adds that field
// and re-sorts the list to match fields().
QStringList withRubles(QStringList expected)
{
    expected << "Currenc=Рубли";
    expected.sort();
    return expected;
}

} // namespace

class TstMtsParser : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Every design in both written forms gives the same record.
    void designs_data()
    {
        QTest::addColumn<QString>("design");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QStringList>("expected");

        // The ip_table design, which has the most numeric fields. KreditLimit, ObPlat and TurnOff
        // come from the same page as the balance.
        const QStringList table
            = withRubles({"UserName=Сидоров Сидор Сидорович", "LicSchet=277012345678", "TarifPlan=Red Energy",
                          "Balance=1150.25", "KreditLimit=300", "ObPlat=50", "SpendBalance=-87.4", "Minutes=120",
                          "SMS=45", "Internet=2048.5", "BeeExpired=31.12.2026", "TurnOff=12"});
        const QStringList text = withRubles({"UserName=Петров Пётр Петрович", "LicSchet=277098765432", "Balance=-45.3",
                                             "ObPlat=200", "AnyString=ОП до: 20.12.2026", "Balance2=1250", "SMS=150",
                                             "Minutes=230", "Internet=512.5", "TarifPlan=Smart Mini"});
        // Not passed through withRubles: this design gives dollars. The list is also unsorted,
        // which designs() handles.
        const QStringList belarus = {"UserName=Козлов Иван", "Balance=12.34", "USDRate=2150", "Currenc=Доллары"};
        // Each design is checked twice, once with no suffix and once with the _browser suffix.
        // Both forms must give the same record.
        for (const QString form : {"", "_browser"}) {
            auto row = [&](const char *design, const QString &url, const QStringList &expected) {
                // The row name doubles as the fixture name, so a suffix here must match a file
                // under Mts/.
                const QString name = QString::fromLatin1(design) + form;
                QTest::newRow(qPrintable(name)) << name << url << expected;
            };
            row("ip_table", kAssistant, table);
            row("ip_text", kAssistant, text);
            // The blocking line counts only on the Belarusian site; elsewhere the status block.
            row("ip_by", kBelarus, belarus + QStringList{"BlockStatus=Блокировка: отсутствует"});
            row("ip_by", kAssistant, belarus + QStringList{"BlockStatus=Активен"});
            row("lk_info", kAssistant,
                withRubles({"UserName=Смирнова Анна Викторовна", "LicSchet=277011112222", "TarifPlan=Ultra",
                            "Balance=1234.56"}));
            row("lk_header", kAssistant,
                withRubles({"UserName=Орлов Олег", "LicSchet=277055556666", "TarifPlan=Smart Top", "Balance=-5.5"}));
            row("lk_traffic", kAssistant, withRubles({"Internet=3.5"}));
            // The summary has the form "sum of costs [paid/total]". Here the costs 0 + 1.5 + 10
            // give 11.50, and 2 of the 3 services are paid.
            row("ip_services", kServices, withRubles({"UslugiOn=11.50 [2/03]"}));
            // Not a services address: the list is not read.
            row("ip_services", kAssistant, withRubles({}));
            row("ip_unavailable", kAssistant, withRubles({}));
        }
        // The cabinet's JSON answer: as the site sends it (UTF-8, here read as cp1251 like any
        // page) and as the browser shows it. Counters: 5430 s of calls, 1024 of 3072 KB used.
        const QStringList json = withRubles({"Balance=150.26", "Balance2=320", "UserName=Сидоров С. С.",
                                             "TarifPlan=Smart", "Minutes=90", "Seconds=30", "SMS=40", "Internet=2"});
        // The row name contains a space and a dot, so designs() uses it as the file name unchanged
        // instead of appending .html.
        QTest::newRow("lk_api json") << "lk_api.json" << kAssistant << json;
        QTest::newRow("lk_api_browser") << "lk_api_browser.html" << kAssistant << json;
    }
    void designs()
    {
        QFETCH(QString, design);
        QFETCH(QString, url);
        QFETCH(QStringList, expected);
        // A design with an extension, such as lk_api.json, is used as written; every other design
        // gets .html appended.
        const QString file = design.contains(QLatin1Char('.')) ? design : design + ".html";
        // Rows built from belarus plus a status line arrive unsorted, while fields() always sorts
        // its output.
        expected.sort();
        QCOMPARE(run(pages("Mts/" + file), url), expected);
    }

    // The services list: names, dates and costs as the page shows them, in both forms.
    void servicesList_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("old form") << "ip_services.html";
        QTest::newRow("browser") << "ip_services_browser.html";
    }
    void servicesList()
    {
        QFETCH(QString, file);
        const TIssa r = parse(pages("Mts/" + file), kServices);
        // Services are listed in page order, separated by CRLF, each with its name, start date and
        // cost. A zero cost is written as 0, and 1,5 on the page becomes 1.5.
        QCOMPARE(r.UslugiOnText, QStringLiteral("<Services format=\"MTS\">\r\n"
                                                "<S><Name>Мобильный интернет</Name><DateOn>01.02.2025</DateOn>"
                                                "<Cost>0</Cost></S>\r\n"
                                                "<S><Name>Кто звонил</Name><DateOn>15.03.2025</DateOn>"
                                                "<Cost>1.5</Cost></S>\r\n"
                                                "<S><Name>Гудок</Name><DateOn>20.04.2025</DateOn>"
                                                "<Cost>10</Cost></S>\r\n"
                                                "</Services>"));
    }

    // Free services only: the count alone; a cost in a later cell and a nameless service.
    void servicesCounts_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<int>("lines");
        const QString free = "<TD><SPAN class=info-icon>Гудок</SPAN></TD>\r\n<TD>01.01.2025</TD>\r\n<TD>0</TD>\r\n";
        // With no paid service the summary is only the total in brackets: two free rows give [2].
        QTest::newRow("all free") << free + free << "[2]" << 2;
        // The nameless service counts in the summary: one paid service out of two totals 2 500.50
        // [1/02], with the group blank kept as U+00A0. It gets no <S> entry, so only one entry
        // remains.
        QTest::newRow("nameless service counted")
            << free + "<TD><SPAN class=info-icon></SPAN></TD>\r\n<TD>01.01.2025</TD>\r\n<TD>2&nbsp;500,5</TD>\r\n"
            << "2\u00a0500.50 [1/02]" << 1;
        // The cost cell on the service's own row is empty, and the cost 3,25/мес is taken from
        // five lines below as 3.25.
        QTest::newRow("cost five lines below")
            << "<TD><SPAN class=info-icon>Роуминг</SPAN></TD>\r\n<TD>01.01.2025</TD>\r\n<TD></TD>\r\n\r\n\r\n"
               "<TD>3,25/мес</TD>\r\n"
            << "3.25 [1/01]" << 1;
    }
    void servicesCounts()
    {
        QFETCH(QString, rows);
        QFETCH(QString, summary);
        QFETCH(int, lines);
        // A single old-form page at the services address, so the list is read.
        const TIssa r = parse({page(rows)}, kServices);
        QCOMPARE(r.UslugiOn, summary);
        // Counts service entries in the text, which can differ from the total inside the summary.
        QCOMPARE(r.UslugiOnText.count(QStringLiteral("<S>")), lines);
    }

    // A later anchor fills only what an earlier one left empty; "always" anchors overwrite,
    // and the exceptions: a placeholder 5 messages or 30 minutes, the JSON answer.
    void cascade_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        // Body and expected value are UTF-8 text; the field name is plain Latin-1.
        auto row = [](const char *name, const char *body, const char *field, const char *expected) {
            QTest::newRow(name) << QString::fromUtf8(body) << QString::fromLatin1(field) << QString::fromUtf8(expected);
        };
        // Two lines of the same anchor: 100 is read first and the later 200 does not replace it.
        row("first minutes line wins", "<P>Остаток пакета минут: 100.</P>\r\n<P>Остаток пакета минут: 200.</P>",
            "Minutes", "100");
        row("earlier anchor kept by a later one", "<P>Остаток пакета минут: 100.</P>\r\n<P>Осталось 70 минут</P>",
            "Minutes", "100");
        // The tariff image is an anchor that overwrites, so the second plan name, Второй, wins
        // over Первый.
        row("always anchor: last wins",
            "<IMG src=/i/tariff.gif>\r\n<P>Первый</P>\r\n<IMG src=/i/tariff.gif>\r\n<P>Второй</P>", "TarifPlan",
            "Второй");
        // Актуальный баланс belongs to the first group, so its 20 wins whether it appears before
        // or after На счету with 10.
        row("first balance group beats second",
            "<P>На счету</P>\r\n<P>10 руб.</P>\r\n<P>Актуальный баланс</P>\r\n<P>20 руб.</P>", "Balance", "20");
        row("second balance group only when empty",
            "<P>Актуальный баланс</P>\r\n<P>20 руб.</P>\r\n<P>На счету</P>\r\n<P>10 руб.</P>", "Balance", "20");
        // A count of exactly 5 is treated as a placeholder and replaced by the later 12, while 7
        // stands.
        row("5 messages replaced", "<P>Остаток sms составляет 5 шт</P>\r\n<P>Баланс смс составляет 12 шт</P>", "SMS",
            "12");
        row("7 messages kept", "<P>Остаток sms составляет 7 шт</P>\r\n<P>Баланс смс составляет 12 шт</P>", "SMS", "7");
        // A value of 30 minutes yields to a later 45, but a later 0 does not replace it.
        row("30 minutes replaced", "<P>Остаток пакета минут: 30.</P>\r\n<P>Осталось 45 минут</P>", "Minutes", "45");
        row("30 minutes kept against zero", "<P>Остаток пакета минут: 30.</P>\r\n<P>Осталось 0 минут</P>", "Minutes",
            "30");
        // A clock value is converted to minutes: 02:15:00 gives 2·60 + 15 = 135.
        row("hours of a clock", "<P>Ваша локальная связь составляет 02:15:00 в этом месяце</P>", "Minutes", "135");
        // 50000 minutes in roubles are capped at 32767, the largest 16-bit signed value.
        row("rouble minutes capped",
            "<TR><TD>Бесплатных минут в рублях в наличии</TD><TD class=last>50000&nbsp;мин</TD>", "Minutes", "32767");
        // The cell after Имя пользователя holds script text, so it is skipped and the name is
        // taken from the line after Абонент.
        row("script cell is no name",
            "<TD>Имя пользователя</TD>\r\n<TD>document.body.className = 'x';</TD>\r\n<P>Абонент</P>\r\n<P>Иванов "
            "Иван</P>",
            "UserName", "Иванов Иван");
        // The currency is dollars even though the balance line says руб.
        row("footnote in dollars", "<P>Актуальный баланс</P>\r\n<P>20 руб.</P>\r\n<P>* 1 у.е. = 1 руб.</P>", "Currenc",
            "Доллары");
        // The JSON answer in PRE overrides the balance of 20 read from the page earlier.
        row("JSON balance overwrites the page",
            "<P>Актуальный баланс</P>\r\n<P>20 руб.</P>\r\n<PRE>{\"balance\":-3.5}</PRE>", "Balance", "-3.5");
        row("validation text is no name", "<P>Владелец:</P>\r\n<P>validation failed</P>\r\n<h3>Иванов Иван</h3>",
            "UserName", "Иванов Иван");
        // A heading that holds style-sheet text leaves UserName empty.
        row("helper heading is no name", "<h3>.helper { display: none }</h3>", "UserName", "");
        // An internet counter without a limit is read in KB: 2048 / 1024 = 2.
        row("internet counter without limit", "<PRE>[{\"value\":2048,\"type\":\"internet\"}]</PRE>", "Internet", "2");
        // 1:05:07 gives 65 minutes; the seconds are dropped.
        row("loose clock", "<P>Накоплено входящая\\исходящая локальная связь 1:05:07</P>", "Minutes", "65");
        // The anchor rows are separated by blank lines, and the value 25 мин sits three lines
        // below Бесплатные секунды.
        row("premium seconds table",
            "<TR><TD>Вид премиального ресурса</TD></TR>\r\n\r\n\r\n\r\n<TR><TD>Бесплатные секунды</TD></TR>\r\n\r\n"
            "<TR><TD>25&nbsp;мин</TD></TR>",
            "Minutes", "25");
    }
    void cascade()
    {
        QFETCH(QString, body);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        const TIssa r = parse({page(body)});
        QString got;
        // Only these seven names are handled. Any other field leaves got empty, so a row with such
        // a name passes only when its expected value is empty.
        if (field == "Minutes")
            got = QString::number(r.Minutes);
        else if (field == "SMS")
            got = QString::number(r.SMS);
        else if (field == "Balance")
            got = num(r.Balance.toDouble());
        else if (field == "Internet")
            got = num(r.Internet);
        else if (field == "TarifPlan")
            got = r.TarifPlan;
        else if (field == "UserName")
            got = r.UserName;
        else if (field == "Currenc")
            got = r.Currenc;
        QCOMPARE(got, expected);
    }

    // Anchors with attributes or an exact line, as the old control and the current browser
    // write them.
    void browserForms_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QStringList>("expected");
        // Each case becomes two rows with the suffixes " old" and " browser", sharing one
        // expectation that includes roubles.
        auto both = [](const char *name, const char *old, const char *current, const QStringList &expected) {
            QTest::newRow(qPrintable(QString::fromLatin1(name) + " old"))
                << QString::fromUtf8(old) << withRubles(expected);
            QTest::newRow(qPrintable(QString::fromLatin1(name) + " browser"))
                << QString::fromUtf8(current) << withRubles(expected);
        };
        both("tariff row", "<TD><B>Тариф</B> </TD>\r\n<TD>Супер</TD>", "<td><b>Тариф</b> </td>\n<td>Супер</td>",
             {"TarifPlan=Супер"});
        both("charges", "<SPAN id=ctl00_phContent_lbChargesAmount>12,5</SPAN>",
             "<span id=\"ctl00_phContent_lbChargesAmount\">12,5</span>", {"SpendBalance=12.5"});
        both("tariff label", "<SPAN id=tariffLabel>Безлимит</SPAN>", "<span id=\"tariffLabel\">Безлимит</span>",
             {"TarifPlan=Безлимит"});
        both("account info", "<IMG src=/i/customer.gif>\r\n<SPAN class=acc_info><NOBR>Иванов И.</NOBR></SPAN>",
             "<img src=\"/i/customer.gif\">\n<span class=\"acc_info\"><nobr>Иванов И.</nobr></span>",
             {"UserName=Иванов И."});
        both("minutes cell", "<TR><TD>Звонки</TD><TD class=last>25&nbsp;мин.</TD></TR>",
             "<tr><td>Звонки</td><td class=\"last\">25&nbsp;мин.</td></tr>", {"Minutes=25"});
    }
    void browserForms()
    {
        QFETCH(QString, body);
        QFETCH(QStringList, expected);
        QCOMPARE(run({page(body)}), expected);
    }

    // Two designs on one account's pages: each field from the design that has it, the
    // cabinet's JSON answer over the assistant's balance and name.
    void overlappingDesigns()
    {
        // The three fixtures are joined into one page list for a single parse.
        const QStringList both = pages("Mts/ip_table_browser.html") + pages("Mts/lk_api_browser.html")
                                 + pages("Mts/lk_traffic_browser.html");
        // Name, plan and balance come from the JSON answer, so 150.26 replaces 1150.25. Internet
        // stays at ip_table's 2048.5 against the JSON's 2 and lk_traffic's 3.5.
        QCOMPARE(run(both),
                 withRubles({"UserName=Сидоров С. С.", "LicSchet=277012345678", "TarifPlan=Smart", "Balance=150.26",
                             "Balance2=320", "KreditLimit=300", "ObPlat=50", "SpendBalance=-87.4", "Minutes=120",
                             "SMS=45", "Internet=2048.5", "BeeExpired=31.12.2026", "TurnOff=12"}));
    }

    // Blanks, decimal commas and minus signs where the anchors read numbers.
    void numberForms_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QStringList>("expected");
        auto row = [](const char *name, const char *body, const QStringList &expected) {
            QTest::newRow(name) << QString::fromUtf8(body) << withRubles(expected);
        };
        // The group blank is removed and the comma becomes a point: -1 234,56 gives -1234.56.
        row("current balance cell", "<TR><TD>Ваш текущий баланс (руб.)</TD>\r\n<TD>-1 234,56</TD></TR>",
            {"Balance=-1234.56"});
        row("minus apart", "<TR><TD>Ваш текущий баланс (руб.)</TD>\r\n<TD>- 1 234,5</TD></TR>", {"Balance=-1234.5"});
        row("balance in strong", "<P>Ваш текущий баланс: <STRONG>-12,5 руб.</STRONG></P>", {"Balance=-12.5"});
        row("actual balance", "<P>Актуальный баланс</P>\r\n<P>-0,75 руб.</P>", {"Balance=-0.75"});
        // A debt is stored with its sign reversed, so 12,50 becomes -12.5 and the negative debt in
        // the next row becomes 12.5.
        row("debt", "<P>Задолженность вашего лицевого счета равна 12,50 руб.</P>", {"Balance=-12.5"});
        row("negative debt", "<P>Задолженность вашего лицевого счета равна -12,50 руб.</P>", {"Balance=12.5"});
        row("cabinet span", "<P>Баланс: <SPAN class=price>-1 000,5 руб.</SPAN></P>", {"Balance=-1000.5"});
        row("spent", "<P>Израсходовано: 1 234,5 руб.</P>", {"SpendBalance=1234.5"});
        row("limit in strong", "<P>Лимит <STRONG>1 000,50 руб.</STRONG></P>", {"KreditLimit=1000.5"});
        row("limit below", "<P>Текущая сумма кредитного лимита</P>\r\n<P>-300,5 руб.</P>", {"KreditLimit=-300.5"});
        row("bytes cell", "<TR><TD>Бесплатных байт в наличии</TD><TD class=last>1 536,25&nbsp;Кб</TD></TR>",
            {"Internet=1536.25"});
        row("red balance", "<SPAN class=\"dop_info g-red\">1,5&nbsp;руб.</SPAN>", {"Balance=1.5"});
        row("JSON minus", "<PRE>{\"balance\":-0.5,\"bonusBalance\":12.5}</PRE>", {"Balance=-0.5", "Balance2=12.5"});
        // Text where a number is expected sets no balance.
        row("not a number", "<P>Актуальный баланс</P>\r\n<P>нет данных</P>", {});
    }
    void numberForms()
    {
        QFETCH(QString, body);
        QFETCH(QStringList, expected);
        QCOMPARE(run({page(body)}), expected);
    }

    // A page cut anywhere: every number read is the one the whole page gives, the rest stay
    // zero; a services list cut short gives no list at all. Texts are not compared: on the
    // whole page an "always" anchor further down may correct what an earlier one read (the
    // cabinet header's plan line is read as the line below it until the balance block).
    void pageCutShort_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("url");
        // Every page except the services page is read at the Belarusian address.
        for (const char *f : {"ip_table_browser.html", "ip_text_browser.html", "ip_by.html", "lk_info_browser.html",
                              "lk_header.html", "lk_api_browser.html", "ip_services_browser.html"})
            QTest::newRow(f) << QString::fromLatin1(f)
                             << (QByteArray(f).startsWith("ip_services") ? kServices : kBelarus);
    }
    void pageCutShort()
    {
        QFETCH(QString, file);
        QFETCH(QString, url);
        // Only the first page of the fixture is used, and every prefix of it is parsed.
        const QString whole = pages("Mts/" + file).first();
        // Removes the text fields, because an "always" anchor on the full page may change them.
        // Only numeric fields are compared.
        auto comparable = [](QStringList f) {
            static const QStringList texts
                = {"Currenc=", "UserName=", "TarifPlan=", "LicSchet=", "BlockStatus=", "AnyString=", "BeeExpired="};
            f.removeIf([](const QString &s) {
                return std::any_of(texts.begin(), texts.end(), [&](const QString &t) { return s.startsWith(t); });
            });
            return f;
        };
        const QStringList full = comparable(run({whole}, url));
        // Guards against a fixture that yields no numbers, which would make the loop check
        // nothing.
        QVERIFY(!full.isEmpty());
        // The first cut is 0, which checks the empty page as well. The full length itself is not
        // cut.
        for (qsizetype cut = 0; cut < whole.size(); ++cut) {
            // Every numeric field read from a prefix must appear with exactly the same value in
            // the result of the whole page.
            const QStringList got = comparable(run({whole.left(cut)}, url));
            for (const QString &field : got)
                QVERIFY2(full.contains(field), qPrintable(QStringLiteral("cut at %1: %2").arg(cut).arg(field)));
        }
    }

    // Progress lines in the log; nothing is left of the previous query's record.
    void clearsRecordAndLogs()
    {
        TLogger logger(QStringLiteral("unused.log"), false);
        QStringList lines;
        // Collects each logged text instead of writing it out, so the exact sequence of progress
        // messages can be compared.
        logger.redirect = [&](const QString &text, bool) { lines << text; };
        TIssa r = usedRecord();
        // A leftover services summary from a previous query; the parse must clear it even though
        // no page is given.
        r.UslugiOn = QStringLiteral("прежние");
        // No pages at all, but the services address, so the services step still runs and logs.
        ParseBalans_Mts({}, kServices, r, &logger);
        // Only the currency remains after the reset.
        QCOMPARE(fields(r), QStringList{"Currenc=Рубли"});
        QCOMPARE(r.Pages, QStringList{"page"});
        // Seven messages in this order. Парсинг услуг appears because the address is the services
        // page.
        QCOMPARE(lines, QStringList({"Начинаем парсинг МТС: ЛК и ИП", "Парсинг услуг",
                                     "Входим в цикл построчного разобра документа",
                                     "Закончили цикл построчного перебора документа",
                                     "Работаем через регулярки со всем документом вне цикла",
                                     "Парсим JSON-данные, если они есть", "Закончили парсинг документа"}));
    }
};

// Runs the test object without a GUI application. The moc include is needed because the Q_OBJECT
// class is declared in this source file.
QTEST_GUILESS_MAIN(TstMtsParser)
#include "tst_mtsparser.moc"
