// The self-service robot (flat XML) parsers over answers written in tests/data/parsers/.
#include "parsers/BalanceParser_MegafonCentr_XML.h"
#include "parsers/BalanceParser_MegafonDV_XML.h"
#include "parsers/BalanceParser_MegafonKV.h"
#include "parsers/BalanceParser_MegafonSZ.h"
#include "parsers/BalanceParser_MegafonSib_XML.h"
#include "parsers/BalanceParser_MegafonVolga_XML.h"
#include "parsers/BalanceParser_MegafonXML.h"
#include "parsers/BalanceParser_MegafonXML_Shared.h"
#include "support/TestSupport.h"
#include "util/Cp1251.h"
#include "util/SdmError.h"

#include <QtTest>

using namespace sdm;

namespace {

using Parser = void (*)(const QString &, TIssa &);

// Maps each data directory name to the parser for that design; each takes the whole answer as one
// string. Iteration follows the sorted keys.
const QMap<QString, Parser> &parsers()
{
    static const QMap<QString, Parser> all = {
        {"MegafonXml", ParseBalance_MegafonXml},
        {"MegafonVolga_XML", ParseBalance_MegafonVolga_XML},
        {"MegafonDV_XML", ParseBalance_MegafonDV_XML},
        {"MegafonKV", ParseBalance_MegafonKV},
        {"MegafonSZ", ParseBalance_MegafonSZ},
        {"MegafonSib_XML", ParseBalance_MegafonSib_XML},
        {"MegafonCentr_XML", ParseBalance_MegafonCentr_XML},
    };
    return all;
}

// Reads the named file's raw bytes from the parsers data directory and decodes them with
// fromCp1251. A missing or empty file yields an empty string, which fixtures() rejects.
QString fixture(const QString &name) { return fromCp1251(sdmtest::readBytes(sdmtest::dataPath("parsers/" + name))); }

// Up to 15 significant digits in 'g' form prints 245.67 as "245.67" and 310 as "310", matching the
// expected lists.
QString num(double v) { return QString::number(v, 'g', 15); }

// Every field the family may fill (or that a reset must clear), when not empty or zero.
QStringList filled(const TIssa &r)
{
    QStringList out;
    auto text = [&](const char *name, const QString &v) {
        if (!v.isEmpty())
            out << QString::fromLatin1(name) + QLatin1Char('=') + v;
    };
    auto number = [&](const char *name, double v) {
        if (v != 0)
            out << QString::fromLatin1(name) + QLatin1Char('=') + num(v);
    };
    text("LicSchet", r.LicSchet);
    text("UserName", r.UserName);
    number("Balance", r.Balance.toDouble());
    number("Balance2", r.Balance2.toDouble());
    number("Balance3", r.Balance3.toDouble());
    number("SpendBalance", r.SpendBalance.toDouble());
    text("TarifPlan", r.TarifPlan);
    text("BlockStatus", r.BlockStatus);
    text("BeeExpired", r.BeeExpired);
    text("UslugiOn", r.UslugiOn);
    number("SMS", r.SMS);
    number("Minutes", r.Minutes);
    number("Seconds", r.Seconds);
    number("Internet", r.Internet);
    text("ErrorMsg", r.ErrorMsg);
    // The request state goes through the number helper, so an error shows as "RequestState=3" and
    // a zero state is left out.
    number("RequestState", r.RequestState);
    out.sort();
    return out;
}

// A record left over from an earlier query: the parser must reset it, except Pages.
TIssa usedRecord()
{
    TIssa r;
    r.Balance3 = Money::fromDouble(1);
    r.UslugiOn = QStringLiteral("[1]");
    r.ErrorMsg = QStringLiteral("old");
    r.RequestState = RequestFailedPassing;
    r.SMS = 5;
    r.Pages = QStringList{QStringLiteral("page")};
    return r;
}

// The exact error text the robot-denied answers are expected to leave in ErrorMsg, two lines
// joined with "\r\n".
const QString denied = QStringLiteral("Доступ автоматизированным системам запрещен\r\n"
                                      "Вам надо подключить эту услугу через Сервис-Гид");
// The text expected in ErrorMsg for the robot-login answers of the parsers that replace the sent
// message.
const QString robotReplacement
    = QStringLiteral("Доступ для автоматизированных систем запрещен.\r\n"
                     "Вам надо подключить эту услугу через Сервис-Гид или обратиться в абонентскую службу");

} // namespace

class TstMegafonXml : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fixtures_data()
    {
        QTest::addColumn<QString>("parser");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("expected");

        // A full answer: Internet comes out as 3.25, and every preset value is gone.
        QTest::newRow("Xml tray") << "MegafonXml"
                                  << "tray.xml" << QStringList{"LicSchet=123456789", "UserName=Иванов Иван Иванович",
                                                               "Balance=245.67",     "TarifPlan=Всё включено L",
                                                               "SpendBalance=112.4", "BlockStatus=Активный",
                                                               "Minutes=321",        "SMS=87",
                                                               "Internet=3.25"};
        // A negative balance is kept with its sign.
        QTest::newRow("Xml balance")
            << "MegafonXml"
            << "balance.xml"
            << QStringList{"LicSchet=987654",        "UserName=ООО Ромашка", "Balance=-15.5", "TarifPlan=Корпоративный",
                           "BlockStatus=Блокирован", "SpendBalance=40.1",    "Minutes=200",   "SMS=45",
                           "Internet=1024.5"};
        // Minutes take the first <VOLUME_AVAILABLE> anywhere, whatever package it belongs to.
        QTest::newRow("Xml messages discount")
            << "MegafonXml"
            << "discount_sms.xml"
            << QStringList{"LicSchet=555", "UserName=Белов Б.", "Balance=10", "Minutes=150", "SMS=150"};
        // An error answer leaves only the message and RequestState 3.
        QTest::newRow("Xml robot denied")
            << "MegafonXml"
            << "error_robot_denied.xml" << QStringList{"ErrorMsg=" + denied, "RequestState=3"};
        QTest::newRow("Xml robot login") << "MegafonXml"
                                         << "error_robot_login.xml"
                                         << QStringList{"ErrorMsg=" + robotReplacement, "RequestState=3"};
        // The data is still found when the answer is wrapped in an HTML page.
        QTest::newRow("Xml wrapped in HTML")
            << "MegafonXml"
            << "wrapped_in_html.html"
            << QStringList{"LicSchet=123456789", "UserName=Иванов И.И.", "Balance=99.9", "TarifPlan=Тёплый приём"};

        QTest::newRow("Volga tray")
            << "MegafonVolga_XML"
            << "tray.xml"
            << QStringList{
                   "LicSchet=630000111", "UserName=Сидорова Анна",  "Balance=87.03", "TarifPlan=Переходи на НОЛЬ",
                   "SpendBalance=23.5",  "BlockStatus=Не активный", "SMS=30",        "Minutes=120",
                   "Internet=512.75"};
        // A decimal comma; no <SCL> fallback; <STATUS> on the <IS_ACTIVE_OR_LOCKED> line is
        // taken as sent.
        QTest::newRow("Volga Ural quirks")
            << "MegafonVolga_XML"
            << "tray_ural.xml"
            << QStringList{"LicSchet=450000222", "UserName=Кузнецов П.", "Balance=12.5", "BlockStatus=1"};
        QTest::newRow("Volga robot login")
            << "MegafonVolga_XML"
            << "error_robot_login.xml" << QStringList{"ErrorMsg=" + robotReplacement, "RequestState=3"};

        // DV splits minutes into whole minutes and seconds, here 95 and 30.
        QTest::newRow("DV tray") << "MegafonDV_XML"
                                 << "tray.xml" << QStringList{"LicSchet=270011223",
                                                              "UserName=Ким Олег",
                                                              "Balance=150.25",
                                                              "SMS=44",
                                                              "Minutes=95",
                                                              "Seconds=30",
                                                              "TarifPlan=Дальний Восток 300",
                                                              "Internet=1234.5"};
        QTest::newRow("DV local calls") << "MegafonDV_XML"
                                        << "tray_local.xml"
                                        << QStringList{"LicSchet=270044556", "UserName=Ли Мария", "Balance=33.1",
                                                       "Internet=20.5",      "Minutes=10",        "Seconds=15"};
        // The expected ErrorMsg is the English text as sent, not the robotReplacement text.
        QTest::newRow("DV no robot rule")
            << "MegafonDV_XML"
            << "error.xml" << QStringList{"ErrorMsg=Robot login is not allowed", "RequestState=3"};

        // <STATUS> read as sent overwrites the active/locked word.
        QTest::newRow("KV answer") << "MegafonKV"
                                   << "answer.xml" << QStringList{"LicSchet=390012345", "UserName=Орлов Д.",
                                                                  "Balance=310",        "Balance2=25.4",
                                                                  "SpendBalance=64.2",  "BeeExpired=31.12.2018",
                                                                  "BlockStatus=1",      "TarifPlan=Калининград Лайт"};
        // The error element is looked at only while the balance is zero.
        QTest::newRow("KV balance answer")
            << "MegafonKV"
            << "answer_balance.xml"
            << QStringList{"LicSchet=390099999", "UserName=Орлова Е.", "Balance=5.5", "SpendBalance=1.25"};
        QTest::newRow("KV robot login") << "MegafonKV"
                                        << "error_robot_login.xml"
                                        << QStringList{"ErrorMsg=" + robotReplacement, "RequestState=3"};

        // The personal balance becomes Balance and the general one Balance2, as the small "SZ
        // personal balance" rule also shows.
        QTest::newRow("SZ personal balance")
            << "MegafonSZ"
            << "tray.xml"
            << QStringList{
                   "LicSchet=780055555",  "UserName=Смирнов Алексей", "Balance=3",  "Balance2=10", "SpendBalance=48.9",
                   "BlockStatus=Активен", "TarifPlan=Северо-Запад 1", "Minutes=75", "Internet=300"};
        QTest::newRow("SZ robot denied") << "MegafonSZ"
                                         << "error_robot_denied.xml"
                                         << QStringList{"ErrorMsg=" + denied, "RequestState=3"};

        // BlockStatus is the status digit as sent, not a word.
        QTest::newRow("Sib tray") << "MegafonSib_XML"
                                  << "tray.xml" << QStringList{"LicSchet=540077777", "UserName=Петров Пётр",
                                                               "Balance=55.5",       "SpendBalance=12.3",
                                                               "BlockStatus=1",      "TarifPlan=Сибирь Безлимит",
                                                               "Minutes=120",        "SMS=20",
                                                               "Internet=600"};
        // As with DV, the message is kept as sent.
        QTest::newRow("Sib no robot rule")
            << "MegafonSib_XML"
            << "error.xml" << QStringList{"ErrorMsg=Robot login is not allowed", "RequestState=3"};

        QTest::newRow("Centr tray")
            << "MegafonCentr_XML"
            << "tray.xml"
            << QStringList{"LicSchet=400033333",  "UserName=Волков В.В.", "Balance=1520.75", "SpendBalance=330",
                           "BlockStatus=Активен", "TarifPlan=Центр Плюс", "SMS=12",          "Internet=4.5"};
        // The Centr parser keeps this text as sent even for the robot-login answer.
        QTest::newRow("Centr no robot rule")
            << "MegafonCentr_XML"
            << "error_robot_login.xml" << QStringList{"ErrorMsg=Robot login is not allowed", "RequestState=3"};
    }
    void fixtures()
    {
        QFETCH(QString, parser);
        QFETCH(QString, file);
        QFETCH(QStringList, expected);
        const QString answer = fixture(parser + "/" + file);
        // An empty answer would make the comparison fail with a confusing list, so this check
        // names the missing file instead.
        QVERIFY2(!answer.isEmpty(), qPrintable(file));
        TIssa issa = usedRecord();
        parsers().value(parser)(answer, issa);
        // Sorted to match the order filled() produces.
        expected.sort();
        QCOMPARE(filled(issa).join(" | "), expected.join(" | "));
        // The parser must leave Pages as the preset single entry.
        QCOMPARE(issa.Pages, QStringList{"page"});
    }

    // Small answers for the rules that one line shows best.
    void rules_data()
    {
        QTest::addColumn<QString>("parser");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("expected");

        // A zero in <SCA> lets <SCL> supply the spend balance.
        QTest::newRow("Xml SCL when SCA is zero") << "MegafonXml"
                                                  << "<SCA>0</SCA><SCL>7.5</SCL>" << QStringList{"SpendBalance=7.5"};
        // The same answer gives Volga no spend balance.
        QTest::newRow("Volga has no SCL fallback") << "MegafonVolga_XML"
                                                   << "<SCA>0</SCA><SCL>7.5</SCL>" << QStringList{};
        // With <STATUS> on the same line as the opening tag, the digit is stored as sent.
        QTest::newRow("status needs a line break")
            << "MegafonXml"
            << "<IS_ACTIVE_OR_LOCKED><STATUS>1</STATUS></IS_ACTIVE_OR_LOCKED>" << QStringList{"BlockStatus=1"};
        // After a line break, status 1 becomes the active word.
        QTest::newRow("status after a line break")
            << "MegafonXml"
            << "<IS_ACTIVE_OR_LOCKED>\r\n<STATUS>1</STATUS>" << QStringList{"BlockStatus=Активный"};
        // Any other digit after a line break becomes the inactive word.
        QTest::newRow("status digit not 1")
            << "MegafonXml"
            << "<IS_ACTIVE_OR_LOCKED>\n<STATUS>2</STATUS>" << QStringList{"BlockStatus=Не активный"};
        // The decimal comma becomes a point: "12,5" gives 12.5.
        QTest::newRow("comma balance") << "MegafonCentr_XML"
                                       << "<BALANCE>12,5</BALANCE>" << QStringList{"Balance=12.5"};
        // The name keeps its surrounding spaces, while the padded number is still read as 4.
        QTest::newRow("values are not trimmed")
            << "MegafonSZ"
            << "<NAME> А </NAME><BALANCE> 4 </BALANCE>" << QStringList{"UserName= А ", "Balance=4"};
        // Only the exact tag <NAME> gives a user name; longer tags ending in NAME are not taken.
        QTest::newRow("NAME is not CLIENT_NAME or PLAN_NAME")
            << "MegafonSZ"
            << "<CLIENT_NAME>a</CLIENT_NAME><PLAN_NAME>b</PLAN_NAME>" << QStringList{};
        // <PRSNL_BALANCE> goes to Balance, and <BALANCE> moves to Balance2.
        QTest::newRow("SZ personal balance")
            << "MegafonSZ"
            << "<BALANCE>10</BALANCE><PRSNL_BALANCE>3</PRSNL_BALANCE>" << QStringList{"Balance=3", "Balance2=10"};
        // A first <BALANCE> of 0.00 counts as zero, so the next one, 7, is taken.
        QTest::newRow("DV second balance") << "MegafonDV_XML"
                                           << "<BALANCE>0.00</BALANCE><BALANCE>7</BALANCE>" << QStringList{"Balance=7"};
        // A non-zero first balance is kept, and the later 7 is ignored.
        QTest::newRow("DV first balance when not zero")
            << "MegafonDV_XML"
            << "<BALANCE>2</BALANCE><BALANCE>7</BALANCE>" << QStringList{"Balance=2"};
        // Sib looks at the error element before anything else, so the earlier balance 5 is not
        // kept.
        QTest::newRow("error first stops reading")
            << "MegafonSib_XML"
            << "<BALANCE>5</BALANCE><ERROR>Нет</ERROR>" << QStringList{"ErrorMsg=Нет", "RequestState=3"};
        // Centr checks the error only when the balance is zero; with 5 read, the error is dropped.
        QTest::newRow("error last ignored with a balance")
            << "MegafonCentr_XML"
            << "<BALANCE>5</BALANCE><ERROR>Нет</ERROR>" << QStringList{"Balance=5"};
        // The period and the missing second line mean the text is not the denied phrase, so it is
        // kept as sent, still with state 3.
        QTest::newRow("denied text must match exactly")
            << "MegafonCentr_XML"
            << "<ERROR>Доступ автоматизированным системам запрещен.</ERROR>"
            << QStringList{"ErrorMsg=Доступ автоматизированным системам запрещен.", "RequestState=3"};
        // The lower-case text is not replaced with robotReplacement.
        QTest::newRow("robot text is case-sensitive")
            << "MegafonVolga_XML"
            << "<ERROR>robot login is not allowed</ERROR>"
            << QStringList{"ErrorMsg=robot login is not allowed", "RequestState=3"};
        // An answer that is an error element without text is still a failure.
        QTest::newRow("empty error first")
            << "MegafonVolga_XML"
            << "<ERROR></ERROR><BALANCE>5</BALANCE>"
            << QStringList{"ErrorMsg=Оператор сообщил об ошибке без описания", "RequestState=3"};
        // An empty error element beside the data is no error.
        QTest::newRow("empty error last") << "MegafonKV"
                                          << "<BALANCE>0</BALANCE><ERROR_MESSAGE> </ERROR_MESSAGE>" << QStringList{};
        // The unit before each volume chooses its field: "шт" gives SMS 9, "мин" gives Minutes 8,
        // and a plan name with "Интернет" gives Internet 1.5.
        QTest::newRow("volumes") << "MegafonCentr_XML"
                                 << "<PLAN_SI>шт</PLAN_SI><VOLUME_AVAILABLE>9</VOLUME_AVAILABLE>"
                                    "<PLAN_SI>мин</PLAN_SI><VOLUME_AVAILABLE>8</VOLUME_AVAILABLE>"
                                    "<PLAN_NAME>Интернет+</PLAN_NAME><VOLUME_AVAILABLE>1.5</VOLUME_AVAILABLE>"
                                 << QStringList{"SMS=9", "Minutes=8", "Internet=1.5"};
        // A gigabyte discount block fills Internet.
        QTest::newRow("Xml gigabyte discount")
            << "MegafonXml"
            << "<DISCOUNT><N>10 Гб</N><VOLUME_AVAILABLE>2.5</VOLUME_AVAILABLE></DISCOUNT>"
            << QStringList{"Internet=2.5"}; // "2.5" is no integer for Minutes
        // Words and a number with a space inside leave every field unset.
        QTest::newRow("non-numeric values")
            << "MegafonXml"
            << "<BALANCE>двенадцать</BALANCE><SCA>1 5</SCA><VOLUME_AVAILABLE>много</VOLUME_AVAILABLE>" << QStringList{};
        // Amounts too large in either direction are dropped instead of stored.
        QTest::newRow("amount out of range") << "MegafonSZ"
                                             << "<BALANCE>1e300</BALANCE><SCL>-1e20</SCL>" << QStringList{};
        // Tags that do not pair up give no value.
        QTest::newRow("unbalanced tags") << "MegafonXml"
                                         << "<BALANCE>12<BALANCE></BALANCE></RATE_PLAN><RATE_PLAN>x" << QStringList{};
    }
    // Unlike fixtures(), this slot does not check Pages.
    void rules()
    {
        QFETCH(QString, parser);
        QFETCH(QString, answer);
        QFETCH(QStringList, expected);
        TIssa issa = usedRecord();
        parsers().value(parser)(answer, issa);
        expected.sort();
        QCOMPARE(filled(issa).join(" | "), expected.join(" | "));
    }

    // ParseVolumes is called directly on a record that already holds SMS 1. It keeps that value
    // and fills the empty Minutes with 8. The answer ends in "8<", so the value is read up to the
    // next "<" even without a closing tag.
    void volumesOnlyFillEmptyFields()
    {
        TIssa issa;
        issa.SMS = 1;
        ParseVolumes("<PLAN_SI>шт</PLAN_SI><VOLUME_AVAILABLE>9</VOLUME_AVAILABLE>"
                     "<PLAN_SI>мин</PLAN_SI><VOLUME_AVAILABLE>8<",
                     issa);
        QCOMPARE(issa.SMS, 1);
        QCOMPARE(issa.Minutes, 8);
    }

    // Every parser, every answer cut short at many places: no exception, and an error in
    // ErrorMsg always comes with RequestState 3.
    void truncatedAnswers()
    {
        // Cuts every answer in every parser's directory.
        const QString dir = sdmtest::dataPath("parsers");
        for (auto it = parsers().cbegin(); it != parsers().cend(); ++it) {
            const QStringList files = QDir(dir + "/" + it.key()).entryList(QDir::Files);
            // An empty directory would let the loops pass without testing anything.
            QVERIFY(!files.isEmpty());
            for (const QString &file : files) {
                const QString answer = fixture(it.key() + "/" + file);
                // Steps of five characters keep the run short; the uncut answer itself is not
                // included.
                for (int cut = 0; cut < answer.size(); cut += 5) {
                    // A fresh record, so any ErrorMsg can only come from the parser.
                    TIssa issa;
                    it.value()(answer.left(cut), issa);
                    // A cut answer may give an error, but any error must carry RequestFailedUser.
                    QVERIFY(issa.ErrorMsg.isEmpty() || issa.RequestState == RequestFailedUser);
                }
            }
        }
    }

    // An empty answer must clear every preset field and add no error of its own.
    void emptyAnswerFillsNothing()
    {
        for (auto it = parsers().cbegin(); it != parsers().cend(); ++it) {
            TIssa issa = usedRecord();
            it.value()(QString(), issa);
            QVERIFY2(filled(issa).isEmpty(), qPrintable(it.key()));
        }
    }

    // A UTF-8 answer read as cp1251: the Cyrillic values come out garbled, the numbers behind
    // Latin tags are still read.
    void utf8AnswerReadAsCp1251()
    {
        // Feeds each answer both as read and after re-decoding its UTF-8 bytes as cp1251.
        for (auto it = parsers().cbegin(); it != parsers().cend(); ++it) {
            const QString dir = sdmtest::dataPath("parsers/" + it.key());
            for (const QString &file : QDir(dir).entryList(QDir::Files)) {
                const QString answer = fixture(it.key() + "/" + file);
                // The Cyrillic letters turn into other characters, while the ASCII tags and digits
                // stay the same.
                const QString misread = fromCp1251(answer.toUtf8());
                TIssa good;
                TIssa bad;
                it.value()(answer, good);
                it.value()(misread, bad);
                // The account number must survive the misreading.
                QCOMPARE(bad.LicSchet, good.LicSchet);
                // The balances are compared unless the correct answer's balance is zero and the
                // misread one produced an error.
                if (!good.Balance.isZero() || bad.ErrorMsg.isEmpty())
                    QCOMPARE(bad.Balance, good.Balance);
            }
        }
    }

    // Megabytes of opening tags that never close, and of almost-matching discount blocks:
    // the expressions must give up rather than backtrack for ever.
    void hugeHostileAnswers()
    {
        // About 2,000,000 characters of tags that open and never close, including discount,
        // package and status openers.
        QString openTags;
        while (openTags.size() < 2000000)
            openTags
                += QStringLiteral("<BALANCE>1<DISCOUNT>5 мин<VOLUME_AVAILABLE>7<PACK><PACK_NAME>Пакет WAP</PACK_NAME>"
                                  "<IS_ACTIVE_OR_LOCKED>\n<RT_DISCOUNT><RT_DISCOUNT_NAME>минут<PLAN_SI>шт</PLAN_SI>");
        // About 1,000,000 characters of discount blocks that each come close to a match.
        QString nearMiss;
        while (nearMiss.size() < 1000000)
            nearMiss += QStringLiteral("<DISCOUNT>5 мин<VOLUME_AVAILABLE>7</VOLUME_AVAILABLE>\r\n");
        for (auto it = parsers().cbegin(); it != parsers().cend(); ++it) {
            // Every parser gets both answers in turn.
            for (const QString &answer : {openTags, nearMiss}) {
                TIssa issa;
                it.value()(answer, issa);
                // Neither answer may produce an error message.
                QVERIFY(issa.ErrorMsg.isEmpty());
            }
        }
    }
};

// Provides main() for the test without a GUI application.
QTEST_GUILESS_MAIN(TstMegafonXml)
#include "tst_megafonxml.moc"
