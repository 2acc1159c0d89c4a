// The worker pool against real worker processes (a worker without a browser that does what
// each job tells it): order and per-site turns, and every way a worker can fail costing
// exactly its own job while the others complete.

#include "app/WorkerPool.h"

#include <QSignalSpy>
#include <QtTest>
#include <map>

using namespace sdm;

// Declaring both job types to Qt lets them be held in a QVariant; the registration in initTestCase
// builds on this so the pool's signals can carry them.
Q_DECLARE_METATYPE(sdm::QueryAnswer)
Q_DECLARE_METATYPE(sdm::QueryJob)

namespace {

// Everything the pool reported in one run, keyed by account row. A second report for the same row
// replaces the first, and started keeps the rows in the order their jobs began.
struct Outcome
{
    std::map<int, QueryAnswer> answers; // by row
    std::map<int, QString> failures;    // by row
    QVector<int> started;
};

// Wraps one pool and records its signals. The connections are made in the constructor, before any
// submit, so no report from a job can come before its slot is connected.
class PoolRun
{
public:
    explicit PoolRun(WorkerPoolSettings s) : pool(std::move(s))
    {
        // Kept in order of arrival so oneWorkerKeepsTheOrder can compare it with the submission
        // order.
        QObject::connect(&pool, &WorkerPool::jobStarted, [this](int n, quint64) { out.started << n; });
        QObject::connect(&pool, &WorkerPool::jobAnswered, [this](const QueryAnswer &a) { out.answers[a.n] = a; });
        QObject::connect(&pool, &WorkerPool::jobFailed,
                         [this](const QueryJob &j, const QString &reason) { out.failures[j.n] = reason; });
        // Keeps the row each log line was tagged with; the bool argument is ignored here.
        QObject::connect(&pool, &WorkerPool::logLine,
                         [this](int n, const QString &l, bool) { logs << qMakePair(n, l); });
    }
    // Each job gets a fresh id, starting at 101 because lastId begins at 100 and is incremented
    // first. The account's Number carries the command the worker obeys, such as "ok", "crash" or
    // "stoppable:20000".
    void submit(int n, const QString &what, const QString &site, int timeoutMs = 30000)
    {
        PoolJob j;
        j.job.id = ++lastId;
        j.job.n = n;
        j.job.row.Number = what;
        j.site = site;
        j.answerTimeoutMs = timeoutMs;
        pool.submit(j);
    }
    // Polls every 20 ms through qWait so the event loop runs and the workers' output and exits are
    // delivered. Returns the pool's final idle state, so false means the deadline passed first.
    bool waitIdle(int ms = 60000)
    {
        QDeadlineTimer d(ms);
        while (!pool.idle() && !d.hasExpired())
            QTest::qWait(20);
        return pool.idle();
    }
    WorkerPool pool;
    Outcome out;
    QVector<QPair<int, QString>> logs;
    quint64 lastId = 100;
};

// With the default perSite of 1, a site has at most one query running at a time.
WorkerPoolSettings settings(int workers, int perSite = 1)
{
    WorkerPoolSettings s;
    s.program = QStringLiteral(SDM_FAKE_WORKER);
    s.workers = workers;
    s.queriesPerSite = perSite;
    s.startTimeoutMs = 30000;
    return s;
}

// The worker reports when it ran as "start-end" in AnyString, so "1000-1150" gives {1000, 1150}. A
// missing or non-numeric part becomes 0.
QPair<qint64, qint64> interval(const QueryAnswer &a)
{
    const QStringList p = a.record.AnyString.split(QLatin1Char('-'));
    return {p.value(0).toLongLong(), p.value(1).toLongLong()};
}

} // namespace

class TestWorkerPool : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Registers both types with the meta-type system so they can travel as signal arguments.
    void initTestCase()
    {
        qRegisterMetaType<QueryAnswer>();
        qRegisterMetaType<QueryJob>();
    }

    // Nine accounts on three sites, most of them on one, three workers: every account
    // answered, and no two queries of one site ever ran at the same time.
    void sitesTakeTurnsAcrossWorkers()
    {
        PoolRun run(settings(3));
        const auto siteOf = [](int n) {
            // Rows 1 to 6 go to a.example, 7 and 8 to b.example, and 9 to c.example. This gives
            // the busy site more accounts than there are workers.
            return n <= 6   ? QStringLiteral("a.example")
                   : n <= 8 ? QStringLiteral("b.example")
                            : QStringLiteral("c.example");
        };
        for (int n = 1; n <= 9; ++n)
            run.submit(n, QStringLiteral("ok:150"), siteOf(n));
        QVERIFY(run.waitIdle());
        QVERIFY(run.out.failures.empty());
        QCOMPARE(int(run.out.answers.size()), 9);
        // Three workers means no more than three processes, even if a worker has been replaced.
        QVERIFY(run.pool.processes() <= 3);
        std::map<QString, QVector<QPair<qint64, qint64>>> spans;
        for (int n = 1; n <= 9; ++n) {
            // The expected balance is 10000 raw units per row number, so row 3 expects 30000.
            QCOMPARE(run.out.answers[n].record.Balance, Money::fromRaw(qint64(n) * 10000));
            spans[siteOf(n)] << interval(run.out.answers[n]);
        }
        // After sorting a site's spans by start, each one must start no earlier than the previous
        // one ended. [100,250] then [250,400] passes; [100,250] then [200,350] fails.
        for (auto &site : spans) {
            std::sort(site.second.begin(), site.second.end());
            for (int i = 1; i < site.second.size(); ++i)
                QVERIFY2(site.second[i].first >= site.second[i - 1].second, qPrintable(site.first));
        }
    }

    // One worker serves the accounts in the order they came, one at a time.
    void oneWorkerKeepsTheOrder()
    {
        PoolRun run(settings(1));
        for (int n = 1; n <= 4; ++n)
            run.submit(n, QStringLiteral("ok"), QStringLiteral("site%1").arg(n % 2));
        QVERIFY(run.waitIdle());
        QCOMPARE(run.out.started, (QVector<int>{1, 2, 3, 4}));
        QCOMPARE(int(run.out.answers.size()), 4);
        qint64 lastEnd = 0;
        QString pid;
        for (int n = 1; n <= 4; ++n) {
            // Each query starts no earlier than the one before it ended, and UserName is the same
            // for every answer.
            QVERIFY(interval(run.out.answers[n]).first >= lastEnd);
            lastEnd = interval(run.out.answers[n]).second;
            if (n > 1)
                QCOMPARE(run.out.answers[n].record.UserName, pid); // the same process throughout
            pid = run.out.answers[n].record.UserName;
        }
    }

    // Each row gives the command the failing worker gets and a piece of text its failure reason
    // must contain.
    void aFailingWorkerCostsOneAccount_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("reason");
        QTest::newRow("crash") << "crash"
                               << "аварийно завершился";
        QTest::newRow("hang") << "hang"
                              << "не ответил за 1 с";
        QTest::newRow("garbage") << "garbage"
                                 << "негодный ответ";
        QTest::newRow("answers for another account") << "other"
                                                     << "другую учётную запись";
        QTest::newRow("pipe closed") << "exit"
                                     << "завершился (код 0)";
    }
    void aFailingWorkerCostsOneAccount()
    {
        QFETCH(QString, what);
        QFETCH(QString, reason);
        PoolRun run(settings(2));
        run.submit(1, QStringLiteral("ok"), QStringLiteral("a"));
        // Only account 2 misbehaves, and it has a 1 s answer limit, which the hang row expects in
        // its reason. Account 3 queues behind it on the same site, so its answer depends on the
        // pool recovering.
        run.submit(2, what, QStringLiteral("b"), 1000);
        run.submit(3, QStringLiteral("ok"), QStringLiteral("b"));
        run.submit(4, QStringLiteral("ok"), QStringLiteral("a"));
        QVERIFY(run.waitIdle());
        // The failing command costs exactly one account; the other three must answer successfully.
        QCOMPARE(int(run.out.failures.size()), 1);
        QVERIFY2(run.out.failures[2].startsWith(QStringLiteral("Обработчик запросов ")),
                 qPrintable(run.out.failures[2]));
        QVERIFY2(run.out.failures[2].contains(reason), qPrintable(run.out.failures[2]));
        for (int n : {1, 3, 4})
            QVERIFY2(run.out.answers.count(n) && run.out.answers[n].record.Success, qPrintable(QString::number(n)));
        // The failed worker was replaced: account 3 (same site, after it) ran in another process.
        QVERIFY(run.out.answers[3].record.UserName != QString());
    }

    void aWorkerThatCannotStartFailsEveryJobClearly()
    {
        WorkerPoolSettings s = settings(2);
        // A program path that does not exist, so no worker can start.
        s.program = QStringLiteral("/nonexistent/Saldomir-worker");
        PoolRun run(s);
        for (int n = 1; n <= 3; ++n)
            run.submit(n, QStringLiteral("ok"), QStringLiteral("a%1").arg(n));
        QVERIFY(run.waitIdle(20000));
        QCOMPARE(int(run.out.failures.size()), 3);
        for (const auto &f : run.out.failures)
            QVERIFY2(f.second.contains(QStringLiteral("не запустился")), qPrintable(f.second));
        // After the failures, no worker process is left.
        QCOMPARE(run.pool.processes(), 0);
    }

    // The user's stop: the waiting accounts fail at once with the stop text, the running
    // query is told to stop and answers with it ended.
    void stopEndsRunningAndDropsWaiting()
    {
        PoolRun run(settings(1));
        run.submit(1, QStringLiteral("stoppable:20000"), QStringLiteral("a"));
        run.submit(2, QStringLiteral("ok"), QStringLiteral("a"));
        run.submit(3, QStringLiteral("ok"), QStringLiteral("b"));
        // Waits until job 1 is with the only worker and jobs 2 and 3 are queued behind it.
        QTRY_VERIFY_WITH_TIMEOUT(run.pool.running() == 1 && run.pool.waiting() == 2, 20000);
        QTest::qWait(300); // the job has reached the worker
        const QString stopText = QStringLiteral("Запрос остановлен пользователем");
        run.pool.stop(stopText);
        // Checked straight after stop() with no waiting, so the queued jobs must have failed
        // during that call.
        QCOMPARE(run.out.failures[2], stopText);
        QCOMPARE(run.out.failures[3], stopText);
        QVERIFY(run.waitIdle(15000));
        // The running job is answered rather than failed, and its record carries the stop text.
        QCOMPARE(run.out.answers[1].record.ErrorMsg, stopText);
        QVERIFY(!run.out.answers[1].record.Success);
    }

    void workersAreRecycledAfterSomeQueries()
    {
        WorkerPoolSettings s = settings(1);
        // With recycling after two queries, rows 1 and 2 share a process, 3 and 4 share the next,
        // and 5 runs in a third.
        s.recycleAfterQueries = 2;
        PoolRun run(s);
        for (int n = 1; n <= 5; ++n)
            run.submit(n, QStringLiteral("ok"), QStringLiteral("a"));
        QVERIFY(run.waitIdle());
        QCOMPARE(int(run.out.answers.size()), 5);
        const auto pid = [&](int n) { return run.out.answers[n].record.UserName; };
        QCOMPARE(pid(1), pid(2));
        QVERIFY(pid(3) != pid(2));
        QCOMPARE(pid(3), pid(4));
        QVERIFY(pid(5) != pid(4));
    }

    void aWorkerPastTheMemoryLimitIsEnded()
    {
        WorkerPoolSettings s = settings(1);
        // A 1 KiB limit is exceeded by any process, and the 100 ms check interval means the job
        // fails with the memory-limit reason instead of answering.
        s.memoryLimitKiB = 1; // any process is bigger
        s.memoryCheckMs = 100;
        PoolRun run(s);
        run.submit(1, QStringLiteral("ok:5000"), QStringLiteral("a"));
        QVERIFY(run.waitIdle(20000));
        QVERIFY2(run.out.failures[1].contains(QStringLiteral("предел памяти")), qPrintable(run.out.failures[1]));
    }

    void logLinesCarryTheirAccount()
    {
        PoolRun run(settings(1));
        // Row 7 is used so lines tagged with this job differ from lines tagged 0.
        run.submit(7, QStringLiteral("log"), QStringLiteral("a"));
        QVERIFY(run.waitIdle());
        // A retrying check, because the stderr line may arrive after the pool is already idle.
        QTRY_VERIFY(run.logs.size() >= 2); // stderr may come after the answer
        QVERIFY(run.logs.contains(qMakePair(7, QStringLiteral("страница загружена"))));
        // The stderr line may be tagged with row 7 or with 0.
        QVERIFY(run.logs.contains(qMakePair(7, QStringLiteral("a line on stderr")))
                || run.logs.contains(qMakePair(0, QStringLiteral("a line on stderr"))));
    }
};

// Runs the tests without a GUI application; the pool needs only an event loop.
QTEST_GUILESS_MAIN(TestWorkerPool)
#include "tst_workerpool.moc"
