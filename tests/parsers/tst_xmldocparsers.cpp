// The XML-document and tagged-answer parsers over answers written in tests/data/parsers/.
#include "ParserCases.h"
#include "accounts/Options.h"
#include "parsers/BalanceParser_AltPh.h"
#include "parsers/BalanceParser_Emkah.h"
#include "parsers/BalanceParser_IFon.h"
#include "parsers/BalanceParser_IssaPlugin.h"
#include "parsers/BalanceParser_LanB.h"
#include "parsers/BalanceParser_ShupkarXML.h"
#include "parsers/BalanceParser_SkyLink.h"
#include "parsers/BalanceParser_SkyM.h"
#include "parsers/BalanceParser_SkylinkSpb.h"
#include "parsers/BalanceParser_SonetXml.h"
#include "parsers/BalanceParser_XmlDoc_Shared.h"
#include "parsers/BalanceParser_YarGSM.h"
#include "util/IniFile.h"
#include "util/SdmError.h"

#include <QtTest>

using namespace sdm;
using namespace parsercases;

namespace {

// Wraps a parser that reads one answer string as a Parser over a page list. It hands on only the
// first page. For an empty list, QStringList::value(0) gives an empty QString, so such parsers
// still run and never index out of range.
Parser onePage(void (*parse)(const QString &, TIssa &))
{
    return [parse](const QStringList &p, TIssa &r) { parse(p.value(0), r); };
}

// The message options and boxes of the St Petersburg parser, kept apart from the tests that
// look at them.
IniFile &scratchOptions()
{
    // A function-local static: built on the first call and shared by every SkylinkSpb run that
    // goes through parsers(). Messages stored by one data row are therefore still there for later
    // rows. This cannot show a box, because the callback passed beside it is empty.
    static IniFile ini;
    return ini;
}

// Maps the parser names used in the data rows to a common Parser call, so the tests can pick a
// parser by its name.
const QMap<QString, Parser> &parsers()
{
    // Built once. Each entry adapts its parser's own signature: SkyM already takes the page list,
    // and SkylinkSpb gets the shared scratch options and no message callback. LanB gets the alias
    // "2002", which picks the agreement that the "LanB agreement by alias" fixture expects.
    static const QMap<QString, Parser> all = {
        {"IFon", onePage(ParseBalance_IFon)},
        {"ShupkarXML", onePage(ParseBalance_ShupkarXml)},
        {"SonetXml", onePage(ParseBalance_SonetXml)},
        {"SkyLink", onePage(ParseBalance_SkylinkXml)},
        {"SkylinkSpb",
         [](const QStringList &p, TIssa &r) { ParseBalance_SkylinkSpb(p.value(0), r, scratchOptions(), {}); }},
        {"Emkah", onePage(ParseBalance_EmkahXml)},
        {"YarGSM", onePage(ParseBalance_YarGSM)},
        {"AltPh", onePage(ParseBalance_AltPh)},
        {"SkyM", ParseBalance_SkyM},
        {"LanB", [](const QStringList &p, TIssa &r) { ParseBalance_LanB(p, QStringLiteral("2002"), r); }},
        {"IssaPlugin", onePage(ParseBalance_IssaPlugin)},
    };
    return all;
}

// The parsers that load the answer as an XML document, and their error prefixes.
const QMap<QString, QString> &documentParsers()
{
    // The prefix is what every SdmError message from that parser must start with (see
    // malformedDocuments and truncatedAnswers). Parsers missing from this map get an empty prefix
    // from value(). Because truncatedAnswers requires a non-empty prefix, any SdmError thrown by
    // one of them fails the test there.
    static const QMap<QString, QString> all = {
        {"IFon", "BalanceParser_IFon.ParseBalance_IFon -- > "},
        {"ShupkarXML", "BalanceParser_ShupkarXML.ParseBalance_ShupkarXml -- > "},
        {"SonetXml", "BalanceParser_SonetXml.ParseBalance_SonetXml -- > "},
        {"SkyLink", "BalanceParser_SkyLink.ParseBalance_SkylinkXml -- > "},
        {"SkylinkSpb", "BalanceParser_SkylinkSpb.ParseBalance_SkylinkSpb -- > "},
        {"Emkah", "BalanceParser_Emkah.ParseBalance_EmkahXml -- > "},
    };
    return all;
}

// Parses into the record from usedRecord(), not a blank one. The error rows show that its SMS=5
// survives an error, while successful answers clear it. filled() then gives the set fields as
// "Name=value" strings.
QStringList run(const QString &parser, const QStringList &pages)
{
    TIssa issa = usedRecord();
    parsers().value(parser)(pages, issa);
    return filled(issa);
}

// Puts a windows-1251 XML declaration and a CRLF in front of a body, so the rules rows can write
// bare element markup.
QString xml(const QString &body)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n") + body;
}

// Collects every operator message the SkylinkSpb parser shows, as "title: text", so the tests can
// count and compare the boxes.
struct TShown
{
    QStringList boxes;
    TShowOperatorMessage recorder()
    {
        // The lambda captures this: the recorder must not be called after its TShown is gone. Each
        // test keeps both in the same scope.
        return [this](const QString &title, const QString &text) { boxes << title + ": " + text; };
    }
};

// The title that every SkylinkSpb box carries; expected box strings are built as kSpbTitle + ": "
// + text.
const QString kSpbTitle = QStringLiteral("Сообщение от оператора Скайлинк-С.Петербург");

} // namespace

// QtTest runs each private slot as a test. A slot ending in _data supplies the rows for the slot
// of the same name without the suffix.
class TstXmlDocParsers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row names a parser, a fixture file under that parser's folder and the fields expected
    // to be set after parsing it. For SkyM the file name stands for a set of pages.
    void fixtures_data()
    {
        QTest::addColumn<QString>("parser");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("expected");

        // The plan is the first text of its markup, whatever follows it.
        QTest::newRow("IFon answer") << "IFon"
                                     << "answer.xml" << QStringList{"UserName=Иванов И.И.", "PhoneReal=79001234567",
                                                                    "LicSchet=112233",      "Balance=-45.5",
                                                                    "TarifPlan=Базовый",    "BlockStatus=Активна"};
        // A decimal comma.
        QTest::newRow("IFon other names")
            << "IFon"
            << "answer_c_names.xml"
            << QStringList{"UserName=ООО Айфон", "LicSchet=C-9", "Balance=12.5", "TarifPlan=Корпоративный"};
        // Errors come before the reset: the old record stays.
        QTest::newRow("IFon denied") << "IFon"
                                     << "denied.xml"
                                     << QStringList{"ErrorMsg=Неверный пароль", "RequestState=3", "SMS=5"};
        // Minutes and seconds come out as separate fields; "47" and "30" are split by the parser,
        // not by the test.
        QTest::newRow("Shupkar answer") << "ShupkarXML"
                                        << "answer.xml" << QStringList{"UserName=Чувашов Пётр",
                                                                       "LicSchet=210001",
                                                                       "Balance=88.15",
                                                                       "Minutes=47",
                                                                       "Seconds=30",
                                                                       "TarifPlan=Чебоксары Город",
                                                                       "BlockStatus=Активен"};
        QTest::newRow("Shupkar error") << "ShupkarXML"
                                       << "error.xml"
                                       << QStringList{"ErrorMsg=Неверный PIN", "RequestState=3", "SMS=5"};
        QTest::newRow("Sonet answer")
            << "SonetXml"
            << "answer.xml" << QStringList{"UserName=Соколов А.", "TarifPlan=Сонет-Город", "BlockStatus=Не блокирован",
                                           "Balance=123.45",      "Minutes=100",           "Seconds=20",
                                           "MinSonet=10.5",       "MinLocal=5.75"};
        QTest::newRow("Sonet error") << "SonetXml"
                                     << "error.xml"
                                     << QStringList{"ErrorMsg=Абонент не найден", "RequestState=3", "SMS=5"};
        // Internet is reported without a unit here, as a plain number.
        QTest::newRow("Skylink answer") << "SkyLink"
                                        << "answer.xml"
                                        << QStringList{"Balance=310.5", "TurnOffStr=05.02.2018", "Average=15",
                                                       "Minutes=120", "Internet=2048"};
        QTest::newRow("Skylink error") << "SkyLink"
                                       << "error.xml"
                                       << QStringList{"ErrorMsg=Неверный пароль. Проверьте номер телефона и пароль!",
                                                      "RequestState=3", "SMS=5"};
        // The fullest fixture: the same answer also feeds the message and NewUrl tests below.
        QTest::newRow("SkylinkSpb answer") << "SkylinkSpb"
                                           << "answer.xml"
                                           << QStringList{"UserName=Петербургский П.",
                                                          "PhoneReal=9217654321",
                                                          "LicSchet=500100",
                                                          "Contract=Д-77",
                                                          "TarifPlan=Нева",
                                                          "BlockStatus=Активен",
                                                          "Balance=75.25",
                                                          "Minutes=300",
                                                          "SpendMin=12.5",
                                                          "SMS=14",
                                                          "SMS_RUB=7.7",
                                                          "Internet=10240",
                                                          "InternetRUB=33.5"};
        QTest::newRow("SkylinkSpb error")
            << "SkylinkSpb"
            << "error.xml" << QStringList{"ErrorMsg=Номер не обслуживается", "RequestState=3", "SMS=5"};
        // Only the balance is read from an Emkah answer.
        QTest::newRow("Emkah answer") << "Emkah"
                                      << "answer.xml" << QStringList{"Balance=19.99"};
        QTest::newRow("Emkah error") << "Emkah"
                                     << "error.xml" << QStringList{"ErrorMsg=Нет доступа", "RequestState=3", "SMS=5"};
        // This row and the browser-form row further down expect identical fields: only the tag
        // spelling differs between the two answers.
        QTest::newRow("YarGSM answer") << "YarGSM"
                                       << "answer.html" << QStringList{"UserName=Ярославцев Я.",
                                                                       "LicSchet=760011",
                                                                       "Balance=64.3",
                                                                       "SMS=12",
                                                                       "Minutes=34",
                                                                       "Seconds=56",
                                                                       "TarifPlan=Ярославль Базовый",
                                                                       "BlockStatus=Активен"};
        QTest::newRow("YarGSM error") << "YarGSM"
                                      << "error.html"
                                      << QStringList{"ErrorMsg=Неверный пароль", "RequestState=3", "SMS=5"};
        // The answers as the current browser serialises them: tag names in lower case.
        QTest::newRow("YarGSM answer, browser form")
            << "YarGSM"
            << "answer_browser.html" << QStringList{"UserName=Ярославцев Я.",
                                                    "LicSchet=760011",
                                                    "Balance=64.3",
                                                    "SMS=12",
                                                    "Minutes=34",
                                                    "Seconds=56",
                                                    "TarifPlan=Ярославль Базовый",
                                                    "BlockStatus=Активен"};
        QTest::newRow("YarGSM error, browser form")
            << "YarGSM"
            << "error_browser.html" << QStringList{"ErrorMsg=Неверный пароль", "RequestState=3", "SMS=5"};
        // AltPh errors below carry no SMS=5, unlike the XML parsers' errors. So these errors do
        // not keep the old record the way the others do.
        QTest::newRow("AltPh answer") << "AltPh"
                                      << "answer.html" << QStringList{"Balance=1234.5", "Minutes=75", "Recomend=2.35"};
        QTest::newRow("AltPh error") << "AltPh"
                                     << "error.html" << QStringList{"ErrorMsg=Неверный номер", "RequestState=3"};
        QTest::newRow("AltPh answer, browser form")
            << "AltPh"
            << "answer_browser.html" << QStringList{"Balance=1234.5", "Minutes=75", "Recomend=2.35"};
        QTest::newRow("AltPh error, browser form")
            << "AltPh"
            << "error_browser.html" << QStringList{"ErrorMsg=Неверный номер", "RequestState=3"};
        // "ОК" in Cyrillic letters is no error; "1'30" and "2'45" add up to 4:15; the
        // address page is ignored although it names a balance.
        QTest::newRow("SkyM answers") << "SkyM"
                                      << "answers"
                                      << QStringList{"Balance=150.75", "UserName=Москвин М.", "TarifPlan=Москва 200",
                                                     "Average=12.5",   "Internet=100.5",      "Minutes=4",
                                                     "Seconds=15"};
        // Pages before the status page are read, pages after it are not.
        QTest::newRow("SkyM error") << "SkyM"
                                    << "error"
                                    << QStringList{"Balance=5", "ErrorMsg=Неверный пароль", "RequestState=3"};
        // LicSchet equals the alias passed in parsers(), which is how this agreement was picked
        // out of several.
        QTest::newRow("LanB agreement by alias")
            << "LanB"
            << "answer.xml" << QStringList{"UserName=ООО Линк", "LicSchet=2002", "Balance=340.25", "Currenc=руб",
                                           "Internet=1500",     "Minutes=62",    "Seconds=3"};
        // The older answer layout has no minutes, and its currency text keeps its trailing dot.
        QTest::newRow("LanB legacy") << "LanB"
                                     << "legacy.xml"
                                     << QStringList{"UserName=Старый Формат", "LicSchet=A-17", "Balance=55.5",
                                                    "Internet=123.4", "Currenc=руб."};
        QTest::newRow("LanB denied") << "LanB"
                                     << "denied.xml" << QStringList{"ErrorMsg=Ошибка аутентификации", "RequestState=3"};
        // One tagged answer can fill many fields, including free text in AnyString and a second
        // date in BeeExpired.
        QTest::newRow("IssaPlugin answer") << "IssaPlugin"
                                           << "answer.txt" << QStringList{"Balance=123.45",
                                                                          "LicSchet=LS-1",
                                                                          "UserName=Плагинов П.",
                                                                          "TarifPlan=Внешний",
                                                                          "TurnOffStr=31.12.2018",
                                                                          "BlockStatus=Активен",
                                                                          "AnyString=любой текст",
                                                                          "Minutes=10",
                                                                          "Seconds=5",
                                                                          "Internet=1.5",
                                                                          "BeeExpired=01.06.2018"};
        // Only the error, as a passing failure; the rest of the record as it was.
        QTest::newRow("IssaPlugin error")
            << "IssaPlugin"
            << "error.txt" << QStringList{"ErrorMsg=Нет связи", "RequestState=2", "SMS=5"};
    }
    // Loads the fixture through pages() and runs the named parser on a used record, so the test
    // also shows which fields an error leaves behind.
    void fixtures()
    {
        QFETCH(QString, parser);
        QFETCH(QString, answer);
        QFETCH(QStringList, expected);
        TIssa issa = usedRecord();
        parsers().value(parser)(pages(parser + "/" + answer), issa);
        // Both sides are joined into one string, so a mismatch prints the whole field lists at
        // once instead of only the first differing item.
        QCOMPARE(filled(issa).join(" | "), joined(expected));
        // The record's own page list must come out as {"page"} for every parser and every fixture,
        // whether the parse succeeded or failed.
        QCOMPARE(issa.Pages, QStringList{"page"});
    }

    // Small hand-written inputs, each aimed at a single rule of one parser. An empty expected list
    // means the record was reset and no field was found.
    void rules_data()
    {
        QTest::addColumn<QString>("parser");
        QTest::addColumn<QStringList>("input");
        QTest::addColumn<QStringList>("expected");

        // The field from the used record that survives an error, added to the expected list of
        // each error row.
        const QString kept = "SMS=5";
        // When a required node is missing, the parser reports that node by name in the error
        // message.
        QTest::newRow("IFon no context1")
            << "IFon" << QStringList{xml("<r><data/></r>")}
            << QStringList{"ErrorMsg=not found node \"context1\"", "RequestState=3", kept};
        QTest::newRow("IFon no data") << "IFon" << QStringList{xml("<r><context1><Data/></context1></r>")}
                                      << QStringList{"ErrorMsg=not found node \"data\"", "RequestState=3", kept};
        // A locked element inside data is taken as an error whose message is the element's name.
        QTest::newRow("IFon locked") << "IFon" << QStringList{xml("<r><context1><data><locked/></data></context1></r>")}
                                     << QStringList{"ErrorMsg=locked", "RequestState=3", kept};
        QTest::newRow("IFon no data element")
            << "IFon" << QStringList{xml("<r><context1><data><item name=\"Data\"/></data></context1></r>")}
            << QStringList{"ErrorMsg=Неправильный формат данных", "RequestState=3", kept};
        // An error element without a text must not pass for a success.
        QTest::newRow("Shupkar empty error")
            << "ShupkarXML" << QStringList{xml("<A><ERROR/><GET_TARPLAN>x</GET_TARPLAN></A>")}
            << QStringList{"ErrorMsg=Оператор сообщил об ошибке без описания", "RequestState=3", kept};
        // A balance that is no number sets no field and raises no error. The remainder in the same
        // answer is not reported either.
        QTest::newRow("Shupkar non-numeric")
            << "ShupkarXML"
            << QStringList{xml("<A><GET_BALANCE><BALANCE>много</BALANCE></GET_BALANCE>"
                               "<GET_NON_STOP_REMAINDER><REMAINDER_MIN>1.5</REMAINDER_MIN>"
                               "</GET_NON_STOP_REMAINDER></A>")}
            << QStringList{};
        // Nothing is found and no error is raised: ERROR and Saldo are not the names this parser
        // looks for, since the match is case-sensitive.
        QTest::newRow("element names are case-sensitive")
            << "Emkah" << QStringList{xml("<e><respond><ERROR>x</ERROR><Saldo>5</Saldo></respond></e>")}
            << QStringList{};
        // A return code of 0 is no error, and the balance beside it is read.
        QTest::newRow("Skylink code 0 parses")
            << "SkyLink" << QStringList{xml("<R><RET_CODE>0</RET_CODE><BALANCE>1</BALANCE></R>")}
            << QStringList{"Balance=1"};
        // A non-zero code without an error text still fails, with a fixed message that asks the
        // user to check the number and password.
        QTest::newRow("Skylink code 5 without text")
            << "SkyLink" << QStringList{xml("<R><RET_CODE>5</RET_CODE></R>")}
            << QStringList{"ErrorMsg=Проверьте номер телефона и пароль", "RequestState=3", kept};
        // A DEBIT of 0 yields neither the block date nor an average, so nothing is set.
        QTest::newRow("Skylink no charge, no date")
            << "SkyLink" << QStringList{xml("<R><BLOCK_DATE>01.01.2018</BLOCK_DATE><DEBIT>0</DEBIT></R>")}
            << QStringList{};
        QTest::newRow("Skylink block date kept without DATE")
            << "SkyLink" << QStringList{xml("<R><BLOCK_DATE>01.01.2018</BLOCK_DATE><DEBIT>3</DEBIT></R>")}
            << QStringList{"TurnOffStr=01.01.2018", "Average=0.1"};
        // An answer with ERROR 0 and no groups is a success with no fields: the record is reset
        // and stays empty.
        QTest::newRow("SkylinkSpb without groups")
            << "SkylinkSpb" << QStringList{xml("<R><ERROR>0</ERROR></R>")} << QStringList{};
        // The leading letters of a tag name are not looked at, and its letter case is not either.
        QTest::newRow("YarGSM only last letters matter, in either case")
            << "YarGSM" << QStringList{"<XBALANCE>5,5</BALANCE><tarif>x</tarif><Block_Status>y</BLOCK_status>"}
            << QStringList{"Balance=5.5", "TarifPlan=x", "BlockStatus=y"};
        // Same rule as the Shupkar row above: an empty error element is still an error.
        QTest::newRow("AltPh empty error")
            << "AltPh" << QStringList{"<ERROR></ERROR>"}
            << QStringList{"ErrorMsg=Оператор сообщил об ошибке без описания", "RequestState=3"};
        // The Latin "OK" in ERR_MSG counts as no error, like the Cyrillic one in the fixture. So
        // the second page's balance is read.
        QTest::newRow("SkyM Latin OK") << "SkyM"
                                       << QStringList{"<OperCode/><ERR_MSG>OK</ERR_MSG>", "<Balance>7</BALANCE>"}
                                       << QStringList{"Balance=7"};
        // "0'150" reads as 0 minutes and 150 seconds, carried to 2:30. Adding the 7 minutes of
        // B_MIN gives 9 minutes and 30 seconds.
        QTest::newRow("SkyM minutes carry") << "SkyM"
                                            << QStringList{"MinInternet\n<PARAMNAME_ENGL>A_MIN\n\n<v>0'150</v>\n"
                                                           "<PARAMNAME_ENGL>B_MIN\n\n7"}
                                            << QStringList{"Minutes=9", "Seconds=30"};
        // Replacing every "2002" makes the alias match no agreement, so the first agreement, 1001,
        // is read instead of failing.
        QTest::newRow("LanB alias not found reads the first")
            << "LanB" << pages("LanB/answer.xml").replaceInStrings("2002", "3003")
            << QStringList{"UserName=ООО Линк", "LicSchet=1001", "Balance=-20.5", "Currenc=руб", "Internet=700"};
        // The first page is the answer, for the legacy format and the errors too; pages
        // after it are not read.
        QTest::newRow("LanB answer is the first page")
            << "LanB" << pages("LanB/answer.xml") + pages("LanB/legacy.xml")
            << QStringList{"UserName=ООО Линк", "LicSchet=2002", "Balance=340.25", "Currenc=руб",
                           "Internet=1500",     "Minutes=62",    "Seconds=3"};
        QTest::newRow("LanB legacy answer is the first page")
            << "LanB" << pages("LanB/legacy.xml") + pages("LanB/answer.xml")
            << QStringList{"UserName=Старый Формат", "LicSchet=A-17", "Balance=55.5", "Currenc=руб.", "Internet=123.4"};
        QTest::newRow("LanB denied is the first page")
            << "LanB" << pages("LanB/denied.xml") + pages("LanB/answer.xml")
            << QStringList{"ErrorMsg=Ошибка аутентификации", "RequestState=3"};
        // With no page at all, LanB fails with its generic request error. The message keeps its
        // trailing space.
        QTest::newRow("LanB no pages") << "LanB" << QStringList{}
                                       << QStringList{"ErrorMsg=Ошибка при запросе баланса. ", "RequestState=3"};
        // Only an auth value of 1 lets LanB go on; any other digit is an authentication error,
        // even with a balance present.
        QTest::newRow("LanB auth digit not 1") << "LanB" << QStringList{"<auth>2</auth><balance>5</balance>"}
                                               << QStringList{"ErrorMsg=Ошибка аутентификации", "RequestState=3"};
        // IssaPlugin accepts a decimal comma and stores the balance with a dot.
        QTest::newRow("IssaPlugin decimal comma")
            << "IssaPlugin" << QStringList{"<Balance>12,5</Balance>"} << QStringList{"Balance=12.5"};
        // Text values keep their spaces, and the lower-case balance tag is ignored. The Min value
        // " 3" still reads as the number 3.
        QTest::newRow("IssaPlugin untrimmed, case-sensitive")
            << "IssaPlugin" << QStringList{"<UserName> Я </UserName><balance>5</balance><Min> 3</Min>"}
            << QStringList{"UserName= Я ", "Minutes=3"};
        // An empty Error element is ignored, and the answer is parsed as a success.
        QTest::newRow("IssaPlugin empty error is none")
            << "IssaPlugin" << QStringList{"<Error></Error><Balance>2</Balance>"} << QStringList{"Balance=2"};
    }
    // Goes through run(), so every row starts from the used record.
    void rules()
    {
        QFETCH(QString, parser);
        QFETCH(QStringList, input);
        QFETCH(QStringList, expected);
        QCOMPARE(run(parser, input).join(" | "), joined(expected));
    }

    // The alias is an expression of its own; one that does not compile picks the first
    // agreement instead of failing the query.
    void lanBAliasAsExpression_data()
    {
        QTest::addColumn<QString>("alias");
        QTest::addColumn<QString>("licSchet");
        // The alias is matched as a regular expression, so "20\\d2" (the pattern 20\d2) picks
        // agreement 2002 just as the exact text does.
        QTest::newRow("exact") << "2002"
                               << "2002";
        QTest::newRow("pattern") << "20\\d2"
                                 << "2002";
        // "20(02" has an unclosed group, so it does not compile. The parser falls back to the
        // first agreement, 1001.
        QTest::newRow("broken expression") << "20(02"
                                           << "1001";
        QTest::newRow("empty") << ""
                               << "1001";
    }
    void lanBAliasAsExpression()
    {
        QFETCH(QString, alias);
        QFETCH(QString, licSchet);
        // A fresh record, so ErrorMsg can only have been set by this parse.
        TIssa issa;
        ParseBalance_LanB(pages("LanB/answer.xml"), alias, issa);
        QCOMPARE(issa.LicSchet, licSchet);
        QVERIFY(issa.ErrorMsg.isEmpty());
    }

    // The answer is the record's own list in the engine: the reset must not lose it.
    void pagesOfTheRecordItself()
    {
        // The record's own Pages member is passed as the input while the same record is also the
        // output. The parser must read the pages before its reset clears them, or the expected
        // values would be lost.
        TIssa issa;
        issa.Pages = pages("SkyM/answers");
        ParseBalance_SkyM(issa.Pages, issa);
        QCOMPARE(issa.UserName, QStringLiteral("Москвин М."));
        // Checks the same aliasing for LanB, with a second answer loaded into the same record.
        issa.Pages = pages("LanB/answer.xml");
        ParseBalance_LanB(issa.Pages, "2002", issa);
        QCOMPARE(issa.LicSchet, QStringLiteral("2002"));
    }

    // Each test uses its own IniFile, so the message stored under Pelorin/CompanyMessage starts
    // empty and the expected box counts are exact.
    void spbOperatorMessageOnce()
    {
        IniFile options;
        TShown shown;
        const QString answer = pages("SkylinkSpb/answer.xml").value(0);
        TIssa issa;
        ParseBalance_SkylinkSpb(answer, issa, options, shown.recorder());
        // The second identical answer finds the same text already stored, so no box is added.
        ParseBalance_SkylinkSpb(answer, issa, options, shown.recorder());
        QCOMPARE(shown.boxes, QStringList{kSpbTitle + ": С 1 марта новые тарифы"});
        QCOMPARE(options.readString("Pelorin", "CompanyMessage"), QStringLiteral("С 1 марта новые тарифы"));

        // Letter case alone is no new message; a changed text is shown again.
        ParseBalance_SkylinkSpb(QString(answer).replace("новые тарифы", "НОВЫЕ ТАРИФЫ"), issa, options,
                                shown.recorder());
        // The text differs only in letter case from the stored one, so it is not shown again.
        QCOMPARE(shown.boxes.size(), 1);
        // A real change in the text is shown once more and replaces the stored text.
        ParseBalance_SkylinkSpb(QString(answer).replace("1 марта", "1 апреля"), issa, options, shown.recorder());
        QCOMPARE(shown.boxes.size(), 2);
        QCOMPARE(options.readString("Pelorin", "CompanyMessage"), QStringLiteral("С 1 апреля новые тарифы"));

        // No message: nothing shown, the stored one stays.
        ParseBalance_SkylinkSpb(xml("<R><ERROR>0</ERROR></R>"), issa, options, shown.recorder());
        // An answer without a message neither shows a box nor clears the stored text.
        QCOMPARE(shown.boxes.size(), 2);
        QCOMPARE(options.readString("Pelorin", "CompanyMessage"), QStringLiteral("С 1 апреля новые тарифы"));
    }

    // A message of several lines stays one value of the options file, and is still shown once.
    void spbMessageOfSeveralLines()
    {
        // The CRLF breaks and the "[Fonts]" line inside the message are what could split an
        // options file into new lines and sections.
        IniFile options;
        TShown shown;
        const QString answer = xml("<R><COMPANY_MESSAGE>Внимание!\r\n[Fonts]\r\nMainMenuFont=x</COMPANY_MESSAGE></R>");
        TIssa issa;
        ParseBalance_SkylinkSpb(answer, issa, options, shown.recorder());
        ParseBalance_SkylinkSpb(answer, issa, options, shown.recorder());
        // In the box, each CRLF becomes a plain "\n".
        QCOMPARE(shown.boxes, QStringList{kSpbTitle + ": Внимание!\n[Fonts]\nMainMenuFont=x"});
        IniFile reread;
        // Re-reading the saved text proves that the message stayed inside its one key: the only
        // section is Pelorin.
        reread.setText(options.text());
        QCOMPARE(reread.sections(), QStringList{"Pelorin"});
        // In the stored value, every line break becomes a single space.
        QCOMPARE(reread.readString("Pelorin", "CompanyMessage"), QStringLiteral("Внимание! [Fonts] MainMenuFont=x"));

        // A sign the options file cannot hold is stored as "?"; the message still shows once.
        const QString rouble = xml(QStringLiteral("<R><COMPANY_MESSAGE>Тариф 300 ₽</COMPANY_MESSAGE></R>"));
        // The rouble sign cannot be stored in the options file, so the stored text ends in "?".
        // The second call must still count it as already shown, even though the stored and
        // received texts differ.
        ParseBalance_SkylinkSpb(rouble, issa, options, shown.recorder());
        ParseBalance_SkylinkSpb(rouble, issa, options, shown.recorder());
        QCOMPARE(shown.boxes.size(), 2);
        QCOMPARE(shown.boxes.last(), kSpbTitle + QStringLiteral(": Тариф 300 ₽"));
        QCOMPARE(options.readString("Pelorin", "CompanyMessage"), QStringLiteral("Тариф 300 ?"));
    }

    // The NewUrl option is stored in a scrambled form, and UnscrambleNewUrl must turn it back into
    // the address from the answer.
    void spbNewUrlScrambled()
    {
        IniFile options;
        TIssa issa;
        ParseBalance_SkylinkSpb(pages("SkylinkSpb/answer.xml").value(0), issa, options, {});
        const QString stored = options.readString("Pelorin", "NewUrl");
        QCOMPARE(stored.left(4), QStringLiteral("978B")); // "h" = 0x68, inverted 0x97; "t" = 0x74 -> 0x8B
        QString url;
        QVERIFY(UnscrambleNewUrl(stored, &url));
        QCOMPARE(url, QStringLiteral("https://new.example/issa"));
        // An error answer touches no option.
        IniFile untouched;
        // The error fixture is parsed into a new, empty IniFile, which must still have no section
        // afterwards.
        ParseBalance_SkylinkSpb(pages("SkylinkSpb/error.xml").value(0), issa, untouched, {});
        QVERIFY(untouched.sections().isEmpty());
    }

    // Answers that are no XML (or cut short) raise the loader's error behind the parser's prefix.
    void malformedDocuments()
    {
        // The last one expands its entities to gigabytes.
        QString laughs = QStringLiteral("<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY l0 \"lollollollol\">");
        for (int i = 1; i < 10; ++i)
            laughs
                += QStringLiteral("<!ENTITY l%1 \"%2\">").arg(i).arg(QStringLiteral("&l%1;").arg(i - 1).repeated(10));
        laughs += QStringLiteral("]><R><ERROR>0</ERROR><BALANCE>&l9;</BALANCE></R>");
        // Empty text, plain text, crossed tags, an undefined entity, two root elements and the
        // entity expansion. Each must be rejected by every XML-document parser.
        const QStringList broken = {QString(), "not xml", "<a><b></a>", "<a>&bogus;</a>", "<a/><b/>", laughs};
        // Only the parsers that load a DOM are checked here; the text-matching parsers are covered
        // by truncatedAnswers and hugeAnswers.
        for (auto it = documentParsers().cbegin(); it != documentParsers().cend(); ++it) {
            for (const QString &answer : broken) {
                TIssa issa = usedRecord();
                try {
                    parsers().value(it.key())({answer}, issa);
                    // Reached only if the parser returned normally, and it names the parser and
                    // the answer it accepted.
                    QFAIL(qPrintable(it.key() + " accepted " + answer));
                } catch (const SdmError &e) {
                    QVERIFY2(e.message().startsWith(it.value()), qPrintable(e.message()));
                }
                // The throw must come before the record is touched: the used record's fields are
                // all unchanged.
                QCOMPARE(filled(issa), usedRecordFields());
            }
        }
    }

    // Every parser, every fixture cut short at many places: a wrapped error at most, never a
    // crash, and an error in ErrorMsg always comes with RequestState 2 or 3.
    void truncatedAnswers()
    {
        // For every parser, cases() lists its fixtures. Every page except the last is kept whole,
        // and the last is cut at 0, 3, 6 and so on characters.
        for (auto it = parsers().cbegin(); it != parsers().cend(); ++it) {
            // Empty for the text-matching parsers, so any SdmError from one of them fails the
            // check below.
            const QString prefix = documentParsers().value(it.key());
            for (const QString &c : cases(it.key())) {
                const QStringList full = pages(it.key() + "/" + c);
                const QString last = full.last();
                for (int cut = 0; cut < last.size(); cut += 3) {
                    QStringList input = full.mid(0, full.size() - 1);
                    input << last.left(cut);
                    // A blank record on each cut, so a field or error from one cut cannot carry
                    // into the next.
                    TIssa issa;
                    try {
                        it.value()(input, issa);
                    } catch (const SdmError &e) {
                        QVERIFY2(!prefix.isEmpty() && e.message().startsWith(prefix), qPrintable(e.message()));
                        continue;
                    }
                    // Without a throw, a set ErrorMsg must come with a failed RequestState:
                    // RequestFailedPassing or higher.
                    QVERIFY(issa.ErrorMsg.isEmpty() || issa.RequestState >= RequestFailedPassing);
                }
            }
        }
    }

    void hugeAnswers()
    {
        // Megabytes of well-formed elements: read, and the value after them found.
        QString wide = QStringLiteral("<R>");
        while (wide.size() < 3000000)
            wide += QStringLiteral("<X>1</X>");
        wide += QStringLiteral("<BALANCE>5</BALANCE><GET_BALANCE><BALANCE>6</BALANCE></GET_BALANCE></R>");
        // SkyLink takes the BALANCE that is a direct child of the root, giving 5.
        QCOMPARE(run("SkyLink", {wide}), QStringList{"Balance=5"});
        // Shupkar takes the BALANCE inside GET_BALANCE, giving 6. So each parser looks at its own
        // path, not at the first BALANCE in the document.
        QCOMPARE(run("ShupkarXML", {wide}), QStringList{"Balance=6"});

        // A document nested deeper than any answer is refused at once.
        QString deep;
        // 300,000 unclosed elements, far past xmldoc::kMaxDepth. Each XML-document parser must
        // throw SdmError instead of descending.
        for (int i = 0; i < 300000; ++i)
            deep += QStringLiteral("<a>");
        for (auto it = documentParsers().cbegin(); it != documentParsers().cend(); ++it) {
            TIssa issa;
            QVERIFY_THROWS_EXCEPTION(SdmError, parsers().value(it.key())({deep}, issa));
        }

        // Unbalanced tags by the megabyte for the text-matching parsers.
        QString open;
        // Repeats, until 2,000,000 characters, the opening markers that the text-matching parsers
        // search for, none of them closed.
        while (open.size() < 2000000)
            open += QStringLiteral("<BALANCE>1<TRAFIC><SMS>2<MIN>3<agreement><number><volume>4<measure>Мб "
                                   "<PARAMNAME_ENGL>PAYED_MB_MIN\n<ERR_MSG>MinInternet<Balance>");
        for (const char *name : {"YarGSM", "AltPh", "SkyM", "LanB", "IssaPlugin"}) {
            TIssa issa;
            // The first page starts with auth 1, so LanB goes past its check into the flood.
            // Nothing is compared afterwards: each parser only has to return without throwing.
            parsers().value(name)({"<auth>1</auth>" + open, open}, issa);
        }
    }

    // The deepest document still accepted.
    void nestingLimit()
    {
        // Builds depth opening a tags, then depth closing ones, so the document is well formed at
        // every depth.
        auto nested = [](int depth) {
            QString s;
            for (int i = 0; i < depth; ++i)
                s += QStringLiteral("<a>");
            for (int i = 0; i < depth; ++i)
                s += QStringLiteral("</a>");
            return s;
        };
        // xmldoc::load accepts exactly kMaxDepth levels and throws SdmError at one level more.
        QCOMPARE(xmldoc::load(nested(xmldoc::kMaxDepth)).documentElement().tagName(), QStringLiteral("a"));
        QVERIFY_THROWS_EXCEPTION(SdmError, xmldoc::load(nested(xmldoc::kMaxDepth + 1)));
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TstXmlDocParsers)
#include "tst_xmldocparsers.moc"
