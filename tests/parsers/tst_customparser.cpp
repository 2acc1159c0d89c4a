// The user-defined operator's rules and the parser that fills the record with them.
#include "parsers/BalanceParser_Custom.h"
#include "util/SdmError.h"

#include <QtTest>

using namespace sdm;

namespace {

// A text-search rule: the value lies between StrBefore and StrAfter.
TCustomOperatorParsing between(const QString &before, const QString &after)
{
    TCustomOperatorParsing r;
    r.Enabled = true;
    r.StrBefore = before;
    r.StrAfter = after;
    return r;
}

// IsRegExpr makes the rule use RegExpr instead of the two search strings.
TCustomOperatorParsing regExpr(const QString &expression)
{
    TCustomOperatorParsing r;
    r.Enabled = true;
    r.IsRegExpr = true;
    r.RegExpr = expression;
    return r;
}

// A record with the results of an earlier query in it.
TIssa usedRecord()
{
    // Each field set here is expected back empty or reset after ParseBalance_Custom, which shows
    // that the parser clears earlier results.
    TIssa issa;
    issa.Balance = Money::fromRaw(990000);
    issa.Minutes = 7;
    issa.AnyString = QStringLiteral("старое");
    issa.ErrorMsg = QStringLiteral("старая ошибка");
    return issa;
}

} // namespace

// Needed so that addColumn and QFETCH can carry a rule as a test column.
Q_DECLARE_METATYPE(sdm::TCustomOperatorParsing)

class TstCustomParser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // position and length locate the value in the text. For failing rows, value holds the start of
    // the error message.
    void applyRule_data()
    {
        QTest::addColumn<TCustomOperatorParsing>("rule");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value"); // or the error message
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("fails");
        const QString page = QStringLiteral("Баланс: 1 234,50 руб");
        // "Баланс: " is 8 characters long, so the value starts at 8, and "1 234,50" is 8
        // characters.
        QTest::newRow("between") << between(QStringLiteral("Баланс: "), QStringLiteral(" руб")) << page
                                 << QStringLiteral("1 234,50") << 8 << 8 << false;
        QTest::newRow("between is case-sensitive")
            << between(QStringLiteral("баланс: "), QString()) << page
            << QStringLiteral("Не найдена подстрока \"Перед\"") << 0 << 0 << true;
        // An empty StrAfter runs to the end: "1 234,50 руб" is 12 characters from 8.
        QTest::newRow("empty after runs to the end")
            << between(QStringLiteral(": "), QString()) << page << QStringLiteral("1 234,50 руб") << 8 << 12 << false;
        QTest::newRow("empty before starts at the beginning")
            << between(QString(), QStringLiteral(":")) << page << QStringLiteral("Баланс") << 0 << 6 << false;
        // "a" is searched only after "b", which sits at 2. The first "a" at 0 is skipped, the one
        // at 5 ends the value, and " x" runs from 3 with length 2.
        QTest::newRow("after is looked for behind before")
            << between(QStringLiteral("b"), QStringLiteral("a")) << QStringLiteral("a b xa") << QStringLiteral(" x")
            << 3 << 2 << false;
        QTest::newRow("after missing") << between(QStringLiteral("Баланс: "), QStringLiteral("коп")) << page
                                       << QStringLiteral("Не найдена подстрока \"После\"") << 0 << 0 << true;
        // The two groups are concatenated into "1250". Position and length cover the span from the
        // first group to the last, "12,50" at 8 with 5 characters, comma included.
        QTest::newRow("groups joined") << regExpr(QStringLiteral("Баланс: (\\d+),(\\d+)"))
                                       << QStringLiteral("Баланс: 12,50") << QStringLiteral("1250") << 8 << 5 << false;
        // Group 2 did not match and group 3 is empty, so only "42" remains, at 6 after "итого ".
        QTest::newRow("group that did not take part adds nothing")
            << regExpr(QStringLiteral("(\\d+)(x)?(\\d*) руб")) << QStringLiteral("итого 42 руб") << QStringLiteral("42")
            << 6 << 2 << false;
        // With no groups, the whole match is the value.
        QTest::newRow("whole match without groups")
            << regExpr(QStringLiteral("\\d+")) << QStringLiteral("abc 42") << QStringLiteral("42") << 4 << 2 << false;
        QTest::newRow("regular expression matches nothing")
            << regExpr(QStringLiteral("Остаток: (\\d+)")) << page
            << QStringLiteral("Регулярное выражение \"Остаток: (\\d+)\" не удалось применить к тексту") << 0 << 0
            << true;
        QTest::newRow("expression that does not compile")
            << regExpr(QStringLiteral("Баланс: (\\d+")) << page << QStringLiteral("Ошибка в регулярном выражении") << 0
            << 0 << true;
    }
    // A failing row must throw SdmError whose message begins with the value column. If it succeeds
    // instead, the value it produced is printed.
    void applyRule()
    {
        QFETCH(TCustomOperatorParsing, rule);
        QFETCH(QString, text);
        QFETCH(QString, value);
        QFETCH(int, position);
        QFETCH(int, length);
        QFETCH(bool, fails);
        try {
            const TRuleValue r = ApplyRule(rule, text);
            QVERIFY2(!fails, qPrintable(r.value));
            QCOMPARE(r.value, value);
            QCOMPARE(r.position, position);
            QCOMPARE(r.length, length);
        } catch (const SdmError &e) {
            QVERIFY2(fails, qPrintable(e.message()));
            QVERIFY2(e.message().startsWith(value), qPrintable(e.message()));
        }
    }

    // Every enabled rule fills its field; numbers are read with "." or ",", blanks and
    // non-breaking spaces dropped; the text rules keep what they found.
    void allRulesFillTheRecord()
    {
        // The 300 x's exceed what AnyString keeps, and the non-breaking space inside "1 536.25"
        // tests that it is dropped from numbers.
        const QString page = QStringLiteral("<p>Баланс: 1 234,50 руб</p><p>Трафик: 1\u00a0536.25 МБ</p>"
                                            "<p>Минуты: 99,6</p><p>Истекает: 31.12.2026 </p><p>%1</p>")
                                 .arg(QString(300, QLatin1Char('x')));
        TCustomOperator op;
        op.Balance = between(QStringLiteral("Баланс: "), QStringLiteral(" руб"));
        // The class includes the non-breaking space so that the group captures the whole "1
        // 536.25".
        op.Internet = regExpr(QStringLiteral("Трафик: ([\\d\u00a0.]+) МБ"));
        op.Minutes = between(QStringLiteral("Минуты: "), QStringLiteral("<"));
        op.Expired = between(QStringLiteral("Истекает: "), QStringLiteral("<"));
        op.AnyStr = regExpr(QStringLiteral("x+"));
        TIssa issa = usedRecord();
        QVERIFY(ParseBalance_Custom(page, issa, op));
        // "1 234,50" loses its blank and reads its comma as a decimal point: 1234.5, stored raw as
        // 12345000.
        QCOMPARE(issa.Balance, Money::fromRaw(12345000));
        QCOMPARE(issa.Internet, 1536.25);
        // "99,6" is rounded to the nearest whole number, 100, not cut to 99.
        QCOMPARE(issa.Minutes, 100);
        // Text fields keep what was found, trailing blank included.
        QCOMPARE(issa.BeeExpired, QStringLiteral("31.12.2026 "));
        // Only the first 250 of the 300 x's are kept.
        QCOMPARE(issa.AnyString, QString(250, QLatin1Char('x')));
        QCOMPARE(issa.ErrorMsg, QString());
        QCOMPARE(issa.RequestState, quint8(RequestIdle));
    }

    // Only the balance: the fields of disabled rules stay empty.
    void disabledRulesLeaveTheirFieldsEmpty()
    {
        TCustomOperator op;
        // The optional minus lets "-15" match, stored raw as -150000.
        op.Balance = regExpr(QStringLiteral("-?\\d+"));
        TIssa issa = usedRecord();
        QVERIFY(ParseBalance_Custom(QStringLiteral("долг -15"), issa, op));
        QCOMPARE(issa.Balance, Money::fromRaw(-150000));
        // The 7 from usedRecord is cleared even though no minutes rule exists.
        QCOMPARE(issa.Minutes, 0);
        QCOMPARE(issa.AnyString, QString());
    }

    // Each failing rule is one line of ErrorMsg with its label, and nothing is stored, not
    // even the values of the rules that worked.
    void failingRulesAreListedAndNothingIsStored()
    {
        TCustomOperator op;
        // "12 руб" runs up to the line end. After dropping the blank, "12руб" is not a number, as
        // the first message shows.
        op.Balance = between(QStringLiteral("Баланс: "), QStringLiteral("\n"));
        // The unclosed group makes this rule fail to compile.
        op.Internet = regExpr(QStringLiteral("Трафик: (\\d+"));
        op.Minutes = between(QStringLiteral("Минуты: "), QStringLiteral("\n"));
        op.AnyStr = between(QStringLiteral("Тариф: "), QStringLiteral("\n"));
        TIssa issa = usedRecord();
        const bool result
            = ParseBalance_Custom(QStringLiteral("Баланс: 12 руб\nМинуты: 30\nТариф: Простой\n"), issa, op);
        QVERIFY(result); // the minutes and the text were found; the balance alone does not decide
        const QStringList lines = issa.ErrorMsg.split(QStringLiteral("\r\n"));
        // Only the balance and internet rules failed; the minutes and text rules that worked leave
        // no lines.
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], QStringLiteral("Balance: Полученные данные не являются числом: 12руб"));
        QVERIFY2(lines[1].startsWith(QStringLiteral("Internet: Ошибка в регулярном выражении")), qPrintable(lines[1]));
        // A run with failing rules leaves RequestRunning, where a clean run gives RequestIdle.
        QCOMPARE(issa.RequestState, quint8(RequestRunning));
        QCOMPARE(issa.Minutes, 0);
        QCOMPARE(issa.AnyString, QString());
        // Not even the earlier 99 stays: the balance ends as an empty Money.
        QCOMPARE(issa.Balance, Money());
    }

    // No enabled rule returns false and writes no message, yet the balance from usedRecord is
    // still cleared.
    void noEnabledRuleIsNoResult()
    {
        TIssa issa = usedRecord();
        QVERIFY(!ParseBalance_Custom(QStringLiteral("Баланс: 5"), issa, TCustomOperator()));
        QCOMPARE(issa.ErrorMsg, QString());
        QCOMPARE(issa.Balance, Money());
    }

    void longValuesAreShortenedInTheMessage()
    {
        TCustomOperator op;
        op.Balance = between(QStringLiteral("<b>"), QStringLiteral("</b>"));
        TIssa issa;
        // The message keeps only the value's first ten and last ten characters, with " ... "
        // between them.
        ParseBalance_Custom(QStringLiteral("<b>0123456789 abcdefghij KLMNOPQRST</b>"), issa, op);
        QCOMPARE(issa.ErrorMsg,
                 QStringLiteral("Balance: Полученные данные не являются числом: 0123456789 ... KLMNOPQRST"));
    }
};

QTEST_GUILESS_MAIN(TstCustomParser)
#include "tst_customparser.moc"
