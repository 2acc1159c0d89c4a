// The real program as a query worker, driven by the worker pool, against the simulator's
// demo site: the same results with one worker and with three, a stop that ends the running
// query, and a worker that leaves the program's files alone.
#include "accounts/OperatorHosts.h"
#include "accounts/Options.h"
#include "app/RequestCycle.h"
#include "app/WorkerEngine.h"
#include "app/WorkerPool.h"
#include "support/OperatorSimulator.h"
#include "support/RunningProgram.h"
#include "support/TestSupport.h"
#include "util/Cp1251.h"

#include <QDir>
#include <QFile>
#include <QUrl>
#include <QUrlQuery>
#include <QtTest>
#include <csignal>
#include <map>
#include <sys/types.h>

using namespace sdm;

Q_DECLARE_METATYPE(sdm::QueryAnswer)
Q_DECLARE_METATYPE(sdm::QueryJob)

namespace {

// Worker processes this test started: children of this process run with /QueryWorker.
QVector<qint64> workerPids()
{
    QVector<qint64> out;
    const QString self = QString::number(QCoreApplication::applicationPid());
    for (const QString &p : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(p));
        QFile cmd(QStringLiteral("/proc/%1/cmdline").arg(p));
        if (!stat.open(QIODevice::ReadOnly) || !cmd.open(QIODevice::ReadOnly))
            continue;
        const QByteArray st = stat.readAll();
        const QByteArray parent = st.mid(st.lastIndexOf(')') + 2).split(' ').value(1);
        if (parent == self.toLatin1() && cmd.readAll().contains("/QueryWorker"))
            out << p.toLongLong();
    }
    return out;
}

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

    // Three demo operators on three host names of the simulator (the browser takes every
    // *.localhost name for this machine): three sites as the pool sees them.
    QString sitesServersIni() const
    {
        const int port = QUrl(sim.url(QString())).port();
        QString text;
        for (const char *site : {"a", "b", "c"}) {
            text
                += QStringLiteral("[Демо %1]\r\nShortName=Демо%1\r\nLoginURL=http://%1.localhost:%2/demo/login.html\r\n"
                                  "LoginName=login\r\nPasswName=password\r\n\r\n")
                       .arg(QLatin1String(site))
                       .arg(port);
        }
        return text;
    }

    // The program's context over this working folder with these accounts (login, Region)
    // and these servers.ini entries.
    std::unique_ptr<AppContext> programContext(const QVector<QPair<QString, QString>> &accounts,
                                               const QString &serversIni)
    {
        auto ctx = std::make_unique<AppContext>();
        ctx->workDir = dir->path() + QLatin1Char('/');
        ctx->programPath = sdmtest::saldomirProgram();
        ctx->optionsIni.setFileName(ctx->path(QStringLiteral("Options.ini")));
        ctx->optionsIni.load();
        LoadOptions(*ctx);
        ctx->catalogue = TOperatorCatalogue(OperatorHosts::load(ctx->workDir));
        ctx->catalogue.unical_ChangeStaticOperators();
        ctx->catalogue.setServersIniText(serversIni);
        ctx->phones.setPhoneCount(accounts.size());
        for (int i = 0; i < accounts.size(); ++i) {
            TPhoneSetting row;
            row.Number = accounts[i].first;
            row.Password = QStringLiteral("demo");
            row.Region = accounts[i].second;
            row.Monitor = true;
            ctx->phones.setRow(i + 1, row);
        }
        return ctx;
    }

    static bool fullRound(RequestCycle &cycle)
    {
        cycle.TimeForRequestIsGone(false);
        return QTest::qWaitFor([&] { return !cycle.busy(); }, 180000);
    }

    // A full round of the request cycle in this process over accounts on the three sites,
    // each query in a worker; the records as the round left them.
    QVector<TIssa> cycleRound(int workers, const QVector<QPair<QString, QString>> &accounts)
    {
        const std::unique_ptr<AppContext> ctx = programContext(accounts, sitesServersIni());
        WorkerPoolSettings settings = WorkerPoolSettingsFor(*ctx);
        settings.workers = workers;
        settings.queriesPerSite = 1;
        WorkerEngine engine(*ctx, settings);
        RequestCycle cycle(*ctx, engine);
        if (!fullRound(cycle))
            qWarning("the round did not finish");
        QVector<TIssa> out;
        for (int i = 1; i <= accounts.size(); ++i)
            out << ctx->issas[i];
        return out;
    }

    // In the simulator's request log from `from` to `to`: each site's queries one after another
    // (a site's log-in page is not asked for again before its previous account's answer was
    // posted; the login of the answer names the site); returns the most sites seen at work at
    // one moment, -1 when a site had two queries at once.
    int checkTurnsPerSite(int from, int to, const QMap<QString, QString> &siteOfLogin)
    {
        const QVector<sdmtest::SimRequest> log = sim.requests().mid(0, to);
        QMap<QString, bool> open;
        int most = 0;
        for (int i = from; i < log.size(); ++i) {
            const sdmtest::SimRequest &r = log[i];
            if (r.path == QLatin1String("/demo/login.html")) {
                const QString site = r.headers.value(QStringLiteral("host")).section(QLatin1Char('.'), 0, 0);
                if (open.value(site))
                    return -1;
                open[site] = true;
                most = qMax(most, int(std::count(open.begin(), open.end(), true)));
            } else if (r.path == QLatin1String("/demo/ROBOTS/SC_TRAY_INFO")) {
                const QString site
                    = QUrl(r.headers.value(QStringLiteral("referer"))).host().section(QLatin1Char('.'), 0, 0);
                open[site] = false;
            }
        }
        return most;
    }

    // One worker: the slow demo account (1), then a quick one (2); true once the site has
    // been asked for the slow answer, which it gives four seconds later.
    bool slowAnswerUnderWay(WorkerPool &pool)
    {
        const QString answerPath = QStringLiteral("/demo/ROBOTS/SC_TRAY_INFO");
        const int asked = sim.requestsTo(answerPath).size();
        pool.submit(job(1, kSlow));
        pool.submit(job(2, QStringLiteral("9001112233")));
        QDeadlineTimer deadline(60000);
        while (sim.requestsTo(answerPath).size() <= asked && !deadline.hasExpired())
            QTest::qWait(20);
        return sim.requestsTo(answerPath).size() > asked;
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

    void roundOverSeveralSitesWithThreeWorkersAsWithOne()
    {
        sdmtest::writeBytes(dir->file("servers.ini"), sdm::toCp1251(sitesServersIni()));
        // Each login once, so that an answer in the log tells its site.
        const QVector<QPair<QString, QString>> accounts{
            {QStringLiteral("9005550000"), QStringLiteral("Демоa")}, // slow: 4 s
            {QStringLiteral("9001112233"), QStringLiteral("Демоa")},
            {QStringLiteral("9004445566"), QStringLiteral("Демоb")},
            {QStringLiteral("9007778899"), QStringLiteral("Демоb")},
            {QStringLiteral("9000000000"), QStringLiteral("Демоc")},
        };
        QMap<QString, QString> siteOfLogin;
        for (const auto &a : accounts)
            siteOfLogin[a.first] = a.second.right(1);
        const int before = sim.requests().size();
        const QVector<TIssa> one = cycleRound(1, accounts);
        const int middle = sim.requests().size();
        const QVector<TIssa> three = cycleRound(3, accounts);
        QCOMPARE(checkTurnsPerSite(before, middle, siteOfLogin), 1); // one worker: one site at a time
        // Three workers: the sites ran side by side, each still one account at a time.
        const int most = checkTurnsPerSite(middle, int(sim.requests().size()), siteOfLogin);
        QVERIFY2(most != -1, "two queries at once on one site");
        QVERIFY(most >= 2);
        QCOMPARE(one.size(), accounts.size());
        for (int i = 0; i < accounts.size(); ++i) {
            QCOMPARE(three[i].Success, one[i].Success);
            QCOMPARE(three[i].Balance, one[i].Balance);
            QCOMPARE(three[i].ErrorMsg, one[i].ErrorMsg);
            QCOMPARE(three[i].RequestState, one[i].RequestState);
        }
        QVERIFY(one[0].Success);
        QCOMPARE(one[0].Balance, Money::fromDouble(77.00));
        QVERIFY(!one[4].Success);
    }

    // Options changed in the program reach a worker that is already running: its next query
    // goes through the proxy set meanwhile (the demo site under a name only the proxy knows).
    void optionsReachARunningWorker()
    {
        const QString servers = QStringLiteral("[Демо p]\r\nShortName=ДемоP\r\n"
                                               "LoginURL=http://demo-proxied.test/demo/login.html\r\n"
                                               "LoginName=login\r\nPasswName=password\r\n\r\n");
        sdmtest::writeBytes(dir->file("servers.ini"), sdm::toCp1251(servers));
        const std::unique_ptr<AppContext> ctx
            = programContext({{QStringLiteral("9001112233"), QStringLiteral("ДемоP")}}, servers);
        TProxyOptions none;
        none.Proxy_Type = QStringLiteral("NoProxy");
        SaveProxyOptions(ctx->optionsIni, none, DefaultPassCodec());
        WorkerPoolSettings settings = WorkerPoolSettingsFor(*ctx);
        settings.workers = 1;
        WorkerEngine engine(*ctx, settings);
        RequestCycle cycle(*ctx, engine);
        QVERIFY(fullRound(cycle));
        QVERIFY(!ctx->issas[1].Success); // no such host without the proxy
        const QVector<qint64> before = workerPids();
        QCOMPARE(before.size(), 1);

        TProxyOptions proxy;
        proxy.Proxy_Type = QStringLiteral("Manual");
        proxy.Proxy_Manual = QStringLiteral("127.0.0.1:%1").arg(sim.httpPort());
        proxy.Proxy_UseAuthor = true;
        proxy.ProxyUserName = QStringLiteral("simuser");
        proxy.ProxyPassword = QStringLiteral("simpass");
        SaveProxyOptions(ctx->optionsIni, proxy, DefaultPassCodec()); // in memory, as a settings window would
        sim.clearRequests();
        QVERIFY(fullRound(cycle));
        QVERIFY2(ctx->issas[1].Success, qPrintable(ctx->issas[1].ErrorMsg));
        QCOMPARE(ctx->issas[1].Balance, Money::fromDouble(250.75));
        QCOMPARE(workerPids(), before);
        const QVector<sdmtest::SimRequest> pages = sim.requestsTo(QStringLiteral("/demo/login.html"));
        QVERIFY(!pages.isEmpty());
        for (const sdmtest::SimRequest &r : pages)
            QVERIFY(r.viaProxy);
    }

    // A site that refuses every connection: after two accounts that could not reach it, its
    // other accounts of the round are skipped at once and stay failed; the other site's
    // account is queried as usual.
    void deadSiteIsSkippedInARound()
    {
        const QString servers
            = sitesServersIni()
              + QStringLiteral("[Демо d]\r\nShortName=ДемоD\r\nLoginURL=http://d.localhost:%1/demo/login.html\r\n"
                               "LoginName=login\r\nPasswName=password\r\n\r\n")
                    .arg(sdmtest::closedLoopbackPort());
        sdmtest::writeBytes(dir->file("servers.ini"), sdm::toCp1251(servers));
        const QVector<QPair<QString, QString>> accounts{
            {QStringLiteral("9001112233"), QStringLiteral("ДемоD")},
            {QStringLiteral("9004445566"), QStringLiteral("ДемоD")},
            {QStringLiteral("9007778899"), QStringLiteral("ДемоD")},
            {QStringLiteral("9000000001"), QStringLiteral("ДемоD")},
            {QStringLiteral("9001112233"), QStringLiteral("Демоa")},
        };
        const std::unique_ptr<AppContext> ctx = programContext(accounts, servers);
        for (int n = 1; n <= 4; ++n)
            ctx->issas[n].Balance = Money::fromDouble(9.5);
        WorkerPoolSettings settings = WorkerPoolSettingsFor(*ctx);
        settings.workers = 2;
        settings.queriesPerSite = 1;
        WorkerEngine engine(*ctx, settings);
        RequestCycle cycle(*ctx, engine);
        QVERIFY(fullRound(cycle));
        for (int n : {1, 2})
            QVERIFY2(ctx->issas[n].ErrorMsg.contains(QStringLiteral("ERR_CONNECTION_REFUSED")),
                     qPrintable(ctx->issas[n].ErrorMsg));
        for (int n : {3, 4}) {
            QCOMPARE(ctx->issas[n].ErrorMsg, QStringLiteral("сайт d.localhost не отвечает: запрос пропущен"));
            QCOMPARE(ctx->issas[n].RequestState, quint8(RequestFailedPassing));
        }
        for (int n = 1; n <= 4; ++n) {
            QVERIFY(!ctx->issas[n].Success);
            QCOMPARE(ctx->issas[n].Balance, Money::fromDouble(9.5));
        }
        QVERIFY2(ctx->issas[5].Success, qPrintable(ctx->issas[5].ErrorMsg));
    }

    // A worker killed in the middle of a query costs that account; the next one gets a new
    // worker and its answer.
    void aKilledWorkerCostsOneAccount()
    {
        Results r;
        WorkerPool pool(poolSettings(1));
        collect(pool, r);
        QVERIFY(slowAnswerUnderWay(pool));
        const QVector<qint64> pids = workerPids();
        QCOMPARE(pids.size(), 1);
        QCOMPARE(::kill(pid_t(pids.first()), SIGKILL), 0);
        QVERIFY(waitIdle(pool, 120000));
        QVERIFY2(r.failures[1].contains(QStringLiteral("аварийно завершился")), qPrintable(r.failures[1]));
        QVERIFY(r.answers.count(2));
        QVERIFY(r.answers[2].record.Success);
        QCOMPARE(r.answers[2].record.Balance, Money::fromDouble(250.75));
    }

    void stopEndsTheRunningQuery()
    {
        Results r;
        WorkerPool pool(poolSettings(1));
        collect(pool, r);
        QVERIFY(slowAnswerUnderWay(pool));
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
