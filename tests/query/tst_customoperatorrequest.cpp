// The request of a user-defined operator: where the query string goes, and how the login
// and password are encoded into an address and into a form body.
#include "query/CustomOperatorRequest.h"
#include "util/Cp1251.h"

#include <QtTest>

using namespace sdm;

class TstCustomOperatorRequest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every row uses login 9001 and password "a+b c". Placeholders in brackets match in any case,
    // as [login], [PassWord] and [LOGIN] show.
    void request_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("get");
        QTest::addColumn<QString>("expectedUrl");
        QTest::addColumn<QString>("expectedBody");
        const QString url = QStringLiteral("http://h/b");
        // For GET the query follows "?", with the password's plus as %2B and its space as %20.
        QTest::newRow("GET appends with ?")
            << url << "l=[login]&p=[PassWord]" << true << "http://h/b?l=9001&p=a%2Bb%20c" << QString();
        // An address that already holds "?" gets "&" before the query.
        QTest::newRow("GET appends with & after a ?")
            << url + "?x=1"
            << "p=[password]" << true << "http://h/b?x=1&p=a%2Bb%20c" << QString();
        // An empty query leaves the address as it was.
        QTest::newRow("GET without a query string") << url << "" << true << url << QString();
        // Placeholders in the address itself are filled as well.
        QTest::newRow("placeholders in the address too") << "http://h/[LOGIN]/b"
                                                         << "" << true << "http://h/9001/b" << QString();
        // For POST the address stays as it is, and in the form body the space becomes "+" while
        // the plus stays %2B.
        QTest::newRow("POST form-encodes the body")
            << url << "l=[login]&p=[password]" << false << url << "l=9001&p=a%2Bb+c";
        // A POST with an empty query sends a single blank as its body.
        QTest::newRow("POST with an empty query string posts a blank") << url << "" << false << url << " ";
    }
    void request()
    {
        QFETCH(QString, url);
        QFETCH(QString, query);
        QFETCH(bool, get);
        QFETCH(QString, expectedUrl);
        QFETCH(QString, expectedBody);
        TCustomOperator op;
        op.URL = url;
        op.QueryString = query;
        op.UseGet = get;
        const CustomRequest r = BuildCustomRequest(op, QStringLiteral("9001"), QStringLiteral("a+b c"));
        QCOMPARE(r.get, get);
        QCOMPARE(r.url, expectedUrl);
        QCOMPARE(r.body, expectedBody);
    }

    // Every character that could end or re-shape a pair, or that is not ASCII, is
    // percent-encoded in the pages' encoding; decoding gives the value back.
    void valuesSurviveTheRoundTrip()
    {
        // The value mixes pair separators, quotes, percent, hash and Cyrillic letters. Each
        // Cyrillic letter comes out as one percent-encoded Windows-1251 byte, and fromCp1251 turns
        // it back.
        const QString value = QStringLiteral("p\"a&s s+w'ор=дЁ%#;?/");
        const QString url = UrlEncodedValue(value);
        const QString form = FormEncodedValue(value);
        QCOMPARE(url, QStringLiteral("p%22a%26s%20s%2Bw%27%EE%F0%3D%E4%A8%25%23%3B%3F%2F"));
        // The two forms differ only in the space, which is %20 in an address and "+" in a form.
        QCOMPARE(form, QStringLiteral("p%22a%26s+s%2Bw%27%EE%F0%3D%E4%A8%25%23%3B%3F%2F"));
        QCOMPARE(fromCp1251(QByteArray::fromPercentEncoding(url.toLatin1())), value);
        // fromPercentEncoding decodes only %XX, so the form's "+" is turned back into a space
        // first.
        QCOMPARE(fromCp1251(QByteArray::fromPercentEncoding(form.toLatin1().replace('+', ' '))), value);
    }

    void trialCacheParameter()
    {
        // The added pair is "r" plus four lowercase letters or digits, with a value of one to six
        // digits, joined by "&" after the existing query.
        const QRegularExpression shape(QStringLiteral("^http://h/b\\?x=1&r[0-9a-z]{4}=\\d{1,6}$"));
        QVERIFY(shape.match(AddTrialCacheParam(QStringLiteral("http://h/b?x=1"))).hasMatch());
        // Without a query string the pair starts with "?".
        QVERIFY(AddTrialCacheParam(QStringLiteral("http://h/b")).startsWith(QStringLiteral("http://h/b?r")));
    }
};

QTEST_GUILESS_MAIN(TstCustomOperatorRequest)
#include "tst_customoperatorrequest.moc"
