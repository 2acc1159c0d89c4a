// The normal run without its windows: the windows' seam reaches the request cycle, the
// commands of other copies, and the exit in the middle of a round.
#include "app/MainRun.h"
#include "support/TestSupport.h"

#include <QtTest>

using namespace sdm;

namespace {

struct ScriptedEngine : AccountQuery
{
    AppContext *ctx = nullptr;
    QVector<int> queried;
    std::function<void(int)> during;
    bool succeed = true;
    void RequestInfoForPhoneID(int n, int, const TIssaUrlInfo &) override
    {
        queried.append(n);
        if (during)
            during(n);
        ctx->issas[n].Success = succeed;
        ctx->issas[n].RequestState = succeed ? quint8(RequestIdle) : quint8(RequestFailedPassing);
    }
};

struct RecordingWindows : AppWindows
{
    RequestCycle *cycle = nullptr;
    int showHide = 0;
    void AttachCycle(RequestCycle &c) override { cycle = &c; }
    void ShowHideBalanceTable() override { ++showHide; }
};

bool idle(const RequestCycle &cycle)
{
    return QTest::qWaitFor([&] { return !cycle.busy(); }, 10000);
}

} // namespace

class TstMainRun : public QObject
{
    Q_OBJECT
    std::unique_ptr<sdmtest::TempWorkDir> dir;
    std::unique_ptr<AppContext> ctx;
    ScriptedEngine engine;

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        dir = std::make_unique<sdmtest::TempWorkDir>();
        ctx = std::make_unique<AppContext>();
        ctx->workDir = dir->path() + "/";
        ctx->errors = std::make_unique<TErrorLog>(ctx->path("Errors.txt"));
        ctx->optionsIni.setFileName(ctx->path("Options.ini"));
        ctx->catalogue.unical_ChangeStaticOperators();
        ctx->phones.setPhoneCount(4);
        for (int n = 1; n <= 4; ++n) {
            TPhoneSetting &r = ctx->phones.editRow(n);
            r.Number = QStringLiteral("999000000%1").arg(n);
            r.setPassword("pw");
            r.Region = "МтсЛК";
            r.Monitor = true;
        }
        engine = ScriptedEngine();
        engine.ctx = ctx.get();
    }

    void windowsReachTheCycle()
    {
        RecordingWindows windows;
        RequestCycle cycle(*ctx, engine);
        MainRun run(*ctx, cycle, windows);
        QCOMPARE(windows.cycle, &cycle);
        // "Остановить запрос" from a window while account 2 is queried.
        engine.during = [&](int n) {
            if (n == 2)
                windows.cycle->Stop();
        };
        windows.cycle->TimeForRequestIsGone(false);
        QVERIFY(idle(cycle));
        QCOMPARE(engine.queried, (QVector<int>{1, 2}));
        // "Повторить \"неудачные\" попытки": the accounts the stop left out.
        engine.during = nullptr;
        engine.queried.clear();
        windows.cycle->RepeatFailed();
        QVERIFY(idle(cycle));
        QCOMPARE(engine.queried, (QVector<int>{3, 4}));
    }

    void commandsOfOtherCopies()
    {
        RecordingWindows windows;
        RequestCycle cycle(*ctx, engine);
        MainRun run(*ctx, cycle, windows);
        run.HandleCommand({MsgQuery, -1});
        QVERIFY(idle(cycle));
        QCOMPARE(engine.queried, (QVector<int>{1, 2, 3, 4}));
        run.HandleCommand({MsgQuery, 3});
        QVERIFY(idle(cycle));
        run.HandleCommand({MsgQuery, 9}); // no such account
        QCOMPARE(engine.queried, (QVector<int>{1, 2, 3, 4, 3}));
        run.HandleCommand({MsgShowHide, 0});
        QVERIFY(idle(cycle));
        QCOMPARE(windows.showHide, 1);
        engine.queried.clear();
        run.HandleCommand({MsgQueryFailed, 0}); // nothing failed: nothing to repeat
        QVERIFY(engine.queried.isEmpty());
        engine.succeed = false;
        run.HandleCommand({MsgQuery, 2});
        QVERIFY(idle(cycle));
        engine.succeed = true;
        run.HandleCommand({MsgQueryFailed, 0});
        QVERIFY(idle(cycle));
        QCOMPARE(engine.queried, (QVector<int>{2, 2}));
    }

    // A round asked for before the start-up work: the options are loaded after it, not under it.
    void startWorkWaitsForARound()
    {
        sdmtest::writeBytes(ctx->path("Options.ini"),
                            "[Connection]\r\nTimeOutMinutes=7\r\nManual=1\r\nPeriodical=0\r\n");
        RecordingWindows windows;
        RequestCycle cycle(*ctx, engine);
        MainRun run(*ctx, cycle, windows);
        QVERIFY(ctx->optionsIni.load());
        const int before = ctx->options.TimeOutMinutes;
        QVERIFY(before != 7);
        engine.during = [&](int n) {
            if (n == 2) {
                run.StartWork();
                QCOMPARE(ctx->options.TimeOutMinutes, before);
            }
        };
        run.HandleCommand({MsgQuery, -1});
        QVERIFY(idle(cycle));
        QCOMPARE(ctx->options.TimeOutMinutes, before);
        QTRY_COMPARE_WITH_TIMEOUT(ctx->options.TimeOutMinutes, 7, 5000);
    }

    // "/Close" (or SIGTERM) while account 2 is queried: the round ends after it, nothing
    // waiting runs, the options are saved, the event loop is told to end and the emergency
    // stop is armed.
    void exitInTheMiddleOfARound()
    {
        RecordingWindows windows;
        RequestCycle cycle(*ctx, engine);
        MainRun run(*ctx, cycle, windows);
        int quits = 0;
        run.quit = [&] { ++quits; };
        engine.during = [&](int n) {
            if (n == 2) {
                run.HandleCommand({MsgQuery, 4}); // waits behind the round
                run.HandleCommand({MsgClose, 0});
                run.HandleCommand({MsgQuery, -1}); // after the exit began: ignored
            }
        };
        run.HandleCommand({MsgQuery, -1});
        QVERIFY(idle(cycle));
        const bool armed = run.emergencyStop().armed();
        run.emergencyStop().disarm(); // this test process must live on
        QVERIFY(armed);
        QCOMPARE(engine.queried, (QVector<int>{1, 2}));
        QCOMPARE(quits, 1);
        QVERIFY(run.exiting());
        QVERIFY(QFile::exists(ctx->path("Options.ini")));
        run.Exit(); // a second exit does nothing
        QCOMPARE(quits, 1);
    }
};

QTEST_GUILESS_MAIN(TstMainRun)
#include "tst_mainrun.moc"
