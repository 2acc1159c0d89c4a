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
