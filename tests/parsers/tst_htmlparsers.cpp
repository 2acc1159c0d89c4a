// The line-walk HTML page parsers over pages written in tests/data/parsers/: each page once
// as the older browser wrote it (upper-case tags, unquoted attributes) and once as the current
// engine serialises it (the *_browser cases).
#include "ParserCases.h"
#include "parsers/Parsers.h"
#include "util/SdmError.h"

#include <QtTest>

using namespace sdm;
using namespace parsercases;

namespace {

// Adapts a parser that reads one text to the Parser shape, which takes a list of pages. The pages
// are joined with "\r\n" first, so {"a", "b"} reaches the parser as "a\r\nb". A page's own "\n"
// breaks stay inside it, and the parser sees one text whose lines break at both.
Parser onePage(void (*parse)(const QString &, TIssa &))
{
    return [parse](const QStringList &p, TIssa &r) { parse(p.join("\r\n"), r); };
}

// Maps each name used in the data rows and in the fixture directories to its parser. Motiv and
// Kyivstar go in as they are because they take the page list themselves; the rest are wrapped by
// onePage. A QMap walks its keys in sorted order, so every loop over this map visits the parsers
// alphabetically.
const QMap<QString, Parser> &parsers()
{
    // A function-local static is built once, on the first call. Each later call returns the same
    // map, so iterators taken from separate calls belong to one container.
    static const QMap<QString, Parser> all = {
        {"Motiv", ParseBalance_Motiv},
        {"MtsAlania", onePage(ParseBalance_MtsAlania)},
        {"Tatarstan", onePage(ParseBalans_Tatarstan)},
        {"SkyE", onePage(ParseBalance_SkyE)},
        {"MegafonSib", onePage(ParseBalance_MegafonSib)},
        {"MegafonDV", onePage(ParseBalance_MegafonDV)},
        {"MegafonPV", onePage(ParseBalance_MegafonPV)},
        {"MegafonCentr", onePage(ParseBalance_MegafonCentr)},
        {"MegafonCentrSever", onePage(ParseBalance_MegafonCentrSSever)},
        {"MegafonCentrYug", onePage(ParseBalance_MegafonCentrYug)},
        {"TMobile", onePage(ParseBalance_TMobile)},
        {"Kyivstar", ParseBalance_Kyivstar},
        {"Bee", onePage(ParseBalans_Bee)},
    };
    return all;
}

// filled() and the fields only these parsers write.
QStringList fields(const TIssa &r)
{
    // The map-wide fields come from filled(); the two rates are appended after it and the whole
    // list is sorted.
    QStringList out = filled(r);
    // A zero rate counts as not set and is left out, just as an unread one would be.
    if (r.USDRate != 0)
        out << "USDRate=" + num(r.USDRate);
    if (r.TurnOff != 0)
        out << "TurnOff=" + num(r.TurnOff);
    // Sorting makes the result independent of the order in which the parser happened to write its
    // fields.
    out.sort();
    return out;
}

// Runs the named parser on the given pages over the preset record from usedRecord(), then lists
// what it filled. The rules rows and the adaptedAnchors rows go through this function, so they all
// start from the same record.
QStringList run(const QString &parser, const QStringList &pages)
{
    TIssa issa = usedRecord();
    parsers().value(parser)(pages, issa);
    return fields(issa);
}

// The number fields a parser filled, the rates included.
QStringList numbers(const TIssa &r)
{
    // This list is not sorted because its only users test it with contains(), where order does not
    // matter.
    QStringList out = filledNumbers(r);
    if (r.USDRate != 0)
        out << "USDRate=" + num(r.USDRate);
    if (r.TurnOff != 0)
        out << "TurnOff=" + num(r.TurnOff);
    return out;
}

// Every fixture of this file: parser, case.
QVector<QPair<QString, QString>> allFixtures()
{
    // Pairs each parser with every case that cases() gives for its name. Because the map is
    // iterated in key order, the pairs come grouped by parser, alphabetically.
    QVector<QPair<QString, QString>> out;
    for (auto it = parsers().cbegin(); it != parsers().cend(); ++it) {
        for (const QString &c : cases(it.key()))
            out.append({it.key(), c});
    }
    return out;
}

} // namespace

// QtTest runs each private slot as a test function. A slot ending in _data supplies the rows for
// the slot of the same name without the suffix.
class TstHtmlParsers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each page in both forms gives the same record.
    void fixtures_data()
    {
        // Column names must match the names fetched in fixtures().
        QTest::addColumn<QString>("parser");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("expected");
        // Adds two rows that share the parser and the expected list, one for the old page and one
        // for the browser form. For example, the Motiv line yields rows "Motiv account" and "Motiv
        // account_browser". QtTest needs row names to be unique within a data function, and
        // including the file name keeps them so.
        auto both = [](const char *parser, const char *old, const char *current, const QStringList &expected) {
            QTest::newRow(qPrintable(QString("%1 %2").arg(parser, old))) << parser << old << expected;
            QTest::newRow(qPrintable(QString("%1 %2").arg(parser, current))) << parser << current << expected;
        };
        // The expected entries may be listed in any order as long as joined() produces the same
        // string that fields() gives after sorting.
        both("Motiv", "account", "account_browser",
             {"UserName=Иванов Иван Иванович", "LicSchet=1234567890", "TarifPlan=Мотив Городской, посекундная",
              "Balance=-12.34"});
        both("MtsAlania", "page.html", "page_browser.html",
             {"LicSchet=1501234567", "UserName=Хетагуров Коста Леванович", "Balance=123.45"});
        both("Tatarstan", "page.html", "page_browser.html",
             {"UserName=Гарипов Ильдар Маратович", "LicSchet=0123456", "Balance=150.75", "TarifPlan=Деловой",
              "Recomend=300", "USDRate=28.5"});
        both("SkyE", "page.html", "page_browser.html",
             {"UserName=ООО Ромашка", "LicSchet=770012345", "TarifPlan=Скай Бизнес", "USDRate=28.75", "Balance=1234.5",
              "Average=45.2", "Recomend=500", "TurnOff=27", "Internet=350.5"});
        both("MegafonSib", "page.html", "page_browser.html",
             {"UserName=Сибиряков Сергей", "LicSchet=5401234567", "Balance=87.65", "TarifPlan=Сибирь Безлимит",
              "Minutes=120"});
        both("MegafonDV", "page.html", "page_browser.html",
             {"UserName=Дальневосточный Дмитрий", "LicSchet=2501234567", "Balance=345.67", "TarifPlan=ДВ Простой",
              "BlockStatus=Активен", "SMS=15", "Minutes=12", "Seconds=30"});
        both("MegafonPV", "page.html", "page_browser.html",
             {"UserName=Поволжский Павел", "LicSchet=6301234567", "Balance=56.78", "TarifPlan=Поволжье Лайт",
              "BlockStatus=Активен"});
        both("MegafonCentr", "page.html", "page_browser.html",
             {"UserName=Центров Цезарь", "LicSchet=7701234567", "Balance=-45.5", "TarifPlan=Центр Всё",
              "BlockStatus=Активен"});
        both("MegafonCentrYug", "page.html", "page_browser.html",
             {"UserName=Южанин Юрий", "LicSchet=2301234567", "Balance=123.4", "TarifPlan=Юг Всё",
              "BlockStatus=Заблокирован"});
        both("MegafonCentrSever", "page.html", "page_browser.html",
             {"UserName=Северов Семён", "LicSchet=3501234567", "PhoneReal=9211234567", "Balance=234.56",
              "TarifPlan=Северный"});
        both("TMobile", "account.html", "account_browser.html",
             {"UserName=John Smith", "Balance=12.34", "Minutes=250", "BeeExpired=07/01/2012"});
        both("Kyivstar", "account", "account_browser",
             {"UserName=Петренко Петр Петрович", "TarifPlan=Джинс 0.25", "Balance=45.6", "Minutes=120",
              "BeeExpired=01.07.2012"});
        both("Bee", "page.html", "page_browser.html",
             {"Balance=150.25", "UserName=Билайнов Борис", "TarifPlan=Би+ 2", "BlockStatus=Активен", "USDRate=28.15",
              "BeeExpired=01.07.2012", "Minutes=12", "Seconds=30"});
    }
    void fixtures()
    {
        // QFETCH reads the current row's value from the column with the same name and type
        // declared in fixtures_data.
        QFETCH(QString, parser);
        QFETCH(QString, answer);
        QFETCH(QStringList, expected);
        // Starting from the preset record, rather than an empty one, checks that the parser
        // overwrites or clears what it finds there.
        TIssa issa = usedRecord();
        // The fixture path is the parser's directory plus the case name, for example
        // "Bee/page_browser.html".
        parsers().value(parser)(pages(parser + "/" + answer), issa);
        // Joining with " | " turns the comparison into one string, so a mismatch shows the whole
        // field list in the failure message.
        QCOMPARE(fields(issa).join(" | "), joined(expected));
        // Pages must come out as the single entry "page", whatever the parser read.
        QCOMPARE(issa.Pages, QStringList{"page"});
    }

    // Small pages for the rules a few lines show best; a list entry is a page, lines split
    // at "\n".
    void rules_data()
    {
        // Here "input" is a list of pages, so a row can feed several pages to one parser.
        QTest::addColumn<QString>("parser");
        QTest::addColumn<QStringList>("input");
        QTest::addColumn<QStringList>("expected");

        // The currency after the value is passed over.
        QTest::newRow("MtsAlania amount with currency")
            << "MtsAlania" << QStringList{"<td>На счету</td>\n<td>1 123,45 руб.</td>\n"}
            << QStringList{"Balance=1123.45"};
        // With no currency word, the amount is read the same way; the decimal comma becomes a
        // point, so "123,45" gives 123.45.
        QTest::newRow("MtsAlania plain amount")
            << "MtsAlania" << QStringList{"<td>На счету</td>\n<td>123,45</td>\n"} << QStringList{"Balance=123.45"};

        // "Always" rows: the last label wins; "if zero" / "if empty" rows: the first.
        QTest::newRow("Motiv last name, first balance")
            << "Motiv"
            << QStringList{"Пользователь:\n<SPAN>Первый<BR>\nБаланс:\n<SPAN>1,5<BR>",
                           "Пользователь:\n<span>Второй<br>\nБаланс:\n<span>2<br>"}
            << QStringList{"UserName=Второй", "Balance=1.5"};
        // The first "Баланс:" label holds 0 and is passed over, so the 7 under the second label is
        // kept.
        QTest::newRow("Motiv zero balance passed over")
            << "Motiv" << QStringList{"Баланс:\n<SPAN>0<BR>\nБаланс:\n<SPAN>7<BR>"} << QStringList{"Balance=7"};
        // The tariffing value is appended to the plan with ", " even with other lines between the
        // two labels: "План" plus "поминутная" gives "План, поминутная".
        QTest::newRow("Motiv tariffing joins the plan")
            << "Motiv" << QStringList{"Тарифный план:\n<SPAN>План<BR>\nx\nТарификация:\n<SPAN>поминутная<BR>"}
            << QStringList{"TarifPlan=План, поминутная"};
        // The name sits two lines below "Клиент", with a blank line between. A second "Клиент"
        // label does not replace the first name.
        QTest::newRow("DV first client wins")
            << "MegafonDV" << QStringList{"Клиент\n\nПервый\nКлиент\n\nВторой"} << QStringList{"UserName=Первый"};
        // Each "Баланс: … руб" cell is read, and the later one replaces the earlier: "2,5" becomes
        // 2.5.
        QTest::newRow("PV last balance wins")
            << "MegafonPV" << QStringList{"<td>Баланс: 1 руб</td>\n<td>Баланс: 2,5 руб</td>"}
            << QStringList{"Balance=2.5"};
        // The number is on the line after "Баланс"; once a balance is set, the second label's 4 is
        // not taken.
        QTest::newRow("Centr first balance wins")
            << "MegafonCentr" << QStringList{"Баланс\n3\nБаланс\n4"} << QStringList{"Balance=3"};
        // The "$" before the amount is dropped; the first amount, 5.5, is kept and the later $6 is
        // not.
        QTest::newRow("TMobile first amount wins")
            << "TMobile" << QStringList{"Amount:\n<td>$5.5</td>\nAmount:\n<td>$6</td>"} << QStringList{"Balance=5.5"};

        // Only "+" and eleven digits lose their first two characters.
        QTest::newRow("CentrSSever 12-character phone")
            << "MegafonCentrSever" << QStringList{"<BR>Тел: +79161234567<BR>"} << QStringList{"PhoneReal=9161234567"};
        // Eleven characters stay as written. The lower-case <br> anchor is read the same as <BR>.
        QTest::newRow("CentrSSever 11-character phone")
            << "MegafonCentrSever" << QStringList{"<br>Тел: 89161234567<br>"} << QStringList{"PhoneReal=89161234567"};
        // The space used as a thousands separator is dropped along with the currency, so "1 234,5
        // руб." gives 1234.5.
        QTest::newRow("CentrSSever comma balance")
            << "MegafonCentrSever" << QStringList{"Состояние баланса\n<td>1 234,5 руб.</td>\n"}
            << QStringList{"Balance=1234.5"};
        // The currency in capitals is still passed over, and a leading minus with a decimal point
        // is kept: -5.25.
        QTest::newRow("CentrSSever currency in capitals")
            << "MegafonCentrSever" << QStringList{"Состояние баланса\n<td>-5.25 РУБ.</td>\n"}
            << QStringList{"Balance=-5.25"};

        // A page without a balance cell keeps the preset error; a cell with 0 clears it.
        QTest::newRow("Bee without balance") << "Bee" << QStringList{"<span id=\"_ctl0_lName\">Имя</span>"}
                                             << QStringList{"UserName=Имя", "ErrorMsg=Не удалось получить баланс"};
        // The balance cell is found, so the preset error goes. The balance itself is 0, and a zero
        // is never listed, which leaves the expected list empty.
        QTest::newRow("Bee zero balance clears the error")
            << "Bee" << QStringList{"<SPAN id=_ctl0_lBalance>0</SPAN>"} << QStringList{};
        // The money-left cell gives 0, so the credit cell that follows sets the balance: "-3,5"
        // becomes -3.5.
        QTest::newRow("Bee credit after a zero balance")
            << "Bee" << QStringList{"<span id=\"_ctl0_lMoneyLeft\">0</span>\n<span id=\"_ctl0_lCredit\">-3,5</span>"}
            << QStringList{"Balance=-3.5"};
        // Fractional minutes are split: 12.5 gives 12 minutes and 0.5 × 60 = 30 seconds.
        QTest::newRow("Bee fractional minutes")
            << "Bee" << QStringList{"<SPAN id=_ctl0_lBalance>1</SPAN><SPAN id=_ctl0_lMinutes>12.5</span>"}
            << QStringList{"Balance=1", "Minutes=12", "Seconds=30"};
        // The dollar-minutes cell comes after the minutes cell and replaces it: "4,25" gives 4
        // minutes and 0.25 × 60 = 15 seconds.
        QTest::newRow("Bee minutes in dollars, last wins")
            << "Bee"
            << QStringList{"<span id=\"_ctl0_lBalance\">1</span>\n<span id=\"_ctl0_lMinutes\">3</span>\n"
                           "<span id=\"_ctl0_lMinutesUSD\">4,25</span>"}
            << QStringList{"Balance=1", "Minutes=4", "Seconds=15"};

        // Comment markers and labels are matched in their letter case; the traffic line
        // spells "мeгабайт" with a Latin "e".
        QTest::newRow("SkyE label in other case")
            << "SkyE"
            << QStringList{"<p>актуальный баланс</p>\n<p>5 руб</p>\n<!--[skye_balance]-->6<!--[/skye_balance]-->"}
            << QStringList{};
        // Here the word is spelt wholly in Cyrillic, so no Internet value is set and the list
        // stays empty.
        QTest::newRow("SkyE traffic needs the Latin e")
            << "SkyE" << QStringList{"Трафик\n<p>10 (мегабайт)</p>"} << QStringList{};
        // The switch-off date line gives 12 days; the estimate line after it does not replace that
        // value.
        QTest::newRow("SkyE switch-off date before the estimate")
            << "SkyE"
            << QStringList{"предположительная дата отключения\n<p>12 дней</p>\nожидается менее, чем через 3 дней"}
            << QStringList{"TurnOff=12"};
        // With no date line, the number in the estimate, 3, becomes TurnOff.
        QTest::newRow("SkyE estimate alone")
            << "SkyE" << QStringList{"ожидается менее, чем через 3 дней"} << QStringList{"TurnOff=3"};

        // The name is taken from the greeting's own line, including the ", " after the greeting
        // word, not from the empty <p> that follows.
        QTest::newRow("Tatarstan name on the greeting's line")
            << "Tatarstan" << QStringList{"<p>Здравствуйте, Гарипов И.М.</p>\n<p></p>"}
            << QStringList{"UserName=, Гарипов И.М."};
        // The minutes two lines below the package cell are not read, so nothing is filled.
        QTest::newRow("Sib package without minutes on its line")
            << "MegafonSib" << QStringList{"<td>Пакет SMS</td>\n<td></td>\n<td>10:00 мин</td>"} << QStringList{};
        // The balance input is found without "type=hidden", and its decimal comma gives 87.65.
        QTest::newRow("Sib balance with a decimal comma")
            << "MegafonSib" << QStringList{"<INPUT name=balance value=87,65 >"} << QStringList{"Balance=87.65"};
        // The Ukrainian labels fill the same fields as the Russian ones. The date is kept as the
        // text "2012-07-01", and the balance sits nine lines below its label.
        QTest::newRow("Kyivstar Ukrainian page")
            << "Kyivstar"
            << QStringList{"<td>Інформація про користувача:</td>\n</tr><tr>\n<td>Коваль Олена</td>\n"
                           "<td>Тарифний план:</td>\n\n<td>Домашній</td>\n"
                           "<td>Залишок бонусних хвилин всередині мережі</td>\n<td><b>30</b></td>\n"
                           "<td>Дата закінчення терміну дії</td>\n\n<td>2012-07-01</td>\n"
                           "<td>Залишок на рахунку:</td>\n\n\n\n\n\n\n\n\n<td><b>-7,5</b> грн</td>"}
            << QStringList{"UserName=Коваль Олена", "TarifPlan=Домашній", "Minutes=30", "BeeExpired=2012-07-01",
                           "Balance=-7.5"};
        // Two pages, the Russian label first: the first value found is kept, and the Ukrainian one
        // on the second page does not replace it.
        QTest::newRow("Kyivstar first language that gives a value")
            << "Kyivstar" << QStringList{"Тарифный план:\n\n<td>Русский</td>", "Тарифний план:\n\n<td>Український</td>"}
            << QStringList{"TarifPlan=Русский"};

        // Words where numbers are expected leave the balance, SMS, minutes and seconds unset
        // instead of storing a garbled value.
        QTest::newRow("non-numbers")
            << "MegafonDV"
            << QStringList{"Баланс\n\nмного руб\nИсходящий SMS\n\nxx шт\nОсталось\n\n\n\n\n\n\n\n\n\n"
                           "<div class=\"num\">a:b мин</div>"}
            << QStringList{};
        // An amount too large to keep, such as 1e300, is dropped, so the row expects no balance.
        QTest::newRow("amount out of range") << "TMobile" << QStringList{"Amount:\n<td>$1e300</td>"} << QStringList{};
        // Too many minutes are dropped while the balance on the same line is still read.
        QTest::newRow("minutes out of range")
            << "Bee" << QStringList{"<SPAN id=_ctl0_lBalance>1</SPAN><SPAN id=_ctl0_lMinutes>99999999999</SPAN>"}
            << QStringList{"Balance=1"};
    }
    // Every rules row goes through run(), so it starts from the same preset record as the fixture
    // rows.
    void rules()
    {
        QFETCH(QString, parser);
        QFETCH(QStringList, input);
        QFETCH(QStringList, expected);
        QCOMPARE(run(parser, input).join(" | "), joined(expected));
    }

    // The anchors that the current browser writes differently (quoted attributes), each in
    // the old and in the new form.
    void adaptedAnchors_data()
    {
        // Each row carries one anchor in two spellings that must give the same fields.
        QTest::addColumn<QString>("parser");
        QTest::addColumn<QString>("old");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("Sib name") << "MegafonSib"
                                  << "<P class=name>Имя</P>"
                                  << "<p class=\"name\">Имя</p>" << QStringList{"UserName=Имя"};
        QTest::newRow("Sib account") << "MegafonSib"
                                     << "<INPUT type=hidden name=account value=123 >"
                                     << "<input type=\"hidden\" name=\"account\" value=\"123\">"
                                     << QStringList{"LicSchet=123"};
        QTest::newRow("Sib balance") << "MegafonSib"
                                     << "<INPUT type=hidden name=balance value=-1.5 >"
                                     << "<input type=\"hidden\" name=\"balance\" value=\"-1.5\">"
                                     << QStringList{"Balance=-1.5"};
        // "7:05 мин" is split into 7 minutes and 5 seconds; the value sits ten lines below
        // "Осталось".
        QTest::newRow("DV remaining time")
            << "MegafonDV"
            << "Осталось\n\n\n\n\n\n\n\n\n\n<DIV class=num>7:05 мин</DIV>"
            << "Осталось\n\n\n\n\n\n\n\n\n\n<div class=\"num\">7:05 мин</div>" << QStringList{"Minutes=7", "Seconds=5"};
        // The currency "ЕРС" after the value is passed over in both forms, so -2.5 is read.
        QTest::newRow("Tatarstan balance")
            << "Tatarstan"
            << "<TD>Ваш баланс:</TD>\n<TD align=middle>-2.5 ЕРС</TD>"
            << "<td>Ваш баланс:</td>\n<td align=\"middle\">-2.5 ЕРС</td>" << QStringList{"Balance=-2.5"};
        // Each Bee cell id paired with what the text "9,5" becomes in it. Number fields turn the
        // comma into a point (9.5), while text fields keep "9,5". "9|30" stands for Minutes=9 with
        // Seconds=30, since 9.5 minutes is 9 minutes and 30 seconds.
        const char *ids[][2] = {{"_ctl0_lMoneyLeft", "Balance=9.5"},  {"_ctl0_lCredit", "Balance=9.5"},
                                {"_ctl0_lBalance", "Balance=9.5"},    {"_ctl0_lName", "UserName=9,5"},
                                {"_ctl0_lBillPlan", "TarifPlan=9,5"}, {"_ctl0_lPhoneState", "BlockStatus=9,5"},
                                {"_ctl0_lCource", "USDRate=9.5"},     {"_ctl0_lMoneyExpire", "BeeExpired=9,5"},
                                {"_ctl0_lMinutes", "Minutes=9|30"},   {"_ctl0_lMinutesUSD", "Minutes=9|30"}};
        for (const auto &id : ids) {
            // Splitting at '|' turns "Minutes=9|30" into "Minutes=9" and "30", which is rebuilt as
            // Minutes=9 and Seconds=30. Single entries stay one element.
            QStringList expected = QString(id[1]).split('|');
            if (expected.size() == 2)
                expected = {expected[0], "Seconds=" + expected[1]};
            // An id that sets no balance leaves the preset error in place, as the "Bee without
            // balance" row shows, so that error is expected too.
            if (!expected[0].startsWith("Balance"))
                expected << "ErrorMsg=Не удалось получить баланс";
            // The old form uses upper-case, unquoted tags; the current form uses lower-case tags
            // with quoted attributes.
            QTest::newRow(qPrintable(QString("Bee ") + id[0]))
                << "Bee" << QString("<TD><SPAN id=%1>9,5</SPAN></TD>").arg(id[0])
                << QString("<td><span id=\"%1\">9,5</span></td>").arg(id[0]) << expected;
        }
    }
    // Runs both spellings separately through the same preset record and requires the same list
    // from each.
    void adaptedAnchors()
    {
        QFETCH(QString, parser);
        QFETCH(QString, old);
        QFETCH(QString, current);
        QFETCH(QStringList, expected);
        QCOMPARE(run(parser, {old}).join(" | "), joined(expected));
        QCOMPARE(run(parser, {current}).join(" | "), joined(expected));
    }

    // A page cut short anywhere: every number is zero or has its full value, and nothing is
    // raised.
    void cutPages()
    {
        // Every fixture page is cut at every length, from empty to whole.
        for (const auto &fixture : allFixtures()) {
            const QString parser = fixture.first;
            const QStringList full = pages(parser + "/" + fixture.second);
            QStringList complete;
            {
                // A fresh record here, not the preset one, so the reference set holds only numbers
                // the full page itself gives.
                TIssa r;
                parsers().value(parser)(full, r);
                complete = numbers(r);
            }
            // The pages are joined with "\r\n" as onePage does, and each cut is passed as a single
            // page, also to the parsers that take a list.
            const QString text = full.join("\r\n");
            // The bound runs up to and including the full length, so the empty text and the uncut
            // text are both covered.
            for (qsizetype n = 0; n <= text.size(); ++n) {
                TIssa r;
                try {
                    parsers().value(parser)({text.left(n)}, r);
                } catch (const SdmError &e) {
                    // A parser error raised on a cut page fails the test, naming the case, the cut
                    // position and the message.
                    QFAIL(qPrintable(QString("%1 cut at %2: %3").arg(fixture.second).arg(n).arg(e.message())));
                }
                // Texts may be cut; a number is whole or not read.
                for (const QString &field : numbers(r)) {
                    // A number read from a cut page must match one from the full page. For
                    // example, "123.45" cut to "123.4" would give a value that is not in the
                    // reference set and fail here.
                    QVERIFY2(complete.contains(field),
                             qPrintable(QString("%1/%2 cut at %3: %4").arg(parser, fixture.second).arg(n).arg(field)));
                }
            }
        }
    }

    // A page of another design gives no number that is not on that page: each parser over
    // every other parser's pages sets a balance only to one the page's own parser reads.
    void otherDesigns()
    {
        // Each fixture page is run through its own parser for the reference balance, then through
        // every parser, its own included.
        for (const auto &own : allFixtures()) {
            const QStringList page = pages(own.first + "/" + own.second);
            TIssa ownRecord;
            // A fresh record again, so the reference balance comes only from this page.
            parsers().value(own.first)(page, ownRecord);
            for (auto it = parsers().cbegin(); it != parsers().cend(); ++it) {
                TIssa r;
                it.value()(page, r);
                // Another design may leave the balance at zero or reach the same balance, but any
                // other value fails with the parser's name and the number it read.
                QVERIFY2(
                    r.Balance.isZero() || r.Balance == ownRecord.Balance,
                    qPrintable(
                        QString("%1 on %2/%3: %4").arg(it.key(), own.first, own.second, num(r.Balance.toDouble()))));
            }
        }
    }
};

// Provides main() for the test without a GUI application, running every private slot of the
// object.
QTEST_GUILESS_MAIN(TstHtmlParsers)
#include "tst_htmlparsers.moc"
