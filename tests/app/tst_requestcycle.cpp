// The request cycle: which accounts a round queries, in which order, with which pause, and
// how stop, the request queue and the schedule behave. The engine is replaced by a
// recorder that completes each record as the real engine would.
#include "app/RequestCycle.h"
#include "support/FixedClock.h"

#include <QScopeGuard>
#include <QtTest>
#include <functional>

using namespace sdm;

namespace {

struct RecordingEngine : AccountQuery
{
    AppContext *ctx = nullptr;
    QVector<int> queried;
    QVector<int> pauses;
    std::function<void(int)> during; // runs inside a query, as events pumped by its waits would
    bool succeed = true;
    quint8 failState = RequestFailedUser;

    int depth = 0;
    int deepest = 0; // queries running inside each other
    void RequestInfoForPhoneID(int n, int pauseMs, const TIssaUrlInfo &) override
    {
        deepest = qMax(deepest, ++depth);
        auto leave = qScopeGuard([this] { --depth; });
        queried.append(n);
        pauses.append(pauseMs);
        if (during)
            during(n);
        TIssa &r = ctx->issas[n];
        r.Success = succeed;
        r.ErrorMsg = succeed ? QString() : QStringLiteral("Неверный пароль");
        r.RequestState = succeed ? quint8(RequestIdle) : failState;
    }
};

// Takes a whole walk and finishes its accounts in the reverse order, as workers may, before
// it returns.
struct SideBySideEngine : RecordingEngine, ParallelAccountQuery
{
    void QueryAccounts(AccountBatch batch) override
    {
        for (int n : batch.accounts)
            batch.started(n);
        for (int k = int(batch.accounts.size()) - 1; k >= 0; --k) {
            RequestInfoForPhoneID(batch.accounts[k], batch.pauseMs(batch.accounts[k]), TIssaUrlInfo());
            batch.finished(batch.accounts[k]);
        }
        batch.done();
    }
    void StopQueries() override {}
};

// Keeps the walk it was given; the test answers its accounts, as workers would, later.
struct LaterEngine : ParallelAccountQuery
{
    AppContext *ctx = nullptr;
    AccountBatch batch;
    int walks = 0;
    int stops = 0;
    void QueryAccounts(AccountBatch b) override
    {
        ++walks;
        batch = std::move(b);
        for (int n : batch.accounts)
            batch.started(n);
    }
    void StopQueries() override { ++stops; }
    void answer(int n)
    {
        ctx->issas[n].Success = true;
        ctx->issas[n].RequestState = RequestIdle;
        batch.finished(n);
    }
};

// A second of the day (0..86399) on a fixed day, for the task timer's ticks.
QDateTime onDay(int secondOfDay) { return QDateTime(QDate(2026, 3, 2), QTime(0, 0).addSecs(secondOfDay)); }

// Requests return at once; their work runs on the event loop.
bool idle(const RequestCycle &cycle)
{
    return QTest::qWaitFor([&] { return !cycle.busy(); }, 10000);
}

} // namespace

class TstRequestCycle : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppContext> ctx;
    RecordingEngine engine;

    void addAccount(int n, const QString &region = QStringLiteral("МтсЛК"), const QString &password = "pw")
    {
        TPhoneSetting &r = ctx->phones.editRow(n);
        r.Number = QStringLiteral("99900000%1").arg(n, 2, 10, QLatin1Char('0'));
        r.setPassword(password);
        r.Region = region;
        r.Monitor = true;
    }

private Q_SLOTS:
    void init()
    {
        ctx = std::make_unique<AppContext>();
        ctx->catalogue.unical_ChangeStaticOperators();
        ctx->phones.setPhoneCount(5);
        for (int n = 1; n <= 5; ++n)
            addAccount(n);
        engine = RecordingEngine();
        engine.ctx = ctx.get();
    }

    void skipRulesOfTheWalk()
    {
        ctx->phones.editRow(2).setPassword(QString());      // no password: skipped
        addAccount(3, QStringLiteral("Custom"), QString()); // custom: queried without one
        ctx->phones.editRow(4).Monitor = false;             // not monitored
        ctx->phones.editRow(5).ExSetup.IgnoreAutoRequest = true;
        ctx->phones.setPhoneCount(6);
        addAccount(6, QStringLiteral("custom"), QString()); // not the user-defined code: no entry, no password
        RequestCycle cycle(*ctx, engine);
        cycle.TimeForRequestIsGone(true); // automatic: account 5 stays out
        QVERIFY(idle(cycle));
        QCOMPARE(engine.queried, (QVector<int>{1, 3}));
        engine.queried.clear();
        cycle.TimeForRequestIsGone(false); // from the menu: account 5 is queried
        QVERIFY(idle(cycle));
        QCOMPARE(engine.queried, (QVector<int>{1, 3, 5}));
    }

    // What windows and progress lines follow: the walk's size, each account as it starts and
    // finishes with its record, done/total, the end; the same whether accounts run one
    // after another or side by side.
    void walkReportsItsAccounts_data()
    {
        QTest::addColumn<bool>("sideBySide");
        QTest::newRow("one after another") << false;
        QTest::newRow("side by side") << true;
    }
    void walkReportsItsAccounts()
    {
        QFETCH(bool, sideBySide);
        ctx->phones.editRow(4).Monitor = false;
        SideBySideEngine parallel;
        parallel.ctx = ctx.get();
        std::unique_ptr<RequestCycle> made
            = sideBySide ? std::make_unique<RequestCycle>(*ctx, static_cast<ParallelAccountQuery &>(parallel))
                         : std::make_unique<RequestCycle>(*ctx, engine);
        RequestCycle &cycle = *made;
        QStringList events;
        connect(&cycle, &RequestCycle::roundStarted, this,
                [&](int total) { events << QStringLiteral("round %1").arg(total); });
        connect(&cycle, &RequestCycle::accountStarted, this,
                [&](int n) { events << QStringLiteral("start %1").arg(n); });
        connect(&cycle, &RequestCycle::accountFinished, this, [&](int n, const TIssa &r) {
            QVERIFY(r.Success);
            events << QStringLiteral("done %1").arg(n);
        });
        connect(&cycle, &RequestCycle::progress, this,
                [&](int done, int total) { events << QStringLiteral("%1/%2").arg(done).arg(total); });
        connect(&cycle, &RequestCycle::roundEnded, this, [&] { events << QStringLiteral("end"); });
        cycle.RequestInformation(ModeAll, -1);
        QVERIFY(idle(cycle));
        const QStringList expected
            = sideBySide ? QStringList{"round 4", "start 1", "start 2", "start 3", "start 5", "done 5", "1/4",
                                       "done 3",  "2/4",     "done 2",  "3/4",     "done 1",  "4/4",    "end"}
                         : QStringList{"round 4", "start 1", "done 1", "1/4",     "start 2", "done 2", "2/4",
                                       "start 3", "done 3",  "3/4",    "start 5", "done 5",  "4/4",    "end"};
        QCOMPARE(events, expected);
        QCOMPARE(cycle.roundDone(), 4);
    }

    // With workers a walk is handed over whole and the cycle waits for their reports on the
    // event loop: the request returns at once, a command that arrives meanwhile waits its
    // turn, and the caller hears when the work is over.
    void parallelWalkRunsOnTheEventLoop()
    {
        LaterEngine later;
        later.ctx = ctx.get();
        RequestCycle cycle(*ctx, later);
        QStringList over;
        cycle.RequestInformation(ModeAll, -1, [&](const QString &error) { over << "all:" + error; });
        QVERIFY(QTest::qWaitFor([&] { return later.walks == 1; }, 5000));
        QCOMPARE(later.batch.accounts, (QVector<int>{1, 2, 3, 4, 5}));
        QVERIFY(cycle.roundRunning());
        cycle.QueryRequested(3);
        QCOMPARE(cycle.pending().size(), 1);
        for (int n : {2, 5, 1, 4, 3})
            later.answer(n);
        QCOMPARE(cycle.roundDone(), 5);
        QVERIFY(over.isEmpty()); // not before the engine says the walk is done
        later.batch.done();
        QVERIFY(QTest::qWaitFor([&] { return later.walks == 2; }, 5000));
        QCOMPARE(over, QStringList{"all:"});
        QCOMPARE(later.batch.accounts, (QVector<int>{3}));
        later.answer(3);
        later.batch.done();
        QVERIFY(idle(cycle));
        QCOMPARE(later.stops, 0);
    }

    // Stop during a parallel walk: the engine is told, the waiting requests are dropped (their
    // callers hear of it), the walk ends when the engine has ended its queries, and the
    // follow-up of the round is skipped.
    void stopDuringAParallelWalk()
    {
        LaterEngine later;
        later.ctx = ctx.get();
        bool mailed = false;
        RequestCycleHooks hooks;
        hooks.sendMail = [&](bool) { mailed = true; };
        ctx->options.SendMail = true;
        ctx->options.EveryRequest = true;
        RequestCycle cycle(*ctx, later, hooks);
        int ended = 0;
        connect(&cycle, &RequestCycle::roundEnded, this, [&] { ++ended; });
        cycle.TimeForRequestIsGone(false);
        QVERIFY(QTest::qWaitFor([&] { return later.walks == 1; }, 5000));
        later.answer(1);
        bool droppedHeard = false;
        cycle.RequestInformation(ModeOne, 2, [&](const QString &) { droppedHeard = true; });
        cycle.Stop();
        QCOMPARE(later.stops, 1);
        QVERIFY(droppedHeard);
        QVERIFY(cycle.pending().isEmpty());
        for (int n : {2, 3, 4, 5})
            later.batch.finished(n); // ended by the stop, records as they were
        later.batch.done();
        QVERIFY(idle(cycle));
        QCOMPARE(ended, 1);
        QCOMPARE(later.walks, 1);
        QVERIFY(!mailed);
    }

    // Work that must not run beside a round (the history's clean-up) waits for the running
    // round; whatever is asked for while it runs waits for its end, however late that comes;
    // a stop keeps it waiting.
    void exclusiveWorkRunsBetweenRounds()
    {
        LaterEngine later;
        later.ctx = ctx.get();
        RequestCycle cycle(*ctx, later);
        cycle.QueryRequested(1);
        QVERIFY(QTest::qWaitFor([&] { return later.walks == 1; }, 5000));
        int started = 0;
        std::function<void()> finish;
        cycle.RunExclusive([&](std::function<void()> finished) {
            ++started;
            finish = std::move(finished);
        });
        cycle.QueryRequested(2);
        cycle.Stop(); // drops the round of account 2, keeps the exclusive work
        QCOMPARE(cycle.pending().size(), 1);
        later.batch.finished(1);
        later.batch.done();
        QVERIFY(QTest::qWaitFor([&] { return started == 1; }, 5000));
        QVERIFY(!cycle.roundRunning());

        cycle.QueryRequested(3);
        cycle.TimeForRequestIsGone(true);
        QTest::qWait(50);
        QCOMPARE(later.walks, 1);
        QVERIFY(cycle.busy());
        finish();
        finish(); // told twice: the second call ends nothing else
        QVERIFY(QTest::qWaitFor([&] { return later.walks == 2; }, 5000));
        QCOMPARE(later.batch.accounts, (QVector<int>{3}));
        later.answer(3);
        later.batch.done();
        QVERIFY(QTest::qWaitFor([&] { return later.walks == 3; }, 5000));
        QVERIFY(cycle.roundRunning());
        for (int n : later.batch.accounts)
            later.answer(n);
        later.batch.done();
        QVERIFY(idle(cycle));
    }

    // An error ends its request: the caller hears it with where it happened, and the next
    // request runs (a round that never started is not announced as ended).
    void errorReachesTheCaller()
    {
        RequestCycle cycle(*ctx, engine);
        int ended = 0;
        connect(&cycle, &RequestCycle::roundEnded, this, [&] { ++ended; });
        QString error = QStringLiteral("not told");
        cycle.RequestInformation(9, -1, [&](const QString &e) { error = e; });
        cycle.QueryRequested(2);
        QVERIFY(idle(cycle));
        QCOMPARE(error, QStringLiteral("TfrmMain.RequestInformation -- > Неизвестный режим запроса 9"));
        QCOMPARE(ended, 1);
        QCOMPARE(engine.queried, (QVector<int>{2}));
    }

    void settingsWindowOpenSkipsTheRest()
    {
        RequestCycle cycle(*ctx, engine);
        engine.during = [this](int n) {
            if (n == 2)
                ctx->settingsWindowOpen = true;
        };
        cycle.TimeForRequestIsGone(false);
        QVERIFY(idle(cycle));
        QCOMPARE(engine.queried, (QVector<int>{1, 2}));
    }

    void failedForTheUserIsSkippedByTheRepeatOnly()
    {
        RequestCycle cycle(*ctx, engine);
        engine.succeed = false;
        cycle.RequestInformation(ModeAll, -1);
        QVERIFY(idle(cycle));
        QCOMPARE(engine.queried.size(), 5);
        engine.queried.clear();
        ctx->issas[2].RequestState = RequestFailedPassing; // a time-out may be repeated
        cycle.RequestInformation(ModeFailedOnly, -1);
        QVERIFY(idle(cycle));
        QCOMPARE(engine.queried, (QVector<int>{2}));
        engine.queried.clear();
        cycle.RequestInformation(ModeAll, -1); // a full round resets state 3
        QVERIFY(idle(cycle));
        QCOMPARE(engine.queried.size(), 5);
        QVERIFY(cycle.HasBadPhones());
    }

    void failedAccountsAreRepeatedTwiceWhenSet()
    {
        ctx->phones.setPhoneCount(2);
        ctx->options.cbAutoReRquest = true;
        RequestCycle cycle(*ctx, engine);
        engine.failState = RequestFailedPassing; // a time-out, say: the repeat takes it again
        RecordingEngine *e = &engine;
        e->during = [e](int n) { e->succeed = n != 2; };
        cycle.TimeForRequestIsGone(false);
        QVERIFY(idle(cycle));
        QCOMPARE(engine.queried, (QVector<int>{1, 2, 2, 2}));
        ctx->options.cbAutoReRquest = false;
        engine.queried.clear();
        cycle.TimeForRequestIsGone(false);
        QVERIFY(idle(cycle));
        QCOMPARE(engine.queried, (QVector<int>{1, 2}));
    }

    void pausesByMode()
    {
        ctx->phones.editRow(1).ExSetup.PauseBeforeRequest = 4;
        RequestCycle cycle(*ctx, engine);
        cycle.RequestInformation(ModeFromN, 1);
        QVERIFY(idle(cycle));
        QCOMPARE(engine.pauses.first(), 4000);
        QCOMPARE(engine.pauses.at(1), 500);
        engine.pauses.clear();
        cycle.RequestInformation(ModeOne, 1);
        QVERIFY(idle(cycle));
        QCOMPARE(engine.pauses, (QVector<int>{500}));
    }

    void stopEndsTheWalkAfterTheCurrentAccount()
    {
        bool mailed = false;
        RequestCycleHooks hooks;
        hooks.sendMail = [&](bool) { mailed = true; };
        RequestCycle withHooks(*ctx, engine, hooks);
        ctx->options.SendMail = true;
        engine.during = [&](int n) {
            if (n == 2)
                withHooks.Stop();
        };
        withHooks.TimeForRequestIsGone(false);
        QVERIFY(idle(withHooks));
        QCOMPARE(engine.queried, (QVector<int>{1, 2}));
        QVERIFY(!mailed); // the follow-up work is skipped after a stop
        QVERIFY(!withHooks.roundRunning());
    }

    // The walk of a full round waits, on the event loop, for the plug-ins started before it:
    // until they end, or at most a few seconds when they do not; the after-round ones follow
    // the walk.
    void walkWaitsForThePluginsStartedBeforeIt_data()
    {
        QTest::addColumn<bool>("pluginEnds");
        QTest::newRow("the plug-in ends") << true;
        QTest::newRow("the plug-in runs on") << false;
    }
    void walkWaitsForThePluginsStartedBeforeIt()
    {
        QFETCH(bool, pluginEnds);
        bool running = false;
        QStringList events;
        RequestCycleHooks hooks;
        hooks.beforeRequestPlugins = [&] {
            events << QStringLiteral("before");
            running = true;
            return true;
        };
        hooks.beforeRequestPluginsRunning = [&] { return running; };
        hooks.afterRequestPlugins = [&] { events << QStringLiteral("after"); };
        engine.during = [&](int n) {
            if (n == 1)
                events << QStringLiteral("walk");
        };
        RequestCycle cycle(*ctx, engine, hooks);
        cycle.TimeForRequestIsGone(false);
        bool tick = false;
        QTimer::singleShot(300, this, [&] { tick = true; });
        QTRY_VERIFY(tick); // the event loop goes on meanwhile
        QCOMPARE(events, QStringList{QStringLiteral("before")});
        QVERIFY(engine.queried.isEmpty());
        if (pluginEnds)
            running = false;
        QVERIFY(idle(cycle));
        QCOMPARE(events, (QStringList{"before", "walk", "after"}));
        QCOMPARE(engine.queried.size(), 5);
    }

    void requestQueueServesInOrder()
    {
        RequestCycle cycle(*ctx, engine);
        bool once = false;
        engine.during = [&](int n) {
            if (n == 3 && !once) { // two more requests arrive while account 3 is queried
                once = true;
                cycle.QueryRequested(5);
                cycle.QueryRequested(3);
                cycle.QueryRequested(99); // beyond PhoneCount: ignored
            }
        };
        cycle.QueryRequested(3);
        QVERIFY(idle(cycle));
        QCOMPARE(engine.queried, (QVector<int>{3, 5, 3}));
    }

    // Whatever arrives while a walk runs (a full round from the menu, a timer or another
    // copy, a scheduled second, one account, the repeat) waits for the walk and runs after
    // it, in order; a request already waiting is not added twice.
    void requestsDuringAWalkWaitTheirTurn()
    {
        ctx->options.Task = true;
        ctx->options.Periodical = false;
        ctx->options.cbTask[0] = true;
        ctx->options.dtTask[0] = QTime(8, 0);
        RequestCycle cycle(*ctx, engine);
        cycle.ConfigureRequestTimers();
        bool once = false;
        engine.during = [&](int n) {
            if (n != 2 || once)
                return;
            once = true;
            cycle.QueryRequested(-1);        // a full round
            cycle.TaskTick(onDay(8 * 3600)); // the schedule: a full round is already waiting
            cycle.QueryRequested(4);
            cycle.QueryRequested(4); // already waiting
            cycle.RepeatFailed();    // nothing failed by then: does nothing
            QCOMPARE(cycle.pending().size(), 3);
            QVERIFY(cycle.roundRunning());
        };
        cycle.QueryRequested(2);
        QVERIFY(idle(cycle));
        QCOMPARE(engine.queried, (QVector<int>{2, 1, 2, 3, 4, 5, 4}));
        QCOMPARE(engine.deepest, 1);
        QVERIFY(!cycle.busy());
        QVERIFY(cycle.pending().isEmpty());
    }

    void stopDropsTheWaitingRequests()
    {
        RequestCycle cycle(*ctx, engine);
        engine.during = [&](int n) {
            if (n == 1) {
                cycle.QueryRequested(5);
                cycle.TimeForRequestIsGone(true);
                cycle.Stop();
            }
        };
        cycle.QueryRequested(1);
        QVERIFY(idle(cycle));
        QCOMPARE(engine.queried, (QVector<int>{1}));
        // The next request runs normally.
        engine.during = nullptr;
        cycle.QueryRequested(3);
        QVERIFY(idle(cycle));
        QCOMPARE(engine.queried, (QVector<int>{1, 3}));
    }

    void scheduleSecondFiresOnce()
    {
        ctx->options.Periodical = false;
        ctx->options.Task = true;
        ctx->options.cbTask[0] = true;
        ctx->options.dtTask[0] = QTime(10, 30, 15);
        ctx->options.cbTask[1] = false;
        ctx->options.dtTask[1] = QTime(11, 0, 0);
        RequestCycle cycle(*ctx, engine);
        cycle.ConfigureRequestTimers();
        QCOMPARE(cycle.schedule(), (QVector<int>{10 * 3600 + 30 * 60 + 15}));
        QVERIFY(!cycle.requestTimer().isActive());
        cycle.TaskTick(onDay(10 * 3600 + 30 * 60 + 14));
        QVERIFY(idle(cycle));
        QVERIFY(engine.queried.isEmpty());
        cycle.TaskTick(onDay(10 * 3600 + 30 * 60 + 15));
        QVERIFY(idle(cycle));
        QCOMPARE(engine.queried.size(), 5);
        cycle.TaskTick(onDay(11 * 3600)); // inactive entry
        QVERIFY(idle(cycle));
        QCOMPARE(engine.queried.size(), 5);
    }

    // The task timer on a set clock: scheduled seconds and the daily mail that fell due while
    // the program could not tick (a blocked main thread, a sleeping machine) fire once when
    // the next tick comes, however long the gap; nothing fires twice.
    void missedScheduleAndMailFireOnceOnTheNextTick()
    {
        const QDate day(2026, 3, 2);
        FixedClock clock(QDateTime(day, QTime(10, 30, 10)));
        ctx->clock = &clock;
        ctx->options.Periodical = false;
        ctx->options.Task = true;
        ctx->options.cbTask[0] = true;
        ctx->options.dtTask[0] = QTime(10, 30, 15);
        ctx->options.cbTask[1] = true;
        ctx->options.dtTask[1] = QTime(10, 30, 17);
        ctx->options.SendMail = true;
        ctx->options.EveryRequest = false;
        ctx->options.rbOneDay = true;
        ctx->options.dtOneDay = QTime(10, 30, 16);
        int ticks = 0;
        int mailed = 0;
        RequestCycleHooks hooks;
        hooks.pluginTimerTick = [&] { ++ticks; };
        hooks.sendMail = [&](bool) { ++mailed; };
        RequestCycle cycle(*ctx, engine, hooks);
        cycle.StartTimers();

        const struct
        {
            QDateTime at;
            int rounds; // so far, each one querying the five accounts
            int mailed;
        } ticksAt[] = {
            {QDateTime(day, QTime(10, 30, 10)), 0, 0},
            {QDateTime(day, QTime(10, 30, 40)), 1, 1},            // blocked over all three seconds
            {QDateTime(day, QTime(10, 30, 41)), 1, 1},            // nothing again
            {QDateTime(day.addDays(1), QTime(11, 0)), 2, 2},      // asleep overnight
            {QDateTime(day.addDays(5), QTime(12, 0)), 3, 3},      // asleep for days: once
            {QDateTime(day.addDays(5), QTime(10, 30, 14)), 3, 3}, // clock set back: its own second only
            {QDateTime(day.addDays(5), QTime(10, 30, 15)), 4, 3},
        };
        for (const auto &t : ticksAt) {
            clock.set(t.at);
            const int before = ticks;
            QTRY_VERIFY_WITH_TIMEOUT(ticks > before, 5000);
            QVERIFY(idle(cycle));
            QCOMPARE(engine.queried.size(), 5 * t.rounds);
            QCOMPARE(mailed, t.mailed);
        }
    }

    // The report goes out after every full round that was not stopped, or once a day at the
    // second set, with the only-marked choice; never both ways at once.
    void mailAfterFullRoundsOrAtTheDailySecond()
    {
        QVector<bool> mailed;
        RequestCycleHooks hooks;
        hooks.sendMail = [&](bool onlyMarked) { mailed << onlyMarked; };
        RequestCycle cycle(*ctx, engine, hooks);
        ctx->options.SendMail = true;
        ctx->options.SendOnlyRed = true;
        ctx->options.EveryRequest = true;
        ctx->options.rbOneDay = false;
        ctx->options.dtOneDay = QTime(7, 15, 30);
        cycle.TimeForRequestIsGone(false);
        QVERIFY(idle(cycle));
        QCOMPARE(mailed, (QVector<bool>{true}));
        cycle.RequestInformation(ModeOne, 2); // not a full round
        QVERIFY(idle(cycle));
        cycle.TaskTick(onDay(7 * 3600 + 15 * 60 + 30));
        QVERIFY(idle(cycle));
        QCOMPARE(mailed.size(), 1);

        ctx->options.EveryRequest = false;
        ctx->options.rbOneDay = true;
        ctx->options.SendOnlyRed = false;
        cycle.TimeForRequestIsGone(false);
        QVERIFY(idle(cycle));
        QCOMPARE(mailed.size(), 1);
        cycle.TaskTick(onDay(7 * 3600 + 15 * 60 + 29));
        QCOMPARE(mailed.size(), 1);
        cycle.TaskTick(onDay(7 * 3600 + 15 * 60 + 30));
        QCOMPARE(mailed, (QVector<bool>{true, false}));

        ctx->options.SendMail = false;
        cycle.TaskTick(onDay(7 * 3600 + 15 * 60 + 30));
        QCOMPARE(mailed.size(), 2);
    }

    void automaticUpdateCheckIsDueAfterItsDays()
    {
        FixedClock clock(QDateTime(QDate(2026, 12, 12), QTime(12, 0)));
        ctx->clock = &clock;
        int checks = 0;
        RequestCycleHooks hooks;
        hooks.autoUpdateCheck = [&] { ++checks; };
        RequestCycle cycle(*ctx, engine, hooks);
        ctx->options.AutoUpdate = true;
        ctx->options.AutoUpdateDays = 5;
        ctx->misc.UpdatesLastRequest = toOleDate(QDateTime(QDate(2026, 12, 8), QTime(13, 0))); // 3.96 days ago
        QVERIFY(!cycle.AutoUpdateDue());
        ctx->misc.UpdatesLastRequest = toOleDate(QDateTime(QDate(2026, 12, 7), QTime(12, 0)));
        QVERIFY(cycle.AutoUpdateDue());
        cycle.TimeForRequestIsGone(false);
        QVERIFY(idle(cycle));
        QCOMPARE(checks, 1);
        ctx->options.AutoUpdate = false;
        QVERIFY(!cycle.AutoUpdateDue());
    }

    void periodicTimerInterval()
    {
        ctx->options.Periodical = true;
        ctx->options.cbRefreshTime = 2; // "5" hours
        RequestCycle cycle(*ctx, engine);
        cycle.ConfigureRequestTimers();
        QVERIFY(cycle.requestTimer().isActive());
        QCOMPARE(cycle.requestTimer().interval(), 5 * 3600000);
    }
};

QTEST_GUILESS_MAIN(TstRequestCycle)
#include "tst_requestcycle.moc"
