// Text rules of the query window: script escaping, log-in templates, the no-cache parameter,
// cookie strings.

#include "accounts/OperatorHosts.h"
#include "query/QueryText.h"

#include <QtTest>

using namespace sdm;

class TestQueryText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void scriptLogin_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        // A suffix of a blank, "#" and two digits is removed. Then backslash, double quote and
        // single quote are escaped for a script string.
        QTest::newRow("twin suffix removed") << "9001234567 #01"
                                             << "9001234567";
        QTest::newRow("no blank: unchanged") << "9001234567#01"
                                             << "9001234567#01";
        // The suffix alone leaves nothing before it, so the text stays unchanged.
        QTest::newRow("only the suffix: too short") << " #01"
                                                    << " #01";
        QTest::newRow("one digit: unchanged") << "123 #1"
                                              << "123 #1";
        QTest::newRow("quotes and backslash escaped") << "a\\b\"c'd"
                                                      << "a\\\\b\\\"c\\'d";
        // The suffix is removed first and the rest is then escaped, so "o'k #12" becomes "o\'k".
        QTest::newRow("escaped after the suffix goes") << "o'k #12"
                                                       << "o\\'k";
    }
    void scriptLogin()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(ScriptLogin(in), out);
    }

    void scriptText() { QCOMPARE(ScriptText(QStringLiteral("\"")), QStringLiteral("\\\"")); }

    void fillPlaceholders_data()
    {
        QTest::addColumn<QString>("templ");
        QTest::addColumn<QString>("out");
        // Each occurrence of each placeholder is filled. The values go in as they are, so the "%"
        // in "p%w" is not encoded.
        QTest::newRow("both, every occurrence")
            << "PhoneNumber=<%PhoneNumber%>&PinCode=<%Password%>&LogOn=1&again=<%PhoneNumber%>"
            << "PhoneNumber=900&PinCode=p%w&LogOn=1&again=900";
        // Placeholder names match in any letter case.
        QTest::newRow("any letter case") << "n=<%phonenumber%>&p=<%PASSWORD%>"
                                         << "n=900&p=p%w";
        QTest::newRow("nothing to fill") << "a=1"
                                         << "a=1";
    }
    void fillPlaceholders()
    {
        QFETCH(QString, templ);
        QFETCH(QString, out);
        QCOMPARE(FillPlaceholders(templ, QStringLiteral("900"), QStringLiteral("p%w")), out);
    }

    void noCacheParam()
    {
        // The parameter is joined with "&" when the address already has a query, and with "?"
        // otherwise.
        QCOMPARE(AddNoCacheParam(QStringLiteral("http://h/a?x=1"), 42),
                 QStringLiteral("http://h/a?x=1&sdm_no_cache=42"));
        QCOMPARE(AddNoCacheParam(QStringLiteral("http://h/a"), 0), QStringLiteral("http://h/a?sdm_no_cache=0"));
        // Two hundred draws check that NoCacheRandom stays from 0 up to but not including 1000000.
        for (int i = 0; i < 200; ++i) {
            const int r = NoCacheRandom();
            QVERIFY(r >= 0 && r < 1000000);
        }
    }

    void firstPageAddress_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("is_login becomes is_newlog") << "http://h/x?function=is_login&a=1"
                                                    << "http://h/x?function=is_newlog&a=1";
        // The test is with case; once it holds, every spelling is replaced.
        QTest::newRow("other spellings follow") << "http://h/?function=is_login&b=FUNCTION=IS_LOGIN"
                                                << "http://h/?function=is_newlog&b=function=is_newlog";
        // The case-sensitive test fails on the upper-case spelling alone, so nothing is replaced.
        QTest::newRow("upper case alone: unchanged") << "http://h/?FUNCTION=IS_LOGIN"
                                                     << "http://h/?FUNCTION=IS_LOGIN";
    }
    void firstPageAddress()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(FirstPageAddress(in), out);
    }

    // A form header is needed for the Pirelux host in any case, for the Santel, Sky Kuban and
    // Megafon North-West hosts from OperatorHosts, for the short name iFon, or for a path
    // containing "mobifon". Any other address gets none.
    void templatePostHeader_data()
    {
        const OperatorHosts hosts;
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("shortName");
        QTest::addColumn<bool>("header");
        QTest::newRow("pirelux") << "http://www.PIRELUX.ru/login"
                                 << "X" << true;
        QTest::newRow("santel mark") << "https://" + hosts.value("SiteSantel").toUpper() + "/"
                                     << "X" << true;
        QTest::newRow("ifon code") << "http://h/"
                                   << "iFon" << true;
        QTest::newRow("mobifon path") << "http://h/mobifon/userdata/personal"
                                      << "X" << true;
        QTest::newRow("sky kuban mark") << "http://" + hosts.value("SiteSkyKuban") + "/"
                                        << "X" << true;
        QTest::newRow("megafon north-west mark") << "http://" + hosts.value("SiteMgfNW") + "/x"
                                                 << "X" << true;
        QTest::newRow("anything else") << "http://h/login"
                                       << "MgfM" << false;
    }
    void templatePostHeader()
    {
        QFETCH(QString, url);
        QFETCH(QString, shortName);
        QFETCH(bool, header);
        QCOMPARE(TemplatePostNeedsFormHeader(url, shortName, OperatorHosts()), header);
    }

    void cookies_data()
    {
        QTest::addColumn<QString>("cookies");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        // Items are split at "; " and names must match whole, so asking for "a" finds nothing in
        // "ab=1".
        QTest::newRow("second item") << "a=1; b=2"
                                     << "b"
                                     << "2";
        QTest::newRow("first item") << "a=1; b=2"
                                    << "a"
                                    << "1";
        QTest::newRow("missing") << "a=1; b=2"
                                 << "c"
                                 << "";
        QTest::newRow("name is no prefix") << "ab=1; b=2"
                                           << "a"
                                           << "";
        // Quotes around a value are stripped, and the blank inside them is kept.
        QTest::newRow("quoted value keeps its blank") << "q=\"x y\"; r=3"
                                                      << "q"
                                                      << "x y";
        // When a name repeats, the first value wins.
        QTest::newRow("first of two") << "a=1; a=2"
                                      << "a"
                                      << "1";
        QTest::newRow("empty string") << ""
                                      << "a"
                                      << "";
    }
    void cookies()
    {
        QFETCH(QString, cookies);
        QFETCH(QString, name);
        QFETCH(QString, value);
        QCOMPARE(CookieValueFromString(cookies, name), value);
    }

    void cookieAssignment()
    {
        // With a path, "; Path=" and the path follow the pair. Without one, only a semicolon ends
        // it.
        QCOMPARE(CookieAssignment("beeofficeV", "v", "/"), QStringLiteral("beeofficeV=v; Path=/"));
        QCOMPARE(CookieAssignment("a", "1", ""), QStringLiteral("a=1;"));
    }

    void jsStringLiteral()
    {
        QCOMPARE(JsStringLiteral(QStringLiteral("a\"b\\c\nd\u2028")), QStringLiteral("\"a\\\"b\\\\c\\nd\\u2028\""));
    }
};

QTEST_GUILESS_MAIN(TestQueryText)
#include "tst_querytext.moc"
