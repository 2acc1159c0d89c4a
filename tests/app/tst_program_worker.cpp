// The real program as a query worker, driven by the worker pool, against the simulator's
// demo site: the same results with one worker and with three, a stop that ends the running
// query, and a worker that leaves the program's files alone.
#include "app/WorkerPool.h"
#include "support/OperatorSimulator.h"
#include "support/RunningProgram.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QtTest>
#include <map>

using namespace sdm;

Q_DECLARE_METATYPE(sdm::QueryAnswer)
Q_DECLARE_METATYPE(sdm::QueryJob)

namespace {

const QString kSlow = QStringLiteral("9005550000"); // the demo site answers it after 4 s

struct Results
{
    std::map<int, QueryAnswer> answers;
    std::map<int, QString> failures;
    QStringList logs;
};

} // namespace

class TstProgramWorker : public QObject
{
    Q_OBJECT

    sdmtest::OperatorSimulator sim;
    std::unique_ptr<sdmtest::TempWorkDir> dir;

    WorkerPoolSettings poolSettings(int workers) const
    {
        WorkerPoolSettings s;
        s.program = sdmtest::saldomirProgram();
        s.arguments = {QStringLiteral("/QueryWorker"), QStringLiteral("WorkDir=") + dir->path()};
        s.workers = workers;
        s.queriesPerSite = workers; // one demo site: let them all run at once
        return s;
    }

    static PoolJob job(int n, const QString &login)
    {
        PoolJob j;
        j.job.id = quint64(1000 + n);
        j.job.n = n;
        j.job.row.Number = login;
        j.job.row.Password = QStringLiteral("demo");
        j.job.row.Region = QStringLiteral("ТЕСТ");
        j.job.row.Alias = QStringLiteral("Счёт %1").arg(n);
        j.job.row.Monitor = true;
        j.job.record.PhoneID = n;
        j.job.record.RequestState = RequestRunning;
        j.site = QStringLiteral("demo");
        j.answerTimeoutMs = 120000;
        return j;
    }

    static void collect(WorkerPool &pool, Results &r)
    {
        QObject::connect(&pool, &WorkerPool::jobAnswered, [&r](const QueryAnswer &a) { r.answers[a.n] = a; });
        QObject::connect(&pool, &WorkerPool::jobFailed,
                         [&r](const QueryJob &j, const QString &reason) { r.failures[j.n] = reason; });
        QObject::connect(&pool, &WorkerPool::logLine, [&r](int, const QString &line, bool) { r.logs << line; });
    }

    static bool waitIdle(WorkerPool &pool, int ms)
    {
        QDeadlineTimer d(ms);
        while (!pool.idle() && !d.hasExpired())
            QTest::qWait(50);
        return pool.idle();
    }

    Results runAccounts(int workers, const QStringList &logins)
    {
        Results r;
        WorkerPool pool(poolSettings(workers));
        collect(pool, r);
        for (int i = 0; i < logins.size(); ++i)
            pool.submit(job(i + 1, logins[i]));
        if (!waitIdle(pool, 180000))
            qWarning("the pool did not finish");
        return r;
    }

private Q_SLOTS:
    void initTestCase()
    {
        qRegisterMetaType<QueryAnswer>();
        qRegisterMetaType<QueryJob>();
        QString error;
        QVERIFY2(sim.start(&error), qPrintable(error));
        QVERIFY(QFile::exists(sdmtest::saldomirProgram()));
    }

    void init()
    {
        dir = std::make_unique<sdmtest::TempWorkDir>();
        sdmtest::writeBytes(dir->file("OperatorHosts.ini"),
                            QStringLiteral("[Hosts]\r\nDemoSite=%1\r\n").arg(sim.url(QString())).toLatin1());
        sdmtest::writeBytes(dir->file("Options.ini"), "[Connection]\r\nTimeOutMinutes=1\r\n");
    }

    // Answered, refused and blocked accounts come back the same from one worker and from
    // three; and the worker wrote none of the program's files.
    void sameResultsWithOneAndThreeWorkers()
    {
        const QStringList logins{QStringLiteral("9001112233"), QStringLiteral("9004445566"),
                                 QStringLiteral("9007778899"), QStringLiteral("9000000000")};
        const QStringList before = QDir(dir->path()).entryList(QDir::Files);
        Results one = runAccounts(1, logins);
        Results three = runAccounts(3, logins);
        QVERIFY(one.failures.empty());
        QVERIFY(three.failures.empty());
        QCOMPARE(int(one.answers.size()), 4);
        QCOMPARE(int(three.answers.size()), 4);
        QVERIFY2(one.answers[1].record.Success, qPrintable(one.answers[1].record.ErrorMsg));
        QCOMPARE(one.answers[1].record.Balance, Money::fromDouble(250.75));
        QCOMPARE(one.answers[2].record.Balance, Money::fromDouble(12.30));
        QVERIFY(!one.answers[4].record.Success);
        QVERIFY(!one.answers[4].record.ErrorMsg.isEmpty());
        for (int n = 1; n <= 4; ++n) {
            const TIssa &a = one.answers[n].record;
            const TIssa &b = three.answers[n].record;
            QCOMPARE(b.Success, a.Success);
            QCOMPARE(b.Balance, a.Balance);
            QCOMPARE(b.TarifPlan, a.TarifPlan);
            QCOMPARE(b.BlockStatus, a.BlockStatus);
            QCOMPARE(b.ErrorMsg, a.ErrorMsg);
            QCOMPARE(b.RequestState, a.RequestState);
            QVERIFY(!b.Pages.isEmpty());
        }
        // Log lines of the queries reached the program.
        QVERIFY(!one.logs.isEmpty());
        QCOMPARE(QDir(dir->path()).entryList(QDir::Files), before);
    }

    void stopEndsTheRunningQuery()
    {
        Results r;
        WorkerPool pool(poolSettings(1));
        collect(pool, r);
        const QString answerPath = QStringLiteral("/demo/ROBOTS/SC_TRAY_INFO");
        const int asked = sim.requestsTo(answerPath).size();
        pool.submit(job(1, kSlow));
        pool.submit(job(2, QStringLiteral("9001112233")));
        // The slow answer is on its way: the site has been asked.
        QTRY_VERIFY_WITH_TIMEOUT(sim.requestsTo(answerPath).size() > asked, 60000);
        const QString stopText = QStringLiteral("Запрос остановлен пользователем");
        pool.stop(stopText);
        QCOMPARE(r.failures[2], stopText);
        QVERIFY(waitIdle(pool, 60000));
        QVERIFY(r.answers.count(1));
        QVERIFY(!r.answers[1].record.Success);
        QVERIFY2(r.answers[1].record.ErrorMsg.contains(stopText), qPrintable(r.answers[1].record.ErrorMsg));
    }
};

QTEST_GUILESS_MAIN(TstProgramWorker)
#include "tst_program_worker.moc"
