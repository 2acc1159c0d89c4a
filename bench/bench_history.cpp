// History store at full size: 1310 accounts, three years of rows at four queries a day
// (about 5.7 million rows). Measures the start-up load of the newest rows and one query's
// computations plus its insert, next to plain indexed SELECTs of the same rows.
//
//   bench_history [cache-folder]     (default: <build>/bench-cache/history)
#include "history/HistorySql.h"
#include "history/HistoryStore.h"
#include "support/FixedClock.h"
#include "util/SdmError.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>
#include <random>

using namespace sdm;

namespace {

// The store gets kAccounts × 1095 × 4 rows. With the 1310 accounts named in the printed text, that
// is 5,737,800 rows.
constexpr int kAccounts = kMaxPhones;
constexpr int kDays = 3 * 365;
constexpr int kPerDay = 4;
// Generated rows end before this instant; the clock for the measurements starts one hour after it.
const QDateTime kEnd(QDate(2024, 6, 1), QTime(0, 0));

// Takes a 0-based index. The records passed to the store are numbered a + 1 for phoneOf(a), which
// is why record kAccounts is checked against phoneOf(kAccounts - 1).
QString phoneOf(int i) { return QStringLiteral("9%1").arg(100000000 + i * 7919); }

double ms(qint64 ns) { return ns / 1e6; }

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Index size * 95 / 100: for the 60 samples below that is index 57, the 58th smallest value.
double p95(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() * 95 / 100];
}

// The cache is reused only if the file exists and BenchInfo holds Complete = 1. generate writes
// that row last, after the indexes. An interrupted build leaves the table empty or missing, so the
// query fails or finds no row, and the store is built again.
bool cacheReady(const HistoryConfig &cfg)
{
    if (!QFile::exists(cfg.sqlitePath))
        return false;
    HistoryConnection c(cfg);
    QSqlQuery q(c.db());
    return q.exec(QStringLiteral("SELECT Complete FROM BenchInfo")) && q.next() && q.value(0).toInt() == 1;
}

void generate(const QString &dir, const HistoryConfig &cfg)
{
    // Deletes the database together with its WAL and shared-memory side files, so a half-built
    // store starts from nothing.
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(cfg.sqlitePath + QLatin1String(suffix));
    std::printf("generating %d accounts x %d days x %d rows a day = %d rows...\n", kAccounts, kDays, kPerDay,
                kAccounts * kDays * kPerDay);
    std::fflush(stdout);
    QElapsedTimer t;
    t.start();
    HistoryStartParams p;
    p.workDir = dir;
    // The store is started once so that its tables, including Phones, exist before the bulk
    // insert.
    if (!StartHistory(p, HistoryHooks()))
        throw SdmError(QStringLiteral("cannot create the store"));

    HistoryConnection c(cfg);
    QSqlDatabase db = c.db();
    // A throw-away file while it is being built: no journal; WAL again at the end.
    execSql(db, QStringLiteral("PRAGMA journal_mode=OFF"));
    execSql(db, QStringLiteral("PRAGMA synchronous=OFF"));
    // A negative cache_size is in KiB, so this asks SQLite for a 256 MiB page cache.
    execSql(db, QStringLiteral("PRAGMA cache_size=-262144"));
    // The indexes are dropped so the millions of inserts do not update them row by row. They are
    // recreated from the dialect's statements after the commit.
    for (const char *idx : {"PhoneNumber", "PhoneNumberDate", "QueryDateTime"})
        execSql(db, QStringLiteral("DROP INDEX IF EXISTS %1").arg(QLatin1String(idx)));
    execSql(db, QStringLiteral("CREATE TABLE BenchInfo (Complete INTEGER)"));

    // All rows go into one transaction, which is committed only after the whole loop.
    SqlTransaction tx(db);
    QSqlQuery ins = prepareSql(
        db, QStringLiteral(
                "INSERT INTO Phones (QueryDateTime, PhoneNumber, LicSchet, UserName, TarifPlan, BlockStatus, Balance, "
                "Minutes, SMS, "
                "Internet, BalDelta, BalDeltaQuery, NoChangeDays, RealAverage, MinAverage, CalcTurnOff, Currenc) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    std::mt19937 rng(20240601);
    std::uniform_real_distribution<double> spend(0.0, 4.0);
    // Every account starts with a balance of 300 and 500 minutes.
    std::vector<double> balance(kAccounts, 300.0), minutes(kAccounts, 500.0);
    QStringList phones, lics, names;
    for (int a = 0; a < kAccounts; ++a) {
        phones << phoneOf(a);
        lics << QStringLiteral("LS%1").arg(a * 31 + 100000);
        names << QStringLiteral("Абонент %1").arg(a);
    }
    const QString plan = QStringLiteral("Тариф Всё включено XL"), status = QStringLiteral("Активен"),
                  cur = QStringLiteral("RUB");
    // OLE dates count days as a double, so start lies exactly kDays days before kEnd.
    const double start = toOleDate(kEnd) - kDays;
    for (int day = 0; day < kDays; ++day) {
        for (int slot = 0; slot < kPerDay; ++slot) {
            // The four slots fall at 6, 10, 14 and 18 hours. For example, slot 2 adds 14/24 ≈
            // 0.583 of a day.
            const double when = start + day + (6 + slot * 4) / 24.0;
            for (int a = 0; a < kAccounts; ++a) {
                const double before = balance[size_t(a)];
                // Each query spends between 0 and 4. Below 20, a one-in-three chance adds a top-up
                // of 500, so balances stay positive most of the time.
                balance[size_t(a)] -= spend(rng);
                if (balance[size_t(a)] < 20 && rng() % 3 == 0)
                    balance[size_t(a)] += 500;
                minutes[size_t(a)] = std::max(0.0, minutes[size_t(a)] - spend(rng));
                // On the first slot of every 30th day the minutes reset to 500.
                if (day % 30 == 0 && slot == 0)
                    minutes[size_t(a)] = 500;
                // The values follow the 17 columns of the INSERT in order. Balance is rounded to
                // cents (123.456 becomes 123.46). BalDeltaQuery holds the unrounded change, and
                // CalcTurnOff is the balance divided by 8, truncated.
                execPrepared(ins, {when, phones[a], lics[a], names[a], plan, status,
                                   std::round(balance[size_t(a)] * 100) / 100, int(minutes[size_t(a)]), 100, 1024.5,
                                   -8.0, balance[size_t(a)] - before, 0, 8.0, 2.0, int(balance[size_t(a)] / 8), cur});
            }
        }
        if (day % 100 == 0) {
            std::printf("  day %d/%d, %.0f s\n", day, kDays, t.elapsed() / 1000.0);
            std::fflush(stdout);
        }
    }
    ins.finish();
    tx.commit();
    std::printf("  rows in %.0f s; indexes...\n", t.elapsed() / 1000.0);
    std::fflush(stdout);
    // The indexes are rebuilt, ANALYZE gathers statistics for the planner, and only then is
    // Complete marked. WAL mode is switched on last, matching the existing comment.
    for (const QString &sql : c.dialect().createIndexes())
        execSql(db, sql);
    execSql(db, QStringLiteral("ANALYZE"));
    execSql(db, QStringLiteral("INSERT INTO BenchInfo VALUES (1)"));
    execSql(db, QStringLiteral("PRAGMA journal_mode=WAL"));
    std::printf("  done in %.0f s, %.0f MB\n", t.elapsed() / 1000.0, QFileInfo(cfg.sqlitePath).size() / 1e6);
}

// Binds the values by position and prints the detail column (index 3) of each step of SQLite's
// EXPLAIN QUERY PLAN, joined with " | ".
void plan(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + sql);
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    q.exec();
    QStringList steps;
    while (q.next())
        steps << q.value(3).toString();
    std::printf("    plan: %s\n", qPrintable(steps.join(QStringLiteral(" | "))));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    try {
        const QString dir
            = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(SALDOMIR_BENCH_CACHE "/history");
        QDir().mkpath(dir);
        // An empty connection string together with dir gives the configuration whose sqlitePath is
        // checked and built below.
        const HistoryConfig cfg = ParseHistoryConnectionString(QString(), dir);
        if (!cacheReady(cfg))
            generate(dir, cfg);
        else
            std::printf("using cached history %s (%.0f MB)\n", qPrintable(cfg.sqlitePath),
                        QFileInfo(cfg.sqlitePath).size() / 1e6);

        // The fixed clock starts one hour after the last generated rows and is advanced by hand in
        // the query loop.
        FixedClock clock(kEnd.addSecs(3600));
        std::vector<HistoryAccount> accounts;
        for (int a = 0; a < kAccounts; ++a)
            accounts.push_back({a + 1, phoneOf(a), QString(), true});

        // The newest row numbers, for the reference lookups.
        std::vector<qint64> newest;
        {
            HistoryConnection c(cfg);
            // MAX(NN) is the newest row of each phone. finish() releases the result so the
            // prepared statement can run again for the next phone.
            QSqlQuery q = prepareSql(c.db(), QStringLiteral("SELECT MAX(NN) FROM Phones WHERE PhoneNumber = ?"));
            for (const auto &a : accounts) {
                execPrepared(q, {a.number});
                q.next();
                newest.push_back(q.value(0).toLongLong());
                q.finish();
            }
            std::printf("statements:\n");
            // Each plan is shown bound to phoneOf(1), the second generated phone.
            plan(c.db(), QStringLiteral("SELECT * FROM Phones WHERE PhoneNumber = ? ORDER BY NN DESC LIMIT 1"),
                 {phoneOf(1)});
            plan(c.db(),
                 QStringLiteral("SELECT Balance FROM Phones WHERE PhoneNumber = ? AND QueryDateTime < ? ORDER BY "
                                "QueryDateTime DESC LIMIT 1"),
                 {phoneOf(1), 1.0});
            plan(c.db(),
                 QStringLiteral("SELECT QueryDateTime FROM Phones WHERE PhoneNumber = ? AND ABS(ROUND(Balance, 4) - ?) "
                                "> 0.02 ORDER BY NN DESC LIMIT 1"),
                 {phoneOf(1), 1.0});
            plan(c.db(),
                 QStringLiteral("SELECT QueryDateTime, Balance FROM Phones WHERE PhoneNumber = ? AND QueryDateTime > ? "
                                "ORDER BY QueryDateTime DESC, NN DESC"),
                 {phoneOf(1), 1.0});
        }

        // Start-up load: open the store and fill 1310 records, against 1310 lookups by key.
        std::vector<double> load, loadRef;
        IssaArray issas;
        for (int run = 0; run < 5; ++run) {
            QElapsedTimer t;
            t.start();
            {
                // The store is constructed inside the timed block, so opening it counts toward the
                // load time.
                HistoryStore store(cfg, HistoryHooks(), &clock);
                store.LoadHistoryInformation(issas, accounts, 24);
            }
            load.push_back(ms(t.nsecsElapsed()));

            t.restart();
            {
                HistoryConnection c(cfg);
                // The reference is one primary-key lookup per newest NN, each result stepped to
                // its first row.
                QSqlQuery q = prepareSql(c.db(), QStringLiteral("SELECT * FROM Phones WHERE NN = ?"));
                for (qint64 nn : newest) {
                    execPrepared(q, {nn});
                    q.next();
                    q.finish();
                }
            }
            loadRef.push_back(ms(t.nsecsElapsed()));
        }
        // Checks the last record as a spot test that the load reached every account.
        if (!issas[kAccounts].Success || issas[kAccounts].PhoneNumber != phoneOf(kAccounts - 1))
            throw SdmError(QStringLiteral("the load did not fill the records"));

        // The grouped statement the older program used, once, for comparison.
        double grouped = 0;
        {
            HistoryConnection c(cfg);
            QElapsedTimer t;
            t.start();
            // The timing includes prepare and execute. Rows are stepped through to the end so that
            // the whole result is produced.
            QSqlQuery q
                = prepareSql(c.db(), QStringLiteral("SELECT * FROM (SELECT PhoneNumber AS Helper_PhonNumber, MAX(NN) "
                                                    "AS Helper_NN FROM Phones GROUP BY PhoneNumber) Helper "
                                                    "LEFT JOIN Phones ON Helper.Helper_NN = Phones.NN"));
            execPrepared(q);
            int n = 0;
            while (q.next())
                ++n;
            grouped = ms(t.nsecsElapsed());
        }

        // One successful query: five computations and the insert.
        std::vector<double> full, calc, insert, calcRef;
        {
            HistoryStore store(cfg, HistoryHooks(), &clock);
            // The reference statement runs on a connection of its own, prepared once and reused
            // for all 60 queries.
            HistoryConnection ref(cfg);
            QSqlQuery rq
                = prepareSql(ref.db(), QStringLiteral("SELECT QueryDateTime, Balance FROM Phones WHERE PhoneNumber = ? "
                                                      "AND QueryDateTime > ? ORDER BY QueryDateTime DESC"));
            // Seed 7 makes the 60 accounts the same on every run; an account may be drawn more
            // than once.
            std::mt19937 rng(7);
            for (int i = 0; i < 60; ++i) {
                // Each query is 60 s later than the one before, so its inserted rows are the
                // newest for the clock.
                clock.advanceSecs(60);
                const int a = int(rng() % kAccounts);
                // A copy of the loaded record with its balance lowered by 1.5, so the delta
                // computations see a change from the stored value.
                TIssa r = issas[a + 1];
                r.Balance = r.Balance - Money::fromDouble(1.5);
                r.Success = true;
                const double bal = r.Balance.toDouble();

                QElapsedTimer t;
                t.start();
                store.CalcBalanceDelta(r.PhoneNumber, QStringLiteral("Balance"), true, bal);
                store.CalcBalanceDelta(r.PhoneNumber, QStringLiteral("Balance"), false, bal);
                store.CalcNoChangeDays(r.PhoneNumber, QStringLiteral("Balance"), bal);
                store.CalcBalanceDelta(r.PhoneNumber, QStringLiteral("Minutes"), true, r.Minutes);
                store.CalcBalanceDelta(r.PhoneNumber, QStringLiteral("Minutes"), false, r.Minutes);
                const double avg = store.CalcRealAverage(r.PhoneNumber, QStringLiteral("Balance"), 30);
                store.CalcRealAverage(r.PhoneNumber, QStringLiteral("Minutes"), 30);
                store.CalcTurnOffDays(avg, bal);
                calc.push_back(ms(t.nsecsElapsed()));

                t.restart();
                // The insert is timed on its own, and then StoreQueryResult is timed as well for
                // the same record.
                store.SaveIssaToHistory(r);
                insert.push_back(ms(t.nsecsElapsed()));

                t.restart();
                store.StoreQueryResult(r, 30);
                full.push_back(ms(t.nsecsElapsed()));

                t.restart();
                // The reference reads the rows from the last 30 days for the same phone, stepping
                // through every one of them.
                execPrepared(rq, {r.PhoneNumber, toOleDate(clock.now()) - 30});
                while (rq.next()) {}
                rq.finish();
                calcRef.push_back(ms(t.nsecsElapsed()));
            }
        }

        std::printf("\nstart-up load of the newest rows (1310 accounts), median of 5 (first run):\n");
        std::printf("  LoadHistoryInformation incl. open   %8.2f ms (%.2f)   target < 1000 ms\n", median(load),
                    load[0]);
        std::printf("  reference: 1310 SELECT by NN        %8.2f ms  ratio %.2f\n", median(loadRef),
                    median(load) / median(loadRef));
        std::printf("  for comparison: GROUP BY statement  %8.2f ms\n", grouped);
        // Every vector passed here holds 60 or 5 samples, so max_element never sees an empty
        // range.
        auto mx = [](const std::vector<double> &v) { return *std::max_element(v.begin(), v.end()); };
        std::printf("\none successful query, 60 random accounts: median / p95 / max (first):\n");
        std::printf("  computations (5 figures, 7 SELECTs) %8.3f / %.3f / %.3f (%.3f) ms\n", median(calc), p95(calc),
                    mx(calc), calc[0]);
        std::printf("  insert of the row (commit)          %8.3f / %.3f / %.3f (%.3f) ms\n", median(insert),
                    p95(insert), mx(insert), insert[0]);
        std::printf("  StoreQueryResult (both, again)      %8.3f / %.3f / %.3f (%.3f) ms   target < 20 ms\n",
                    median(full), p95(full), mx(full), full[0]);
        // The reference runs on a connection of its own, whose page cache is colder.
        std::printf("  reference: one SELECT of the 30-day rows %5.3f ms  ratios: computations %.1f, both %.1f\n",
                    median(calcRef), median(calc) / median(calcRef), median(full) / median(calcRef));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_history: %s\n", e.what());
        return 1;
    }
    return 0;
}
