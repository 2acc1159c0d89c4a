// The program's side of a round in workers (a worker without a browser that does what each
// account's Number tells it): answers complete their accounts, a failing worker costs its
// account alone and keeps its previous result, and the options travel both ways.
#include "accounts/Options.h"
#include "app/RequestCycle.h"
#include "app/WorkerEngine.h"
#include "support/TestSupport.h"
#include "util/Cp1251.h"

#include <QSignalSpy>
#include <QtTest>

using namespace sdm;

class TestWorkerEngine : public QObject
{
    Q_OBJECT

    std::unique_ptr<sdmtest::TempWorkDir> dir;
    std::unique_ptr<AppContext> ctx;

    void setAccounts(const QStringList &numbers)
    {
        ctx->phones.setPhoneCount(int(numbers.size()));
        for (int i = 0; i < numbers.size(); ++i) {
            TPhoneSetting &r = ctx->phones.editRow(i + 1);
            r.Number = numbers[i];
            r.setPassword(QStringLiteral("pw"));
            r.Region = QStringLiteral("МтсЛК");
            r.Monitor = true;
        }
    }

    static WorkerPoolSettings settings()
    {
        WorkerPoolSettings s;
        s.program = QStringLiteral(SDM_FAKE_WORKER);
        s.workers = 2;
        s.queriesPerSite = 2;
        s.startTimeoutMs = 30000;
        return s;
    }

    static bool runRound(RequestCycle &cycle)
    {
        cycle.TimeForRequestIsGone(false);
        return QTest::qWaitFor([&] { return !cycle.busy(); }, 60000);
    }

private Q_SLOTS:
    void init()
    {
        dir = std::make_unique<sdmtest::TempWorkDir>();
        ctx = std::make_unique<AppContext>();
        ctx->workDir = dir->path() + QLatin1Char('/');
        ctx->errors = std::make_unique<TErrorLog>(ctx->path(QStringLiteral("Errors.txt")));
        ctx->catalogue.unical_ChangeStaticOperators();
    }

    // The program waits for a worker by the worker's own rule for the time-out setting: a
    // setting of 0 (or less) is the default 3 minutes, a huge one is a day, on both sides.
    void answerLimitFollowsTheQueryTimeOut_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("queryMs");
        QTest::newRow("zero") << 0 << 180000;
        QTest::newRow("negative") << -4 << 180000;
        QTest::newRow("one") << 1 << 60000;
        QTest::newRow("seven") << 7 << 420000;
        QTest::newRow("beyond a day") << 100000 << 24 * 3600000;
    }
    void answerLimitFollowsTheQueryTimeOut()
    {
        QFETCH(int, minutes);
        QFETCH(int, queryMs);
        TOptions options;
        options.TimeOutMinutes = minutes;
        // What the worker's query waits (the setting goes to it as text).
        QCOMPARE(QueryTimeOutMs(QString::number(minutes)), queryMs);
        QCOMPARE(WorkerAnswerLimitMs(options, 500, 60000), 500 + queryMs + 60000);
    }

    // Three accounts: one answered, one whose worker crashes, one whose worker prints
    // garbage. The round ends with every account finished; the failed ones are in state 2
    // with their previous balance and the reason in Errors.txt.
    void failingWorkersCostTheirAccountsOnly()
    {
        setAccounts({QStringLiteral("ok:50"), QStringLiteral("crash"), QStringLiteral("garbage")});
        for (int n : {2, 3})
            ctx->issas[n].Balance = Money::fromDouble(5.5);
        WorkerEngine engine(*ctx, settings());
        RequestCycle cycle(*ctx, engine);
        QSignalSpy finished(&cycle, &RequestCycle::accountFinished);
        QSignalSpy ended(&cycle, &RequestCycle::roundEnded);
        // The windows show an account as being queried from its start to its answer.
        QVector<quint8> stateAtStart;
        connect(&cycle, &RequestCycle::accountStarted, this,
                [&](int n) { stateAtStart.append(ctx->issas[n].RequestState); });
        QVERIFY(runRound(cycle));
        QCOMPARE(stateAtStart, QVector<quint8>(3, quint8(RequestRunning)));
        QCOMPARE(finished.size(), 3);
        QCOMPARE(ended.size(), 1);
        QCOMPARE(cycle.roundDone(), 3);
        QVERIFY(ctx->issas[1].Success);
        QCOMPARE(ctx->issas[1].Balance, Money::fromDouble(1));
        QCOMPARE(ctx->loadedPages, 2); // the pages of the answered query count
        const QString errors = fromCp1251(sdmtest::readBytes(ctx->path(QStringLiteral("Errors.txt"))));
        for (int n : {2, 3}) {
            const TIssa &r = ctx->issas[n];
            QVERIFY(!r.Success);
            QCOMPARE(r.RequestState, quint8(RequestFailedPassing));
            QCOMPARE(r.Balance, Money::fromDouble(5.5));
            QVERIFY2(r.ErrorMsg.startsWith(QStringLiteral("Обработчик запросов")), qPrintable(r.ErrorMsg));
            QVERIFY2(errors.contains(QStringLiteral("Телефон № %1: Обработчик запросов").arg(n)), qPrintable(errors));
        }
    }

    // A site that does not answer twice in a row costs the walk no more time: its other
    // accounts fail at once, keep their results and stay failed for the repeat. An answer
    // between two silences starts the count again, and another site is not touched.
    void silentSiteIsSkipped()
    {
        setAccounts({QStringLiteral("silent:50"), QStringLiteral("ok:10"), QStringLiteral("silent:50"),
                     QStringLiteral("silent:50"), QStringLiteral("ok:10"), QStringLiteral("ok:10"),
                     QStringLiteral("silent:50"), QStringLiteral("ok:10")});
        for (int n : {7, 8})
            ctx->phones.editRow(n).Region = QStringLiteral("BeeNew");
        for (int n = 1; n <= 8; ++n)
            ctx->issas[n].Balance = Money::fromDouble(3.5);
        const QString site = SiteOfAccount(*ctx, 1);
        QVERIFY(site != SiteOfAccount(*ctx, 7));
        WorkerPoolSettings s = settings();
        s.queriesPerSite = 1;
        WorkerEngine engine(*ctx, s);
        RequestCycle cycle(*ctx, engine);
        QSignalSpy finished(&cycle, &RequestCycle::accountFinished);
        QVERIFY(runRound(cycle));
        QCOMPARE(finished.size(), 8);
        for (int n : {2, 8}) {
            QVERIFY2(ctx->issas[n].Success, qPrintable(ctx->issas[n].ErrorMsg));
            QCOMPARE(ctx->issas[n].Balance, Money::fromDouble(n));
        }
        for (int n : {1, 3, 4, 7})
            QVERIFY2(ctx->issas[n].ErrorMsg.startsWith(QStringLiteral("TimeOut: ")),
                     qPrintable(ctx->issas[n].ErrorMsg));
        const QString skipped = QStringLiteral("сайт %1 не отвечает: запрос пропущен").arg(site);
        for (int n : {5, 6}) {
            const TIssa &r = ctx->issas[n];
            QCOMPARE(r.ErrorMsg, skipped);
            const QString errors = fromCp1251(sdmtest::readBytes(ctx->path(QStringLiteral("Errors.txt"))));
            QVERIFY(!r.Success);
            QCOMPARE(r.RequestState, quint8(RequestFailedPassing));
            QCOMPARE(r.Balance, Money::fromDouble(3.5));
            QVERIFY2(r.AnyString.isEmpty(), "no worker ran the query");
            QVERIFY2(errors.contains(QStringLiteral("Телефон № %1: ").arg(n) + skipped), qPrintable(errors));
        }
    }

    // The jobs carry the options as the program holds them (a change not yet saved
    // included), and what a query wrote to the options comes back into the program's
    // options, with the operator's message passed on.
    void optionsTravelBothWays()
    {
        setAccounts({QStringLiteral("options")});
        ctx->optionsIni.setText(QStringLiteral("[Connection]\r\nTimeOutMinutes=3\r\n"));
        LoadOptions(*ctx);
        ctx->options.TimeOutMinutes = 7;
        WorkerEngine engine(*ctx, settings());
        QSignalSpy messages(&engine, &WorkerEngine::operatorMessage);
        RequestCycle cycle(*ctx, engine);
        QVERIFY(runRound(cycle));
        QVERIFY2(ctx->issas[1].Success, qPrintable(ctx->issas[1].ErrorMsg));
        IniFile carried;
        carried.setText(ctx->issas[1].AnyString);
        QCOMPARE(carried.readInteger(QStringLiteral("Connection"), QStringLiteral("TimeOutMinutes"), 0), 7);
        QCOMPARE(ctx->optionsIni.readString(QStringLiteral("Pelorin"), QStringLiteral("CompanyMessage")),
                 QStringLiteral("Тариф изменён"));
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().at(0).toString(), QStringLiteral("Сообщение от оператора"));
    }
};

QTEST_GUILESS_MAIN(TestWorkerEngine)
#include "tst_workerengine.moc"
