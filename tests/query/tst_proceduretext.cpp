// Text rules of the request procedures: form values, site addresses from marks, the
// LANBilling view text, the Megafon cabinet's key and time, the regional MTS assistant and
// the Beeline interface's answers.

#include "accounts/OperatorHosts.h"
#include "query/IssaPluginCall.h"
#include "query/ProcedureText.h"
#include "util/Cp1251.h"

#include <QtTest>

using namespace sdm;

class TestProcedureText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void formValue_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "9001112233"
                               << "9001112233";
        // Only characters that would break a key=value pair are percent-encoded: &, =, +, %, #, ;
        // and the space. For example, "a&b" becomes "a%26b".
        QTest::newRow("pair breakers") << "a&b=c+d%e#f;g h"
                                       << "a%26b%3Dc%2Bd%25e%23f%3Bg%20h";
        // Non-ASCII letters are left as they are, not encoded.
        QTest::newRow("cyrillic stays") << "пароль"
                                        << "пароль";
    }
    void formValue()
    {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QCOMPARE(FormValue(value), expected);
    }

    // The address is cut right after the mark, which is matched in any letter case while the
    // address keeps its own case.
    void siteUpToMark_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("mark");
        QTest::addColumn<QString>("expected");
        QTest::newRow("host mark") << "https://my.kyivstar.ua/tbmb/login/show.do"
                                   << "my.kyivstar.ua"
                                   << "https://my.kyivstar.ua";
        QTest::newRow("domain mark, any case") << "https://LK.MotivTelecom.ru/login"
                                               << "motivtelecom.ru"
                                               << "https://LK.MotivTelecom.ru";
        // The mark is found in the path as well, and everything up to it is kept.
        QTest::newRow("mark in a path") << "http://127.0.0.1:5/proc/my.kyivstar.ua/login"
                                        << "my.kyivstar.ua"
                                        << "http://127.0.0.1:5/proc/my.kyivstar.ua";
        // Without the mark, the scheme, host and port remain and the path is dropped.
        QTest::newRow("no mark") << "https://other.example:8443/a/b"
                                 << "my.kyivstar.ua"
                                 << "https://other.example:8443";
    }
    void siteUpToMark()
    {
        QFETCH(QString, url);
        QFETCH(QString, mark);
        QFETCH(QString, expected);
        QCOMPARE(SiteUpToMark(url, mark), expected);
    }

    // Lines starting with a two-character fold mark ("- ", "+ " or two blanks) lose it, while a
    // line without one is kept whole.
    void lanBillingFoldMarks()
    {
        QCOMPARE(DropTwoCharsPerLine(QStringLiteral("- <answer>\n  <auth>1</auth>\n+ <x/>\n<balance>-20,5</balance>")),
                 QStringLiteral("<answer>\n<auth>1</auth>\n<x/>\n<balance>-20,5</balance>"));
    }

    // The CSRF value is read from the quoted JSON pair and the server time from the number after
    // "SERVER_TIME =". Each finder returns false when its text or its number is missing.
    void megafonKeyAndTime()
    {
        QString key;
        qint64 t = 0;
        const QString page = QStringLiteral(
            "<script>var SERVER_TIME = 1520000000000;\nvar c = {\"a\":1,\"CSRF\":\"k-1\",\"b\":\"x\"};</script>");
        QVERIFY(FindMgfCsrf(page, &key));
        QCOMPARE(key, QStringLiteral("k-1"));
        QVERIFY(FindMgfServerTime(page, &t));
        QCOMPARE(t, Q_INT64_C(1520000000000));
        QVERIFY(!FindMgfCsrf(QStringLiteral("<input name=j_username>"), &key));
        QVERIFY(!FindMgfServerTime(QStringLiteral("var SERVER_TIME = ;"), &t));
    }

    // When the last address's host fits the regional pattern, the base is that host's selfcare
    // folder. Otherwise the default is returned and matched is false.
    void mtsRegionalAssistant_data()
    {
        QTest::addColumn<QString>("lastUrl");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("base");
        const QString def = QStringLiteral("https://ihelper.mts.ru/selfcare/");
        QTest::newRow("regional host") << "https://ihelper.nw.mts.ru/selfcare/account-status.aspx" << true
                                       << "https://ihelper.nw.mts.ru/selfcare/";
        QTest::newRow("default host") << "https://ihelper.mts.ru/selfcare/account-status.aspx" << true << def;
        QTest::newRow("elsewhere") << "https://login.mts.ru/amserver/UI/Login" << false << def;
    }
    void mtsRegionalAssistant()
    {
        QFETCH(QString, lastUrl);
        QFETCH(bool, found);
        QFETCH(QString, base);
        const OperatorHosts hosts;
        // matched starts opposite to what is expected, so the check proves the function writes it
        // in both cases.
        bool matched = !found;
        QCOMPARE(MtsAssistantBase(lastUrl, hosts.mtsAssistantRegionPattern(),
                                  QStringLiteral("https://ihelper.mts.ru/selfcare/"), &matched),
                 base);
        QCOMPARE(matched, found);
    }

    // The number after "balance": is read, and a blank before it is allowed. A zero is a real
    // balance, while a missing key or null gives kNoNumber.
    void beelineAnswers_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<double>("balance");
        QTest::newRow("number") << "{\"balance\":123.45,\"currency\":\"RUB\"}" << 123.45;
        QTest::newRow("blank before the number") << "{\"balance\": 12.5,\"x\":1}" << 12.5;
        QTest::newRow("zero") << "{\"balance\":0,\"x\":1}" << 0.0;
        QTest::newRow("no balance") << "{\"meta\":{\"status\":\"ERROR\"}}" << double(kNoNumber);
        QTest::newRow("not a number") << "{\"balance\":null,\"x\":1}" << double(kNoNumber);
    }
    void beelineAnswers()
    {
        QFETCH(QString, answer);
        QFETCH(double, balance);
        QCOMPARE(BeeBalance(answer), Money::fromDouble(balance));
        // The token is read from the top-level "token" pair, and an answer without one gives an
        // empty string.
        QCOMPARE(BeeToken(QStringLiteral("{\"meta\":{},\"token\":\"ab-1\"}")), QStringLiteral("ab-1"));
        QVERIFY(BeeToken(QStringLiteral("{\"meta\":{\"status\":\"ERROR\"}}")).isEmpty());
        // Amounts are written with a point and without trailing zeros, so -50.5 reads "-50.5".
        QCOMPARE(BeeAmountText(Money::fromDouble(-50.5)), QStringLiteral("-50.5"));
    }

    // The plug-in's request text and the answer cut at its buffer.
    void pluginRequestAndAnswer()
    {
        // The same cp1251 XML frame as the information-window request is used, with Login and
        // Password elements.
        QCOMPARE(fromCp1251(IssaPluginRequest(QStringLiteral("00000000"), QStringLiteral("9001112233"),
                                              QStringLiteral("пароль"))),
                 QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1251\" ?>\r\n<Request>\r\n"
                                "  <ParentWindow>00000000</ParentWindow>\r\n  <Login>9001112233</Login>\r\n"
                                "  <Password>пароль</Password>\r\n</Request>"));
        // The answer is cut at its first NUL byte and never runs longer than
        // kIssaPluginBufferSize.
        QCOMPARE(PluginAnswerBytes(QByteArray("abc\0def", 7)), QByteArray("abc"));
        QCOMPARE(PluginAnswerBytes(QByteArray(kIssaPluginBufferSize + 50, 'x')).size(), kIssaPluginBufferSize);
    }
};

QTEST_GUILESS_MAIN(TestProcedureText)
#include "tst_proceduretext.moc"
