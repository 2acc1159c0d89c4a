// Completion of the account record after a parser: success, corrections, the zero-balance
// rule, failures that keep the previous result, and the history row.
#include "handoff/FinishDocument.h"
#include "history/HistoryStore.h"
#include "support/FixedClock.h"
#include "support/TestSupport.h"
#include "util/DateTime.h"
#include "util/SdmError.h"

#include <QtTest>

using namespace sdm;

namespace {

// The single instant every test runs at; on success LastQueryTime becomes toOleDate(kNow).
const QDateTime kNow(QDate(2026, 12, 12), QTime(10, 0, 0));
// A time stamp in the same double form as LastQueryTime. Its presence after a call proves the
// previous time was kept.
const double kPreviousTime = 46000.5;

// The record as it was before the parser: the previous query's results.
TIssa previous()
{
    // Balance 100, the old tariff, kPreviousTime and one kept page "p1": the values that a failed
    // or zero-balance result must restore.
    TIssa r;
    r.Balance = Money::fromDouble(100);
    r.TarifPlan = QStringLiteral("Старый тариф");
    r.LastQueryTime = kPreviousTime;
    r.Success = false; // a round starts with every account unsuccessful
    r.RequestState = RequestRunning;
    r.Pages << "p1";
    return r;
}

// A parser's result on top of it.
TIssa parsed(double balance, const QString &error = QString(), quint8 state = RequestIdle)
{
    // Starts from previous() so the kept pages carry over. ClearIssa then resets the parsed fields
    // before the new balance, tariff, error text and state are set. With the defaults (no error,
    // RequestIdle) the result goes down the success path.
    TIssa r = previous();
    ClearIssa(r);
    r.Balance = Money::fromDouble(balance);
    r.TarifPlan = QStringLiteral("Новый тариф");
    r.ErrorMsg = error;
    r.RequestState = state;
    return r;
}

} // namespace

// The members are shared by all test functions. init runs before each one and before each data
// row, and it clears the log and both counters but not the clock.
class TstFinishDocument : public QObject
{
    Q_OBJECT

    FixedClock m_clock{kNow};
    QStringList m_log;
    int m_done = 0;
    int m_refreshed = 0;

    // The context is built on m_clock, so moving m_clock moves the time FinishProcessDocument
    // stamps. Its hooks collect log lines and count the queryDone and refreshTable calls.
    FinishContext context()
    {
        FinishContext ctx(m_clock);
        ctx.phoneId = 3;
        ctx.userPhone = QStringLiteral("9161234567");
        ctx.alias = QStringLiteral("Мой");
        ctx.log = [this](const QString &s) { m_log << s; };
        ctx.queryDone = [this] { ++m_done; };
        ctx.refreshTable = [this] { ++m_refreshed; };
        return ctx;
    }

private Q_SLOTS:
    void init()
    {
        m_log.clear();
        m_done = m_refreshed = 0;
    }

    // On success the identity fields come from the context, the time from the clock and the tariff
    // from the parser. The first log line reports the balance, and each hook runs exactly once.
    void success()
    {
        TIssa r = parsed(55.25);
        FinishProcessDocument(r, previous(), context());
        QVERIFY(r.Success);
        QCOMPARE(r.Balance, Money::fromDouble(55.25));
        QCOMPARE(r.PhoneID, 3);
        QCOMPARE(r.PhoneNumber, QStringLiteral("9161234567"));
        QCOMPARE(r.Alias, QStringLiteral("Мой"));
        QCOMPARE(r.LastQueryTime, toOleDate(kNow));
        QCOMPARE(r.TarifPlan, QStringLiteral("Новый тариф"));
        QCOMPARE(m_log.first(), QStringLiteral("Получили баланс: 55.25"));
        QCOMPARE(m_done, 1);
        QCOMPARE(m_refreshed, 1);
    }

    // Operation codes 0 to 3 divide, multiply, add and subtract, as traced by the rows; code 7,
    // division by 0 and the switch being off leave the balance alone. 10 divided by 3 is expected
    // as 3.3333, so Money::fromDouble must bring both values to the same amount for the compare to
    // hold.
    void corrections_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<int>("operation");
        QTest::addColumn<double>("constant");
        QTest::addColumn<double>("balance");
        QTest::addColumn<double>("result");
        QTest::newRow("off") << false << 1 << 2.0 << 10.0 << 10.0;
        QTest::newRow("divide") << true << 0 << 3.0 << 10.0 << 3.3333;
        QTest::newRow("divide by 0 leaves it") << true << 0 << 0.0 << 10.0 << 10.0;
        QTest::newRow("multiply") << true << 1 << 1.18 << 10.0 << 11.8;
        QTest::newRow("add") << true << 2 << 0.5 << 10.0 << 10.5;
        QTest::newRow("subtract") << true << 3 << 12.25 << 10.0 << -2.25;
        QTest::newRow("unknown operation") << true << 7 << 2.0 << 10.0 << 10.0;
    }
    void corrections()
    {
        QFETCH(bool, on);
        QFETCH(int, operation);
        QFETCH(double, constant);
        QFETCH(double, balance);
        QFETCH(double, result);
        FinishContext ctx = context();
        ctx.exSetup.MultDiv = on;
        ctx.exSetup.mdOperation = operation;
        ctx.exSetup.mdConstant = constant;
        TIssa r = parsed(balance);
        FinishProcessDocument(r, previous(), ctx);
        QCOMPARE(r.Balance, Money::fromDouble(result));
        // A failed query is not corrected (its balance is the previous one).
        TIssa failed = parsed(balance, QStringLiteral("ошибка"), RequestFailedPassing);
        FinishProcessDocument(failed, previous(), ctx);
        QCOMPARE(failed.Balance, Money::fromDouble(100));
    }

    // A zero balance fails only when the context's rule is on and the account does not ignore
    // zero. Failing keeps the previous balance, tariff and time, and sets the fixed error text and
    // log line.
    void zeroBalance_data()
    {
        QTest::addColumn<bool>("nullIsError");
        QTest::addColumn<bool>("ignoreZero");
        QTest::addColumn<bool>("success");
        QTest::newRow("null is error") << true << false << false;
        QTest::newRow("account ignores zero") << true << true << true;
        QTest::newRow("option off") << false << false << true;
    }
    void zeroBalance()
    {
        QFETCH(bool, nullIsError);
        QFETCH(bool, ignoreZero);
        QFETCH(bool, success);
        FinishContext ctx = context();
        ctx.nullIsError = nullIsError;
        ctx.exSetup.IgnoreZerroIsError = ignoreZero;
        TIssa r = parsed(0);
        FinishProcessDocument(r, previous(), ctx);
        QCOMPARE(r.Success, success);
        if (success) {
            QCOMPARE(r.Balance, Money());
            QVERIFY(r.ErrorMsg.isEmpty());
            QCOMPARE(r.LastQueryTime, toOleDate(kNow));
        } else {
            QCOMPARE(r.ErrorMsg, QStringLiteral("Баланс равен нулю."));
            QCOMPARE(r.Balance, Money::fromDouble(100));
            QCOMPARE(r.TarifPlan, QStringLiteral("Старый тариф"));
            QCOMPARE(r.LastQueryTime, kPreviousTime);
            QVERIFY(m_log.contains(QStringLiteral(
                "Баланс равен нулю. Т.к. нет дополнительных настроек, то считаем это ошибкой и завершаем работу")));
        }
        // A correction that brings the balance to zero counts too.
        ctx.exSetup.MultDiv = true;
        ctx.exSetup.mdOperation = 3;
        ctx.exSetup.mdConstant = 5;
        TIssa corrected = parsed(5);
        FinishProcessDocument(corrected, previous(), ctx);
        QCOMPARE(corrected.Success, success);
    }

    void failureKeepsThePreviousResult_data()
    {
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("state");
        QTest::newRow("user must act") << QStringLiteral("Неверный пароль") << 3;
        QTest::newRow("passing") << QStringLiteral("Баланс недоступен") << 2;
    }
    // The previous record's values, including its kept pages, replace the parsed ones. The
    // parser's own error text and state stay on the record.
    void failureKeepsThePreviousResult()
    {
        QFETCH(QString, error);
        QFETCH(int, state);
        // The parse read nothing (balance 0); with the zero rule on, the parser's own text stays.
        TIssa r = parsed(0, error, quint8(state));
        TIssa before = previous();
        before.Success = true; // even after a success outside a round
        FinishProcessDocument(r, before, context());
        QVERIFY(!r.Success);
        QCOMPARE(r.ErrorMsg, error);
        QCOMPARE(int(r.RequestState), state);
        QCOMPARE(r.Balance, Money::fromDouble(100));
        QCOMPARE(r.TarifPlan, QStringLiteral("Старый тариф"));
        QCOMPARE(r.LastQueryTime, kPreviousTime);
        QCOMPARE(r.Pages, QStringList{"p1"});
        // queryDone still runs once on failure, so the caller is told the query ended either way.
        QCOMPARE(m_done, 1);
    }

    // Only the two successes become history rows. Between them the clock moves one hour, and going
    // from 80 to 70 gives BalDeltaQuery -10. The failure and the zero balance (the rule is on in
    // context(), as noted in failureKeepsThePreviousResult) add nothing.
    void historyRowOnlyForSuccess()
    {
        sdmtest::TempWorkDir dir;
        HistoryStartParams params;
        params.workDir = dir.path();
        auto store = StartHistory(params, HistoryHooks(), &m_clock);
        QVERIFY(store);
        FinishContext ctx = context();
        ctx.history = store.get();

        TIssa r = parsed(80);
        FinishProcessDocument(r, previous(), ctx);
        m_clock.advanceSecs(3600);
        TIssa second = parsed(70);
        // The first result r is passed as the previous record, which is where the delta is taken
        // from.
        FinishProcessDocument(second, r, ctx);
        QCOMPARE(second.BalDeltaQuery, -10.0);
        TIssa failed = parsed(0, QStringLiteral("ошибка"), RequestFailedPassing);
        FinishProcessDocument(failed, second, ctx);
        TIssa zero = parsed(0);
        FinishProcessDocument(zero, second, ctx);
        // m_clock is a member that init does not reset, so it is put back before later tests read
        // it.
        m_clock.set(kNow);

        const auto rows = store->SelectRows(QStringLiteral("9161234567"), HistoryRowsMode::All, 0);
        QCOMPARE(int(rows.size()), 2);
        // rows[0] holds 70, the later of the two balances, so this selection lists the newest row
        // first.
        QCOMPARE(rows[0].values.Balance, Money::fromDouble(70));
    }

    void errorsCarryTheRoutineName()
    {
        FinishContext ctx = context();
        // An exception from a hook travels out of FinishProcessDocument with the routine name put
        // in front of its message.
        ctx.refreshTable = [] { throw SdmError(QStringLiteral("окно")); };
        TIssa r = parsed(1);
        try {
            FinishProcessDocument(r, previous(), ctx);
            QFAIL("the error must travel up");
        } catch (const SdmError &e) {
            QCOMPARE(e.message(), QStringLiteral("TfrmWB.FinishProcessDocument -- > окно"));
        }
    }
};

// No widgets are used here, so the GUI-less main is enough.
QTEST_GUILESS_MAIN(TstFinishDocument)
#include "tst_finishdocument.moc"
