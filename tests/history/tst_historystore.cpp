// The history store's computations and rows, run once on the embedded SQLite file and
// once on a private PostgreSQL server.
#include "history/AlterTable.h"
#include "history/HistorySql.h"
#include "history/HistoryStore.h"
#include "history/PgTestServer.h"
#include "support/FixedClock.h"
#include "support/TestSupport.h"
#include "util/SdmError.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>
#include <memory>

using namespace sdm;

namespace {
const QDateTime kNow(QDate(2024, 3, 15), QTime(14, 0));
}

class TstHistoryStore : public QObject
{
    Q_OBJECT
public:
    TstHistoryStore(HistoryEngine engine, sdmtest::PgTestServer *pg, QString pgProblem)
        : m_engine(engine), m_pg(pg), m_pgProblem(std::move(pgProblem))
    {
    }

private:
    HistoryEngine m_engine;
    sdmtest::PgTestServer *m_pg;
    QString m_pgProblem;
    std::unique_ptr<sdmtest::TempWorkDir> m_dir;
    FixedClock m_clock{kNow};
    QStringList m_errors, m_warnings;

    HistoryHooks hooks()
    {
        HistoryHooks h;
        h.appendError = [this](const QString &s) { m_errors << s; };
        h.warn = [this](const QString &s) { m_warnings << s; };
        return h;
    }

    QString connectionString() const
    {
        return m_engine == HistoryEngine::PostgreSQL ? m_pg->connectionString() : QString();
    }
    HistoryConfig config() const { return ParseHistoryConnectionString(connectionString(), m_dir->path()); }

    std::unique_ptr<HistoryStore> store()
    {
        HistoryStartParams p;
        p.workDir = m_dir->path();
        p.connectionString = connectionString();
        auto s = StartHistory(p, hooks(), &m_clock);
        if (!s)
            qWarning() << m_errors;
        return s;
    }

    void put(HistoryStore &s, const QString &phone, const QDateTime &when, double balance, int minutes = 0)
    {
        m_clock.set(when);
        TIssa r;
        r.PhoneNumber = phone;
        r.Balance = Money::fromDouble(balance);
        r.Minutes = minutes;
        QVERIFY(s.SaveIssaToHistory(r));
        m_clock.set(kNow);
    }

    TIssa query(const QString &phone, double balance, int minutes = 0)
    {
        TIssa r;
        r.PhoneNumber = phone;
        r.Balance = Money::fromDouble(balance);
        r.Minutes = minutes;
        r.Success = true;
        return r;
    }

    int rowCount(const HistoryConnection &c)
    {
        QSqlQuery q = prepareSql(c.db(), QStringLiteral("SELECT COUNT(*) FROM Phones"));
        execPrepared(q);
        return q.next() ? q.value(0).toInt() : -1;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (m_engine == HistoryEngine::PostgreSQL && !m_pgProblem.isEmpty())
            QSKIP(qPrintable(QStringLiteral("PostgreSQL server cannot start here: ") + m_pgProblem));
    }

    void init()
    {
        m_dir = std::make_unique<sdmtest::TempWorkDir>();
        m_clock.set(kNow);
        m_errors.clear();
        m_warnings.clear();
        if (m_engine == HistoryEngine::PostgreSQL) {
            HistoryConnection c(config());
            execSql(c.db(), QStringLiteral("DROP TABLE IF EXISTS Phones"));
            execSql(c.db(), QStringLiteral("DROP TABLE IF EXISTS HistoryImports"));
        }
    }

    void templateTableGainsMissingColumnsOnce()
    {
        if (m_engine == HistoryEngine::SQLite)
            cPathToHistoryBase(m_dir->path(), hooks());
        HistoryConnection c(config());
        QVERIFY(EnsureHistoryTable(c));
        {
            QSqlQuery q = prepareSql(c.db(), QStringLiteral("SELECT * FROM Phones"));
            execPrepared(q);
            QCOMPARE(q.record().count(), 15);
        }
        const AddColumnsResult first = AlterTablePhonesIfNeed(c, hooks());
        QStringList expected;
        for (const HistoryColumn &col : historyColumns())
            if (!col.inTemplate)
                expected << col.qname();
        QCOMPARE(first.added, expected);
        QCOMPARE(first.statements, m_engine == HistoryEngine::SQLite ? 30 : 1);
        {
            QSqlQuery q = prepareSql(c.db(), QStringLiteral("SELECT * FROM Phones"));
            execPrepared(q);
            QCOMPARE(q.record().count(), 45);
        }
        const AddColumnsResult second = AlterTablePhonesIfNeed(c, hooks());
        QVERIFY(second.added.isEmpty());
        QCOMPARE(second.statements, 0);
        QVERIFY(!EnsureHistoryTable(c));
        QVERIFY(m_warnings.isEmpty());
    }

    void firstQueryOfAnAccountHasNoDerivedFigures()
    {
        auto s = store();
        QVERIFY(s);
        TIssa r = query(QStringLiteral("9001112233"), 150.5, 300);
        r.RealAverage = 99; // left over from somewhere: must be replaced
        s->StoreQueryResult(r, 30);
        QCOMPARE(r.BalDelta, 0.0);
        QCOMPARE(r.BalDeltaQuery, 0.0);
        QCOMPARE(r.MinDelta, 0.0);
        QCOMPARE(r.MinDeltaQuery, 0.0);
        QCOMPARE(r.NoChangeDays, 0);
        QCOMPARE(r.RealAverage, 0.0);
        QCOMPARE(r.MinAverage, 0.0);
        QCOMPARE(r.CalcTurnOff, 0);
        const auto rows = s->SelectRows(QStringLiteral("9001112233"), HistoryRowsMode::All, 0);
        QCOMPARE(int(rows.size()), 1);
        QCOMPARE(rows[0].values.Balance, Money::fromDouble(150.5));
        QCOMPARE(rows[0].values.Minutes, 300);
        QCOMPARE(fromOleDate(rows[0].QueryDateTime), kNow);
    }

    void changesAgainstPreviousDayAndQuery()
    {
        auto s = store();
        QVERIFY(s);
        const QString phone = QStringLiteral("9001112233");
        put(*s, phone, kNow.addDays(-2), 140, 50);
        put(*s, phone, QDateTime(kNow.date().addDays(-1), QTime(21, 30)), 120, 40);
        put(*s, phone, QDateTime(kNow.date(), QTime(8, 0)), 110, 35);
        TIssa r = query(phone, 100, 30);
        s->StoreQueryResult(r, 30);
        QCOMPARE(r.BalDelta, -20.0);
        QCOMPARE(r.BalDeltaQuery, -10.0);
        QCOMPARE(r.MinDelta, -10.0);
        QCOMPARE(r.MinDeltaQuery, -5.0);
        // The row of this query is stored with its figures.
        const auto rows = s->SelectRows(phone, HistoryRowsMode::LastRequests, 1);
        QCOMPARE(rows[0].values.BalDelta, -20.0);
        QCOMPARE(rows[0].values.BalDeltaQuery, -10.0);
    }

    void daysWithoutChange_data()
    {
        QTest::addColumn<QList<double>>("ages"); // days before now, oldest first
        QTest::addColumn<QList<double>>("balances");
        QTest::addColumn<double>("current");
        QTest::addColumn<int>("days");
        QTest::newRow("no history") << QList<double>{} << QList<double>{} << 100.0 << 0;
        QTest::newRow("0.02 counts as unchanged")
            << QList<double>{30.5, 20, 10} << QList<double>{90, 100.02, 99.98} << 100.0 << 30;
        QTest::newRow("0.03 is a change")
            << QList<double>{30.5, 20, 10} << QList<double>{90, 100.03, 100} << 100.0 << 20;
        QTest::newRow("all within: from the oldest row")
            << QList<double>{40.2, 5} << QList<double>{100.01, 100} << 100.0 << 40;
        QTest::newRow("newest row differs") << QList<double>{3, 1.5} << QList<double>{100, 105} << 100.0 << 1;
    }

    void daysWithoutChange()
    {
        QFETCH(QList<double>, ages);
        QFETCH(QList<double>, balances);
        QFETCH(double, current);
        QFETCH(int, days);
        auto s = store();
        QVERIFY(s);
        for (int i = 0; i < ages.size(); ++i)
            put(*s, QStringLiteral("x"), kNow.addSecs(qint64(-ages[i] * 86400)), balances[i]);
        put(*s, QStringLiteral("other account"), kNow.addDays(-100), 1);
        QCOMPARE(s->CalcNoChangeDays(QStringLiteral("x"), QStringLiteral("Balance"), current), days);
    }

    void averageIgnoresTopUps()
    {
        auto s = store();
        QVERIFY(s);
        const QString phone = QStringLiteral("top-up");
        put(*s, phone, kNow.addDays(-40), 500); // outside the period
        put(*s, phone, kNow.addDays(-10), 100);
        put(*s, phone, kNow.addDays(-6), 80);
        put(*s, phone, kNow.addDays(-5), 200);
        put(*s, phone, kNow.addDays(-1), 170);
        QCOMPARE(s->CalcRealAverage(phone, QStringLiteral("Balance"), 30), 6.25);

        TIssa r = query(phone, 170);
        s->StoreQueryResult(r, 30);
        QCOMPARE(r.RealAverage, 6.25);
        QCOMPARE(r.CalcTurnOff, 27); // 170 / 6.25 = 27.2
    }

    void singleRowInPeriodGivesNoAverage()
    {
        auto s = store();
        QVERIFY(s);
        put(*s, QStringLiteral("p"), kNow.addDays(-50), 300);
        put(*s, QStringLiteral("p"), kNow.addDays(-2), 100);
        TIssa r = query(QStringLiteral("p"), 90);
        s->StoreQueryResult(r, 30);
        QCOMPARE(r.RealAverage, 0.0);
        QCOMPARE(r.CalcTurnOff, 0);
        QCOMPARE(r.BalDeltaQuery, -10.0);
    }

    void textsAreCutAndBlanked()
    {
        auto s = store();
        QVERIFY(s);
        TIssa r = query(QStringLiteral("t"), 1);
        r.TarifPlan = QString(60, QChar(u'Т'));
        r.UserName.clear();
        r.LicSchet.clear();
        r.BlockStatus = QString(80, QLatin1Char('b')); // wider than its column
        r.Currenc = QStringLiteral(" RUB ");
        r.Seconds = 100000;
        QVERIFY(s->SaveIssaToHistory(r));
        const auto rows = s->SelectRows(QStringLiteral("t"), HistoryRowsMode::All, 0);
        QCOMPARE(int(rows.size()), 1);
        QCOMPARE(rows[0].values.TarifPlan, QString(50, QChar(u'Т')));
        QCOMPARE(rows[0].values.BlockStatus, QString(50, QLatin1Char('b')));
        HistoryConnection c(config());
        QSqlQuery q = prepareSql(c.db(), QStringLiteral("SELECT UserName, LicSchet, Currenc, Seconds FROM Phones"));
        execPrepared(q);
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral(" "));
        QCOMPARE(q.value(1).toString(), QStringLiteral(" "));
        QCOMPARE(q.value(2).toString(), QStringLiteral(" RUB "));
        QCOMPARE(q.value(3).toInt(), 32767);
    }

    void loginWithQuotesAndSqlIsJustText()
    {
        auto s = store();
        QVERIFY(s);
        const QString login = QStringLiteral("o'brien\"; DROP TABLE Phones; --' OR '1'='1");
        put(*s, QStringLiteral("o"), kNow.addDays(-3), 999);
        put(*s, login, kNow.addDays(-3), 50);
        put(*s, login, kNow.addDays(-1), 45);
        TIssa r = query(login, 40);
        s->StoreQueryResult(r, 30);
        QCOMPARE(r.BalDeltaQuery, -5.0);
        QCOMPARE(r.RealAverage, 2.5);
        QCOMPARE(r.NoChangeDays, 1);
        const auto rows = s->SelectRows(login, HistoryRowsMode::All, 0);
        QCOMPARE(int(rows.size()), 3);
        QCOMPARE(rows[0].values.PhoneNumber, login);

        IssaArray issas;
        s->LoadHistoryInformation(issas, {{1, login, QStringLiteral("a"), true}}, 24);
        QCOMPARE(issas[1].Balance, Money::fromDouble(40));
        QCOMPARE(s->SelectPeriodSpending({login, QStringLiteral("o")}, 0).value(login), 10.0);
    }

    void periodSpendingSumsTheFallsOnly()
    {
        auto s = store();
        QVERIFY(s);
        const QString a = QStringLiteral("a"), debt = QStringLiteral("debt"), old = QStringLiteral("old");
        // 50 -> 40 spends 10, the top-up to 100 nothing, 100 -> 70 30, 70 -> 65 5.
        const QList<QPair<double, double>> rowsOfA{{-10, 50}, {-9, 40}, {-8, 100}, {-6, 70}, {-5, 65}};
        for (const auto &r : rowsOfA)
            put(*s, a, kNow.addDays(int(r.first)), r.second);
        {
            // A row without a balance (an imported one) breaks nothing.
            HistoryConnection c(config());
            QSqlQuery q
                = prepareSql(c.db(), QStringLiteral("INSERT INTO Phones (QueryDateTime, PhoneNumber) VALUES (%1, ?)")
                                         .arg(c.dialect().dateParam()));
            execPrepared(q, {c.dialect().dateValue(toOleDate(kNow.addDays(-7))), a});
        }
        // A debt carried in is not spending; a deeper debt is.
        put(*s, debt, kNow.addDays(-4), -20);
        put(*s, debt, kNow.addDays(-3), -25);
        put(*s, old, kNow.addDays(-30), 100);
        put(*s, old, kNow.addDays(-29), 10);

        const QHash<QString, double> all = s->SelectPeriodSpending({a, debt, old, QStringLiteral("none")}, 0);
        QCOMPARE(all.value(a), 45.0);
        QCOMPARE(all.value(debt), 5.0);
        QCOMPARE(all.value(old), 90.0);
        QVERIFY(!all.contains(QStringLiteral("none")));
        QCOMPARE(all.size(), 3);

        // The last week: the period starts at its first row, the fall to 70 came before it.
        const QHash<QString, double> week = s->SelectPeriodSpending({a, debt, old}, 7);
        QCOMPARE(week.value(a), 5.0);
        QCOMPARE(week.value(debt), 5.0);
        QVERIFY(!week.contains(old));
        QVERIFY(s->SelectPeriodSpending({}, 0).isEmpty());
    }

    void newestRowFillsTheRecords()
    {
        auto s = store();
        QVERIFY(s);
        TIssa a = query(QStringLiteral("111"), 10);
        a.UserName = QStringLiteral("  Иван  ");
        a.Currenc = QStringLiteral(" RUB");
        a.TarifPlan = QStringLiteral("old");
        m_clock.set(kNow.addDays(-3));
        QVERIFY(s->SaveIssaToHistory(a));
        a.TarifPlan = QStringLiteral(" new ");
        a.Balance = Money::fromDouble(12.34567);
        a.NoChangeDays = 4;
        a.Internet = 1.5;
        // Written later but stamped earlier: the newest row is the last written one.
        m_clock.set(kNow.addDays(-5));
        QVERIFY(s->SaveIssaToHistory(a));
        m_clock.set(kNow.addSecs(-3600));
        QVERIFY(s->SaveIssaToHistory(query(QStringLiteral("222"), 5)));
        m_clock.set(kNow);

        IssaArray issas;
        issas[3].Balance = Money::fromDouble(77);
        issas[3].UserName = QStringLiteral("kept");
        issas[2].UserName = QStringLiteral("stale");
        issas[2].Pages = QStringList{QStringLiteral("page")};
        const std::vector<HistoryAccount> accounts{{1, QStringLiteral("111"), QStringLiteral("A"), true},
                                                   {2, QStringLiteral("no rows"), QString(), true},
                                                   {3, QStringLiteral("222"), QString(), false},
                                                   {4, QStringLiteral("222"), QStringLiteral("D"), true}};
        s->LoadHistoryInformation(issas, accounts, 24);

        QCOMPARE(issas[1].PhoneID, 1);
        QCOMPARE(issas[1].Alias, QStringLiteral("A"));
        QCOMPARE(issas[1].Balance, Money::fromDouble(12.3457));
        QCOMPARE(issas[1].TarifPlan, QStringLiteral("new"));
        QCOMPARE(issas[1].UserName, QStringLiteral("Иван"));
        QCOMPARE(issas[1].Currenc, QStringLiteral(" RUB"));
        QCOMPARE(issas[1].NoChangeDays, 4);
        QCOMPARE(issas[1].Internet, 1.5);
        QCOMPARE(fromOleDate(issas[1].LastQueryTime), kNow.addDays(-5));
        QVERIFY(!issas[1].Success); // older than the refresh period

        QCOMPARE(issas[2].PhoneNumber, QStringLiteral("no rows"));
        QVERIFY(issas[2].UserName.isEmpty());
        QCOMPARE(issas[2].Pages, QStringList{QStringLiteral("page")});
        QCOMPARE(issas[3].UserName, QStringLiteral("kept"));
        QCOMPARE(issas[4].Balance, Money::fromDouble(5));
        QCOMPARE(issas[4].Alias, QStringLiteral("D"));
        QVERIFY(issas[4].Success);
    }

    void deletionsAndCompaction()
    {
        auto s = store();
        QVERIFY(s);
        for (int i = 0; i < 10; ++i)
            put(*s, QStringLiteral("d"), kNow.addDays(-i * 10), 100 - i);
        auto rows = s->SelectRows(QStringLiteral("d"), HistoryRowsMode::LastDays, 25);
        QCOMPARE(int(rows.size()), 3);
        QCOMPARE(s->DeleteRow(rows[1].NN), 1);
        QCOMPARE(int(s->SelectRows(QStringLiteral("d"), HistoryRowsMode::LastRequests, 3).size()), 3);
        QCOMPARE(s->DeleteRowsOlderThan(45), 5);
        QVERIFY_THROWS_EXCEPTION(SdmError, s->DeleteRowsOlderThan(0));
        s->CompactHistoryBase();
        QVERIFY(s->DatabaseSizeBytes() > 0);
        QCOMPARE(int(s->SelectRows(QStringLiteral("d"), HistoryRowsMode::All, 0).size()), 4);
        QCOMPARE(s->DeleteAllRows(), 4);
        // The store works on after a compaction.
        TIssa r = query(QStringLiteral("d"), 1);
        s->StoreQueryResult(r, 30);
        QCOMPARE(int(s->SelectRows(QStringLiteral("d"), HistoryRowsMode::All, 0).size()), 1);
    }

    void unknownColumnIsRefused()
    {
        auto s = store();
        QVERIFY(s);
        try {
            s->CalcBalanceDelta(QStringLiteral("x"), QStringLiteral("Balance; DROP TABLE Phones"), true, 1);
            QFAIL("no error");
        } catch (const SdmError &e) {
            QVERIFY(e.message().startsWith(QStringLiteral("TmdbStore.CalcBalanceDelta -- > ")));
        }
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int rc = 0;
    {
        TstHistoryStore lite(HistoryEngine::SQLite, nullptr, QString());
        rc |= QTest::qExec(&lite, argc, argv);
    }
    sdmtest::PgTestServer pg;
    QString why;
    pg.start(&why);
    TstHistoryStore server(HistoryEngine::PostgreSQL, &pg, why);
    rc |= QTest::qExec(&server, argc, argv);
    return rc;
}

#include "tst_historystore.moc"
