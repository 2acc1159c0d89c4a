// The trial query of the user-defined operator's test window on the simulator's /custom
// site: the address and source it shows, and what its test buttons report on that source.
#include "EngineTest.h"
#include "engine/CustomTrial.h"
#include "parsers/BalanceParser_Custom.h"

#include <QtTest>

using namespace sdm;

namespace {

// The login appears digit for digit in the recorded GET query and in the trial's address, so the
// checks below can match it literally.
const QString kLogin = QStringLiteral("9161234567");
// The password mixes a double quote, an ampersand, a space, a plus, an apostrophe and Cyrillic
// letters. The GET pattern below allows no raw '&' inside the password value, so it passes only if
// the trial encodes the ampersand.
const QString kPassword = QStringLiteral("p\"a&s s+w'ордЁ");

// Builds an enabled rule that takes the text between two markers. IsRegExpr keeps its default, so
// only StrBefore and StrAfter decide what is taken.
TCustomOperatorParsing between(const QString &before, const QString &after)
{
    TCustomOperatorParsing r;
    r.Enabled = true;
    r.StrBefore = before;
    r.StrAfter = after;
    return r;
}

// One user-defined operator on the simulator's /custom/balance page, where get picks the method.
// Minutes and AnyStr share the tariff markers, so the same text must pass as a text field and fail
// as a number.
TCustomOperator definition(bool get)
{
    TCustomOperator op;
    op.URL = sdmtest::sim().url(QStringLiteral("/custom/balance"));
    op.QueryString = QStringLiteral("login=[login]&password=[password]");
    op.UseGet = get;
    op.Balance = between(QStringLiteral("Баланс: <b>"), QStringLiteral("</b>"));
    // The group captures digits and commas. The Internet check below expects "2048.5", so the
    // captured comma comes out as a decimal point.
    op.Internet.IsRegExpr = true;
    op.Internet.RegExpr = QStringLiteral("Интернет: <span>([\\d,]+)");
    op.Minutes = between(QStringLiteral("Тариф: <i>"), QStringLiteral("</i>")); // a text: no number
    op.Expired = between(QStringLiteral("до: <i>"), QStringLiteral("</i>"));
    op.AnyStr = between(QStringLiteral("Тариф: <i>"), QStringLiteral("</i>"));
    return op;
}

} // namespace

class TestCustomTrial : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every row fetches from the simulator, so it is started once before the first row.
    void initTestCase() { SDM_START_SIMULATOR(); }

    // The same checks run once per method; each row's get value decides the method the simulator
    // must record.
    void trialShowsThePageAndTheRules_data()
    {
        QTest::addColumn<bool>("get");
        QTest::newRow("GET") << true;
        QTest::newRow("POST") << false;
    }
    void trialShowsThePageAndTheRules()
    {
        QFETCH(bool, get);
        // Emptying the simulator's request log makes the count of requests to /custom/balance
        // cover this row only.
        sdmtest::sim().clearRequests();
        const TCustomOperator op = definition(get);
        CustomTrial trial;
        QStringList urls;
        // Every address the trial announces is collected; the last one must equal trial.url() once
        // loading is over.
        connect(&trial, &CustomTrial::urlChanged, this, [&](const QString &u) { urls << u; });
        QString failure;
        connect(&trial, &CustomTrial::failed, this, [&](const QString &m) { failure = m; });
        trial.Start(op, kLogin, kPassword);
        // Waits up to 30 s until the source shows the balance marker or a failure arrives, so a
        // failed fetch ends the wait early instead of running into the time-out.
        QTRY_VERIFY_WITH_TIMEOUT(trial.source().contains(QStringLiteral("Баланс:")) || !failure.isEmpty(), 30000);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));

        const auto requests = sdmtest::sim().requestsTo(QStringLiteral("/custom/balance"));
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().method, get ? QStringLiteral("GET") : QStringLiteral("POST"));
        QVERIFY(!urls.isEmpty());
        QCOMPARE(trial.url(), urls.last());
        if (get) {
            // The query string and then the cache-busting parameter.
            QVERIFY2(QRegularExpression(QStringLiteral("^login=9161234567&password=[^&]+&r[0-9a-z]{4}=\\d{1,6}$"))
                         .match(requests.first().query)
                         .hasMatch(),
                     qPrintable(requests.first().query));
            QVERIFY2(trial.url().contains(QStringLiteral("/custom/balance?login=9161234567")), qPrintable(trial.url()));
        } else {
            QCOMPARE(requests.first().headers.value(QStringLiteral("content-type")),
                     QStringLiteral("application/x-www-form-urlencoded"));
            // With POST the parameters travel in the form body, so the shown address stops at the
            // path.
            QVERIFY(trial.url().endsWith(QStringLiteral("/custom/balance")));
        }

        const QString source = trial.source();
        // The test buttons work on the fetched source alone. For Balance, "1 234,56" in the page
        // becomes "1234.56": the blank is dropped and the comma turns into a point, while the
        // selection still spans the raw text.
        const CustomRuleReport balance = TestCustomRule(source, op, CustomRuleButton::Balance);
        QVERIFY2(!balance.error, qPrintable(balance.text));
        QCOMPARE(balance.text, QStringLiteral("1234.56"));
        QCOMPARE(source.mid(balance.selectionStart, balance.selectionLength), QStringLiteral("1 234,56"));
        QCOMPARE(TestCustomRule(source, op, CustomRuleButton::Internet).text, QStringLiteral("2048.5"));
        // Texts are shown with their blanks removed.
        const CustomRuleReport text = TestCustomRule(source, op, CustomRuleButton::AnyStr);
        QVERIFY(!text.error);
        QCOMPARE(text.text, QStringLiteral("Свойтариф"));
        QCOMPARE(TestCustomRule(source, op, CustomRuleButton::Expired).text, QStringLiteral("31.12.2026"));
        // Minutes takes the tariff text, which holds no number, so the report is an error that
        // quotes the value with its blanks removed.
        const CustomRuleReport minutes = TestCustomRule(source, op, CustomRuleButton::Minutes);
        QVERIFY(minutes.error);
        QCOMPARE(minutes.text, QStringLiteral("Полученные данные не являются числом: Свойтариф"));
    }
};

// Builds the test program's main for this class.
SDM_ENGINE_TEST_MAIN(TestCustomTrial)
#include "tst_customtrial.moc"
