// The regular-expression page parsers over pages written in tests/data/parsers/.
#include "ParserCases.h"
#include "accounts/Logger.h"
#include "parsers/BalanceParser_BeeNewLK.h"
#include "parsers/BalanceParser_IFon_2.h"
#include "parsers/BalanceParser_MegafonNewLK.h"
#include "parsers/BalanceParser_MegafonUral.h"
#include "parsers/BalanceParser_MegafonVolga.h"
#include "parsers/BalanceParser_MegafonXML2.h"
#include "parsers/BalanceParser_RegExp_Shared.h"
#include "parsers/BalanceParser_SKYPE.h"
#include "parsers/BalanceParser_SkyP3.h"
#include "parsers/BalanceParser_Tele2.h"
#include "parsers/BalanceParser_UTEL.h"
#include "util/SdmError.h"

#include <QtTest>

using namespace sdm;
using namespace parsercases;

namespace {

// Without a debug flag file in it, so IFon_2 saves nothing.
const QString &quietWorkDir()
{
    // Function-local statics: the temporary directory is created on first use and lives until the
    // process ends, so the path handed to the parser stays valid for every test.
    static sdmtest::TempWorkDir dir;
    static const QString path = dir.path();
    return path;
}

// Maps each key to a callable taking the page list and the record. The keys also name the fixture
// folders used by pages() and cases(). Parsers that read a single page are wrapped so they get
// page 0; QStringList::value gives an empty string when the list is empty.
const QMap<QString, Parser> &parsers()
{
    static const QMap<QString, Parser> all = {
        {"MegafonNewLK", ParseBalance_MegafonNewLK},
        {"MegafonXml2", [](const QStringList &p, TIssa &r) { ParseBalance_MegafonXml2(p.value(0), r); }},
        {"MegafonVolga", [](const QStringList &p, TIssa &r) { ParseBalance_MegafonVolga(p.value(0), r); }},
        {"MegafonUral", [](const QStringList &p, TIssa &r) { ParseBalance_MegafonUral(p.value(0), r); }},
        {"IFon_2", [](const QStringList &p, TIssa &r) { ParseBalance_IFon_2(p.value(0), r, quietWorkDir()); }},
        {"SKYPE", ParseBalance_SKYPE},
        {"Tele2", ParseBalance_Tele2},
        {"UTEL", ParseBalance_UTEL},
        {"SkyP3", ParseBalance_SkyP3},
        {"BeeNewLK", [](const QStringList &p, TIssa &r) { ParseBalance_BeeNewLK_1(p, r); }},
    };
    return all;
}

// Runs one parser on a record that starts from usedRecord() rather than a default TIssa, and
// returns the fields filled() reports, so results compare as plain strings.
QStringList run(const QString &parser, const QStringList &pages)
{
    TIssa issa = usedRecord();
    parsers().value(parser)(pages, issa);
    return filled(issa);
}

} // namespace

// Checks the page parsers against the fixture pages, hand-made snippets, cut and empty input, and
// very large input.
class TstRegexParsers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // parser is a key of parsers(), answer is a fixture under that key's folder, and expected
    // lists the fields in the order filled() gives them.
    void fixtures_data()
    {
        QTest::addColumn<QString>("parser");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("expected");

        // Minutes: the first package's "0" is passed over for the second's 25.
        QTest::newRow("NewLK 2016 design") << "MegafonNewLK"
                                           << "cabinet2016" << QStringList{"Balance=-12.5",
                                                                           "Balance2=150",
                                                                           "KreditLimit=300",
                                                                           "UserName=Иванов Иван Иванович",
                                                                           "TarifPlan=Всё включено S",
                                                                           "Minutes=25",
                                                                           "Internet=3.5",
                                                                           "SMS=40"};
        // The pages as the current browser serialises them: lower-case tags, quoted
        // attributes, decoded text, the JSON answer shown as a document of its own.
        QTest::newRow("NewLK 2016 design, browser form")
            << "MegafonNewLK"
            << "cabinet2016_browser" << QStringList{"Balance=-12.5",
                                                    "Balance2=150",
                                                    "KreditLimit=300",
                                                    "UserName=Иванов Иван Иванович",
                                                    "TarifPlan=Всё включено S",
                                                    "Minutes=25",
                                                    "Internet=3.5",
                                                    "SMS=40"};
        // The JSON answer (UTF-8) wins over the HTML balance of 100.
        QTest::newRow("NewLK JSON") << "MegafonNewLK"
                                    << "cabinet_json"
                                    << QStringList{"Balance=345.67",           "KreditLimit=500",
                                                   "UserName=Петров Пётр",     "TarifPlan=Включайся! Общайся - 2",
                                                   "BlockStatus=Заблокирован", "Minutes=120",
                                                   "Internet=1024.5",          "SMS=15"};
        QTest::newRow("NewLK JSON, browser form")
            << "MegafonNewLK"
            << "cabinet_json_browser" << QStringList{"Balance=345.67",           "KreditLimit=500",
                                                     "UserName=Петров Пётр",     "TarifPlan=Включайся! Общайся - 2",
                                                     "BlockStatus=Заблокирован", "Minutes=120",
                                                     "Internet=1024.5",          "SMS=15"};
        // An unreadable captcha page ends with an ErrorMsg and RequestState 3 and fills no data
        // fields.
        QTest::newRow("NewLK captcha") << "MegafonNewLK"
                                       << "captcha"
                                       << QStringList{
                                              "ErrorMsg=Личный кабинет показал графический защитный код (капчу). "
                                              "Распознать автоматически - невозможно!",
                                              "RequestState=3"};
        QTest::newRow("NewLK captcha, browser form")
            << "MegafonNewLK"
            << "captcha_browser"
            << QStringList{"ErrorMsg=Личный кабинет показал графический защитный код (капчу). "
                           "Распознать автоматически - невозможно!",
                           "RequestState=3"};
        QTest::newRow("Xml2 widget") << "MegafonXml2"
                                     << "widget.html"
                                     << QStringList{"Balance=56.78", "SpendBalance=123.4", "TarifPlan=Мегафон-Онлайн",
                                                    "Balance2=250.5"};
        QTest::newRow("Xml2 widget, browser form")
            << "MegafonXml2"
            << "widget_browser.html"
            << QStringList{"Balance=56.78", "SpendBalance=123.4", "TarifPlan=Мегафон-Онлайн", "Balance2=250.5"};
        QTest::newRow("Volga page") << "MegafonVolga"
                                    << "page.html"
                                    << QStringList{"UserName=Сидоров Сидор", "LicSchet=630001234",  "Balance=154.2",
                                                   "KreditLimit=500",        "BlockStatus=Активен", "SpendBalance=45.6",
                                                   "TarifPlan=Волга 100"};
        QTest::newRow("Volga page, browser form")
            << "MegafonVolga"
            << "page_browser.html"
            << QStringList{"UserName=Сидоров Сидор", "LicSchet=630001234", "Balance=154.2",      "KreditLimit=500",
                           "BlockStatus=Активен",    "SpendBalance=45.6",  "TarifPlan=Волга 100"};
        QTest::newRow("Ural page") << "MegafonUral"
                                   << "page.html"
                                   << QStringList{"UserName=Уральцев Иван", "LicSchet=660012345", "Balance=-3.4",
                                                  "KreditLimit=100", "TarifPlan=Урал Свободный"};
        // The same page as the current browser writes it: lower case, quoted attributes.
        QTest::newRow("Ural page, browser form")
            << "MegafonUral"
            << "page_browser.html"
            << QStringList{"UserName=Уральцев Иван", "LicSchet=660012345", "Balance=-3.4", "KreditLimit=100",
                           "TarifPlan=Урал Свободный"};
        QTest::newRow("IFon_2 UTF-8 page")
            << "IFon_2"
            << "page_utf8.html"
            << QStringList{"Balance=215.3", "Balance2=40", "SpendBalance=78.9", "TarifPlan=Смарт Ультра"};
        QTest::newRow("IFon_2 page, browser form")
            << "IFon_2"
            << "page_browser.html"
            << QStringList{"Balance=215.3", "Balance2=40", "SpendBalance=78.9", "TarifPlan=Смарт Ультра"};
        QTest::newRow("SKYPE account") << "SKYPE"
                                       << "account" << QStringList{"Balance=12.34", "UserName=Иван.Петров"};
        QTest::newRow("SKYPE account, browser form")
            << "SKYPE"
            << "account_browser" << QStringList{"Balance=12.34", "UserName=Иван.Петров"};
        QTest::newRow("Tele2 old design")
            << "Tele2"
            << "old_design" << QStringList{"Balance=123.45",       "UserName=Иванов Иван Иванович",
                                           "TarifPlan=Мой онлайн", "SpendBalance=250",
                                           "Internet=5.5",         "SMS=30",
                                           "Minutes=200"};
        QTest::newRow("Tele2 old design, browser form")
            << "Tele2"
            << "old_design_browser" << QStringList{"Balance=123.45",       "UserName=Иванов Иван Иванович",
                                                   "TarifPlan=Мой онлайн", "SpendBalance=250",
                                                   "Internet=5.5",         "SMS=30",
                                                   "Minutes=200"};
        QTest::newRow("Tele2 UTF-8 design") << "Tele2"
                                            << "utf8_design"
                                            << QStringList{"Balance=87.1", "UserName=Смирнова Анна Петровна",
                                                           "TarifPlan=Black", "Internet=1500", "Minutes=150"};
        QTest::newRow("Tele2 UTF-8 design, browser form")
            << "Tele2"
            << "utf8_design_browser"
            << QStringList{"Balance=87.1", "UserName=Смирнова Анна Петровна", "TarifPlan=Black", "Internet=1500",
                           "Minutes=150"};
        QTest::newRow("Tele2 remainders line")
            << "Tele2"
            << "remainders_line" << QStringList{"Balance=10", "Internet=12.5", "Minutes=300", "SMS=100"};
        QTest::newRow("Tele2 remainders line, browser form")
            << "Tele2"
            << "remainders_line_browser" << QStringList{"Balance=10", "Internet=12.5", "Minutes=300", "SMS=100"};
        QTest::newRow("UTEL account") << "UTEL"
                                      << "account"
                                      << QStringList{"Balance=-15.75", "UserName=ООО Вектор", "BlockStatus=Активен",
                                                     "TarifPlan=Бизнес", "LicSchet=1234567"};
        QTest::newRow("UTEL account, browser form")
            << "UTEL"
            << "account_browser"
            << QStringList{"Balance=-15.75", "UserName=ООО Вектор", "BlockStatus=Активен", "TarifPlan=Бизнес",
                           "LicSchet=1234567"};
        QTest::newRow("SkyP3 cabinet") << "SkyP3"
                                       << "cabinet"
                                       << QStringList{"Balance=234.56", "LicSchet=77001234", "TarifPlan=Скай Лайт",
                                                      "BlockStatus=Не заблокирован", "UserName=Сергеев С.С."};
        QTest::newRow("SkyP3 cabinet, browser form")
            << "SkyP3"
            << "cabinet_browser"
            << QStringList{"Balance=234.56", "LicSchet=77001234", "TarifPlan=Скай Лайт", "BlockStatus=Не заблокирован",
                           "UserName=Сергеев С.С."};
        // 12.345 rounds to the even hundredth.
        QTest::newRow("BeeNewLK texts") << "BeeNewLK"
                                        << "texts" << QStringList{"Balance=12.34", "AnyString=Предоплата"};
    }
    // Lists are joined with " | " so that a mismatch prints the whole field list; after parsing,
    // the record's Pages must be the one-entry list "page".
    void fixtures()
    {
        QFETCH(QString, parser);
        QFETCH(QString, answer);
        QFETCH(QStringList, expected);
        TIssa issa = usedRecord();
        parsers().value(parser)(pages(parser + "/" + answer), issa);
        QCOMPARE(filled(issa).join(" | "), joined(expected));
        QCOMPARE(issa.Pages, QStringList{"page"});
    }

    // Small pages for the rules one line shows best.
    void rules_data()
    {
        QTest::addColumn<QString>("parser");
        QTest::addColumn<QStringList>("input");
        QTest::addColumn<QStringList>("expected");

        // The "0" of the earlier design is passed over, and the balance comes from the later
        // design's 77,5.
        QTest::newRow("NewLK later design after empty ones")
            << "MegafonNewLK" << QStringList{"<h4>Баланс</h4><h3>0</h3> lk_svg_user_balans\"><i><b>77,5 ?"}
            << QStringList{"Balance=77.5"};
        QTest::newRow("NewLK header design")
            << "MegafonNewLK" << QStringList{"lk_header_balance\"><a><b><c><d>-7 р<"} << QStringList{"Balance=-7"};
        QTest::newRow("NewLK escaped slash")
            << "MegafonNewLK" << QStringList{"Баланс счёта: <i class=r></i>250,5 р"} << QStringList{"Balance=250.5"};
        // U+2212 followed by a blank is read as a minus.
        QTest::newRow("NewLK dash is a minus")
            << "MegafonNewLK" << QStringList{"<p>Баланс</p><h4>\u2212 5 р<"} << QStringList{"Balance=-5"};
        // The blank-grouped "1 200" becomes 1200; the package size after the slash is not taken.
        QTest::newRow("NewLK minutes with blanks")
            << "MegafonNewLK" << QStringList{"<span>1 200</span> / 2 000 мин"} << QStringList{"Minutes=1200"};
        // Of the two SMS blocks only the second, with 7, reaches the result.
        QTest::newRow("NewLK SMS per pieces")
            << "MegafonNewLK" << QStringList{"<SPAN>0</SPAN> / 5 шт <span>7</span> / 9 ШТ"} << QStringList{"SMS=7"};
        // A JSON "balance" of null gives no balance at all; the HTML 9 is not used as a fallback.
        QTest::newRow("NewLK JSON balance not a number")
            << "MegafonNewLK" << QStringList{"<h4>Баланс</h4><h3>9<", "\"balance\": null}"} << QStringList{};
        // The bonus label matches in capitals, but a value split from its label by a newline is
        // not found, so only 12.5 is taken.
        QTest::newRow("NewLK bonus case-insensitive, one line")
            << "MegafonNewLK" << QStringList{">БОНУСНЫЕ БАЛЛЫ</p><p>12,5<", ">Бонусные баллы\n</p><p>9<"}
            << QStringList{"Balance2=12.5"};
        QTest::newRow("Volga plan without link")
            << "MegafonVolga" << QStringList{"Текущий тарифный план: <NOBR>Простой</NOBR>"}
            << QStringList{"TarifPlan=Простой"};
        QTest::newRow("Ural good balance")
            << "MegafonUral" << QStringList{"<DIV class=\"balance_good td_def\">12,00 руб.</DIV>"}
            << QStringList{"Balance=12"};
        QTest::newRow("Ural good balance, browser form")
            << "MegafonUral" << QStringList{"<div class=\"balance_good td_def\">12,00 руб.</div>"}
            << QStringList{"Balance=12"};
        // Only tag and attribute names ignore letter case, not the class.
        QTest::newRow("Ural class in other case")
            << "MegafonUral" << QStringList{"<div class=\"TD_DEF\">5</div>"} << QStringList{};
        // With too few pages the parser sets the error and state 3 but leaves the record it was
        // given, so the SMS=5 from usedRecord() remains.
        QTest::newRow("SKYPE too few pages keep the record")
            << "SKYPE" << QStringList{"a", "b"}
            << QStringList{"ErrorMsg=Ошибка при запросе баланса. Проверьте логин и пароль", "RequestState=3", "SMS=5"};
        // A single "tariff-name" block yields no plan.
        QTest::newRow("Tele2 one tariff-name")
            << "Tele2" << QStringList{"<b class=\"tariff-name\">Тарифы</b>"} << QStringList{};
        // The package expressions kept in UTF-8 bytes also read the text the browser decoded.
        QTest::newRow("Tele2 Internet in Мб, decoded")
            << "Tele2" << QStringList{"<div class=\"payment-name\">Интернет</div><div>1 500 из <b>3 000</b> Мб</div>"}
            << QStringList{"Internet=1500"};
        QTest::newRow("Tele2 Internet package, decoded")
            << "Tele2" << QStringList{"<div class=\"payment-name\">Пакет интернета</div><div>2,5 из 5 ГБ</div>"}
            << QStringList{"Internet=2.5"};
        // The user name needs three alt parts; two yield nothing.
        QTest::newRow("Tele2 user name needs three parts")
            << "Tele2" << QStringList{"user-name <img alt=\"А\"><img alt=\"Б\">"} << QStringList{};
        // The fallback expressions read the third page when the first two are empty.
        QTest::newRow("UTEL fallbacks") << "UTEL"
                                        << QStringList{"", "", "<TD>Ваш баланс: 42.10</TD><TD>Ваш тариф: Базовый</TD>"}
                                        << QStringList{"Balance=42.1", "TarifPlan=Базовый"};
        QTest::newRow("UTEL fallbacks, browser form")
            << "UTEL" << QStringList{"", "", "<td>Ваш баланс: 42.10</td><td>Ваш тариф: Базовый</td>"}
            << QStringList{"Balance=42.1", "TarifPlan=Базовый"};
        QTest::newRow("UTEL too few pages")
            << "UTEL" << QStringList{"a", "b"}
            << QStringList{"ErrorMsg=Ошибка при запросе баланса. Проверьте номер телефона и ПИН-код", "RequestState=3"};
        // The value must end with a CR to be read; "-1 234,567" is rounded to cents, giving
        // -1234.57.
        QTest::newRow("BeeNewLK value without CR") << "BeeNewLK" << QStringList{"Balance:12.5"} << QStringList{};
        QTest::newRow("BeeNewLK comma decimal")
            << "BeeNewLK" << QStringList{"Balance:-1 234,567\r"} << QStringList{"Balance=-1234.57"};
        // Text that is not a number fills no field instead of giving 0.
        QTest::newRow("non-numeric values")
            << "MegafonXml2" << QStringList{"Ваш баланс: <b>много</b> Расходы <BR>n/a "} << QStringList{};
        // An amount outside the Money range leaves Balance unset.
        QTest::newRow("amount out of range")
            << "MegafonUral" << QStringList{"<DIV class=\"balance_good td_def\">1e300 руб.</DIV>"} << QStringList{};
    }
    void rules()
    {
        QFETCH(QString, parser);
        QFETCH(QStringList, input);
        QFETCH(QStringList, expected);
        QCOMPARE(run(parser, input).join(" | "), joined(expected));
    }

    // ParseSignedAmount returns 0 for text it cannot read, the sign alone included, rather than
    // the no-number sentinel.
    void signedAmount_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("expected");
        QTest::newRow("minus and currency") << "-12,50 р" << -12.5;
        QTest::newRow("plus") << "+12,50 р" << 12.5;
        // U+2212 with a no-break space between the thousands reads as -1234.5.
        QTest::newRow("minus sign, no-break space") << "\u22121\u00A0234,5 р" << -1234.5;
        QTest::newRow("currency") << "12 р" << 12.0;
        QTest::newRow("plain") << "5" << 5.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("blanks") << "  " << 0.0;
        QTest::newRow("dash character") << "\u2013 7,25" << -7.25;
        QTest::newRow("sign only") << "-" << 0.0;
        QTest::newRow("thousands blank") << "1 234,5" << 1234.5;
        QTest::newRow("letters") << "abc" << 0.0;
    }
    void signedAmount()
    {
        QFETCH(QString, text);
        QFETCH(double, expected);
        QCOMPARE(ParseSignedAmount(text).toDouble(), expected);
    }

    // A tie at exactly half a cent goes to the even cent in both directions; anything beyond the
    // tie rounds away from zero, for example 12.3451 → 12.35 and -12.3462 → -12.35.
    void roundToCents_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("expected");
        QTest::newRow("tie down to even") << 12.345 << 12.34;
        QTest::newRow("tie up to even") << 12.355 << 12.36;
        QTest::newRow("above tie") << 12.3451 << 12.35;
        QTest::newRow("negative tie") << -12.345 << -12.34;
        QTest::newRow("negative above tie") << -12.3462 << -12.35;
        QTest::newRow("whole") << 7.0 << 7.0;
    }
    void roundToCents()
    {
        QFETCH(double, value);
        QFETCH(double, expected);
        // The comparison is made in Money, so the check covers the exact stored units rather than
        // double noise.
        QCOMPARE(rxp::RoundToCents(Money::fromDouble(value)), Money::fromDouble(expected));
    }

    // A counter of this design that is no integer ends the parse with the parser's prefix.
    void strictSmsCounterFails()
    {
        // 99999999999 does not fit an integer counter; the error message must carry the parser
        // prefix and the offending text.
        TIssa issa;
        try {
            ParseBalance_MegafonNewLK({"</span><span> Осталось 99999999999 SMS </span>"}, issa);
            QFAIL("no error raised");
        } catch (const SdmError &e) {
            QVERIFY2(e.message().startsWith("ParseBalance_MegafonNewLK -- > "), qPrintable(e.message()));
            QVERIFY(e.message().contains("99999999999"));
        }
    }

    // The debug copy is written only when debug.flg exists in the work directory; its contents
    // must be the page's raw bytes, taken back through cp1251.
    void ifon2DebugCopy()
    {
        sdmtest::TempWorkDir dir;
        const QByteArray raw = sdmtest::readBytes(sdmtest::dataPath("parsers/IFon_2/page_utf8.html"));
        const QString page = fromCp1251(raw);
        TIssa issa;
        ParseBalance_IFon_2(page, issa, dir.path());
        // Without the flag file the first parse leaves no copy behind.
        QVERIFY(!QFile::exists(IFon2DebugFilePath(dir.path())));

        sdmtest::writeBytes(dir.file("debug.flg"), QByteArray());
        ParseBalance_IFon_2(page, issa, dir.path());
        QCOMPARE(sdmtest::readBytes(IFon2DebugFilePath(dir.path())), raw); // the page as it came
        // Writing the copy does not stop the fields from being filled.
        QCOMPARE(issa.TarifPlan, QStringLiteral("Смарт Ультра"));

        // A copy that cannot be written fails the parse.
        QFile::remove(IFon2DebugFilePath(dir.path()));
        // A directory created under the copy's name makes writing the copy fail, and that failure
        // raises an SdmError with the parser's prefix.
        QVERIFY(QDir(dir.path()).mkdir("output.sdm.txt"));
        try {
            ParseBalance_IFon_2(page, issa, dir.path());
            QFAIL("no error raised");
        } catch (const SdmError &e) {
            QVERIFY2(e.message().startsWith("BalanceParser_IFon_2.ParseBalance_IFon_2 -- > "), qPrintable(e.message()));
        }
    }

    // The log must hold the entry message, and the closing message must come after it.
    void beeNewLKLogs()
    {
        sdmtest::TempWorkDir dir;
        TLogger logger(dir.file("log.txt"), false);
        TIssa issa;
        ParseBalance_BeeNewLK_1({"Balance:1\r"}, issa, &logger);
        QString log;
        QVERIFY(readTextFile(dir.file("log.txt"), &log));
        const qsizetype in = log.indexOf("Вошли в метод парсинга информации по БиЛайну");
        QVERIFY(in >= 0);
        QVERIFY(log.indexOf("Закончили парсинг") > in);
    }

    // The parsers that expect UTF-8 give the same fields whether the page came in UTF-8 (and
    // was misread as cp1251), was decoded properly, or came in cp1251 after all.
    void utf8ParsersTakeEveryEncoding_data()
    {
        QTest::addColumn<QString>("parser");
        QTest::addColumn<QString>("answer");
        QTest::newRow("IFon_2") << "IFon_2"
                                << "page_utf8.html";
        QTest::newRow("SkyP3") << "SkyP3"
                               << "cabinet";
    }
    // decoded re-reads the misread pages' cp1251 bytes as UTF-8, and cp1251 turns that proper text
    // back into cp1251-decoded text. All three forms must match run() on the misread pages.
    void utf8ParsersTakeEveryEncoding()
    {
        QFETCH(QString, parser);
        QFETCH(QString, answer);
        const QStringList misread = pages(parser + "/" + answer);
        QStringList decoded;
        QStringList cp1251;
        for (const QString &p : misread) {
            decoded << QString::fromUtf8(toCp1251(p));
            cp1251 << fromCp1251(toCp1251(decoded.last()));
        }
        const QStringList expected = run(parser, misread);
        // Requiring more than three fields keeps the comparison from passing on two empty results.
        QVERIFY(expected.size() > 3);
        QCOMPARE(run(parser, decoded), expected);
        QCOMPARE(run(parser, cp1251), expected);
    }

    // The Tele2 expressions that are turned into their UTF-8 form find only UTF-8 pages; the
    // cp1251 form of the calls expression finds the cp1251 page.
    void tele2ExpressionForms()
    {
        // (?s) lets '.' cross line breaks; the lazy ".*?" takes the first count after "Звонки".
        const QString calls = QStringLiteral("(?s)payment-name.*Звонки.*?(\\d+) из.*?мин");
        const QString cpPage = QStringLiteral("<div class=\"payment-name\">Звонки</div><div>200 из 500 мин</div>");
        // utfPage is the UTF-8 bytes of the page seen as cp1251 characters, which is the form
        // Utf8Expression matches.
        const QString utfPage = fromCp1251(cpPage.toUtf8());
        QCOMPARE(rxp::group(rxp::Utf8Expression(calls), utfPage), QStringLiteral("200"));
        QCOMPARE(rxp::group(rxp::Utf8Expression(calls), cpPage), QString());
        QCOMPARE(rxp::group(calls, cpPage), QStringLiteral("200"));
        // The parser itself finds the minutes in both page forms.
        QCOMPARE(run("Tele2", {utfPage}), QStringList{"Minutes=200"});
        QCOMPARE(run("Tele2", {cpPage}), QStringList{"Minutes=200"});
    }

    // Every parser, every fixture cut short at many places: no exception, and an error in
    // ErrorMsg always comes with RequestState 3.
    void truncatedAnswers()
    {
        // For every parser, case and page count n, the earlier pages stay whole and the n-th is
        // cut every 7 characters from 0, so an empty last page is tried as well; an exception that
        // escaped would end the test.
        for (auto it = parsers().cbegin(); it != parsers().cend(); ++it) {
            const QStringList all = cases(it.key());
            QVERIFY2(!all.isEmpty(), qPrintable(it.key()));
            for (const QString &c : all) {
                const QStringList full = pages(it.key() + "/" + c);
                for (int n = 1; n <= full.size(); ++n) {
                    const QString last = full.at(n - 1);
                    for (int cut = 0; cut < last.size(); cut += 7) {
                        QStringList input = full.mid(0, n - 1);
                        input << last.left(cut);
                        TIssa issa;
                        it.value()(input, issa);
                        // An ErrorMsg is allowed only together with RequestFailedUser.
                        QVERIFY(issa.ErrorMsg.isEmpty() || issa.RequestState == RequestFailedUser);
                    }
                }
            }
        }
    }

    // No pages, one empty page and three empty pages must fill nothing unless the parser reports a
    // failed request.
    void emptyInputFillsNothing()
    {
        for (auto it = parsers().cbegin(); it != parsers().cend(); ++it) {
            // The failure message names the parser and the fields it filled.
            for (const QStringList &input : {QStringList{}, QStringList{""}, QStringList{"", "", ""}}) {
                TIssa issa;
                it.value()(input, issa);
                const QStringList result = filled(issa);
                QVERIFY2(result.isEmpty() || issa.RequestState == RequestFailedUser,
                         qPrintable(it.key() + ": " + result.join(" | ")));
            }
        }
    }

    // Megabytes of anchors that never complete a match: the expressions must give up rather
    // than backtrack for ever.
    void hugeHostileAnswers()
    {
        // About 2 million characters of repeated anchor text and about 1 million of
        // blank-separated digits, built to give the expressions many partial matches.
        QString anchors;
        while (anchors.size() < 2000000)
            anchors += QStringLiteral(
                "<p>Баланс</p><h4> lk_header_balance > > Минуты на домашн Общий объём Интернет< SMS Осталось 1 "
                "user-name alt=\"x\" tariff-name payment-name Интернет 5 из Звонки 7 из Пакет интернета > "
                "rate-plans > > Тарифный план\n Кредитный лимит:\n Статус абонента:\n <span class first 1 "
                "Баланс лицевого счёта\n id=balancefornumber >1 \"balance\": Balance: private-office-info > Тариф > "
                ">Доступно по условиям тарифа 5 ГБ мин 1 Ваш баланс > Расходы <BR> title_total итого: 1 class=balance "
                "> "
                "js-total-amount > bonus.png > costs > > lblLitsevoySchet > txtLoginName title=\" <DIV class=td_def> "
                "<DIV class=inside-tbl> Начислено за звонки: Текущий тарифный план: <NOBR> ui-avatar-field <h4> ");
        QString numbers;
        while (numbers.size() < 1000000)
            numbers += QStringLiteral("<span>1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3</span> / 1 2 3 4 5 x ");
        for (auto it = parsers().cbegin(); it != parsers().cend(); ++it) {
            for (const QString &answer : {anchors, numbers}) {
                TIssa issa;
                // The same answer is given as three pages, so parsers that read later pages see it
                // as well; none may set an error.
                it.value()({answer, answer, answer}, issa);
                QVERIFY(issa.ErrorMsg.isEmpty());
            }
        }
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TstRegexParsers)
#include "tst_regexparsers.moc"
