// Where the history lives: connection strings, the embedded file, start-up decisions,
// the upgrade failure, and what a crash in the middle of a write leaves behind.
#include "history/AlterTable.h"
#include "history/HistorySql.h"
#include "history/HistoryStore.h"
#include "support/TestSupport.h"
#include "util/SdmError.h"

#include <QSqlQuery>
#include <QtTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace sdm;

class TstHistoryDatabase : public QObject
{
    Q_OBJECT
    QStringList m_errors, m_warnings;

    HistoryHooks hooks()
    {
        m_errors.clear();
        m_warnings.clear();
        HistoryHooks h;
        h.appendError = [this](const QString &s) { m_errors << s; };
        h.warn = [this](const QString &s) { m_warnings << s; };
        return h;
    }

    static int count(const QSqlDatabase &db, const QString &sql)
    {
        QSqlQuery q = prepareSql(db, sql);
        execPrepared(q);
        return q.next() ? q.value(0).toInt() : -1;
    }

private Q_SLOTS:
    void connectionStrings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("postgres");
        QTest::addColumn<QString>("where"); // sqlite file name, or host:port/db user password options
        QTest::newRow("empty: embedded file") << QString() << false << "BalanceHistory.db";
        QTest::newRow("old Jet string: embedded file")
            << "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\x\\BalanceHistory.mdb;Persist Security Info=False"
            << false << "BalanceHistory.db";
        QTest::newRow("sqlite file") << "Driver=QSQLITE;Database=other.db" << false << "other.db";
        QTest::newRow("url") << "postgresql://sdm:p%40ss@db.lan:5433/hist?sslmode=require" << true
                             << "db.lan:5433/hist sdm p@ss sslmode=require";
        QTest::newRow("pairs") << "Driver=QPSQL; Host=10.0.0.2; Database=h; User Id=u; Password=\"a;b\"\"c\"; "
                                  "Options=\"sslmode=disable;connect_timeout=5\"; application_name=sdm"
                               << true
                               << "10.0.0.2:5432/h u a;b\"c sslmode=disable;connect_timeout=5;application_name=sdm";
    }

    void connectionStrings()
    {
        QFETCH(QString, text);
        QFETCH(bool, postgres);
        QFETCH(QString, where);
        const HistoryConfig c = ParseHistoryConnectionString(text, QStringLiteral("/work/dir"));
        QCOMPARE(c.engine == HistoryEngine::PostgreSQL, postgres);
        if (postgres) {
            QCOMPARE(QStringLiteral("%1:%2/%3 %4 %5 %6")
                         .arg(c.host)
                         .arg(c.port)
                         .arg(c.database, c.user, c.password, c.options),
                     where);
            QVERIFY(!c.describe().contains(c.password));
        } else {
            QCOMPARE(c.sqlitePath, QStringLiteral("/work/dir/") + where);
        }
    }

    void badConnectionStrings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("sql server") << "Provider=SQLOLEDB;Data Source=srv;Initial Catalog=h";
        QTest::newRow("no driver") << "Host=x;Database=y";
        QTest::newRow("no host") << "Driver=QPSQL;Database=y";
        QTest::newRow("bad port") << "Driver=QPSQL;Host=x;Port=99999";
        QTest::newRow("unknown key") << "Driver=QPSQL;Host=x;Colour=red";
        QTest::newRow("option smuggling a key") << "postgresql://h/d?sslmode=disable%20host%3Devil";
        QTest::newRow("open quote") << "Driver=QPSQL;Host=x;Password=\"abc";
    }

    void badConnectionStrings()
    {
        QFETCH(QString, text);
        try {
            ParseHistoryConnectionString(text, QStringLiteral("/w"));
            QFAIL("accepted");
        } catch (const SdmError &e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("common.cHistoryConnectionString2 -- > ")),
                     qPrintable(e.message()));
        }
    }

    void olderFileIsTakenOverOnce()
    {
        sdmtest::TempWorkDir dir;
        sdmtest::writeBytes(dir.file("Vantorel.mdb"), "old history");
        sdmtest::writeBytes(dir.file("BalanceHistory.mdb"), "newer, replaced");
        QCOMPARE(cPathToHistoryBase(dir.path(), hooks()), dir.file("BalanceHistory.db"));
        QVERIFY(!QFile::exists(dir.file("Vantorel.mdb")));
        QCOMPARE(sdmtest::readBytes(dir.file("BalanceHistory.mdb")), QByteArray("old history"));
        QVERIFY(m_errors.isEmpty());
    }

    void startUpDecisions()
    {
        sdmtest::TempWorkDir dir;
        HistoryStartParams p;
        p.workDir = dir.path();
        p.banUseDataBase = true;
        QVERIFY(!StartHistory(p, hooks()));
        QVERIFY(!QFile::exists(dir.file("BalanceHistory.db")));

        p.banUseDataBase = false;
        p.connectionString = QStringLiteral("Driver=QPSQL;Host=127.0.0.1;Port=1;Database=x;User=u;Password=secret");
        QVERIFY(!StartHistory(p, hooks()));
        QCOMPARE(m_errors.size(), 1);
        QVERIFY(m_errors[0].startsWith(QStringLiteral("Ведение истории баланса невозможно по следующей причине: ")));
        QVERIFY(!m_errors[0].contains(QStringLiteral("secret")));

        p.connectionString.clear();
        auto store = StartHistory(p, hooks());
        QVERIFY(store);
        QVERIFY(m_errors.isEmpty());
        HistoryConnection c(store->config());
        QSqlQuery q = prepareSql(c.db(), QStringLiteral("PRAGMA journal_mode"));
        execPrepared(q);
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("wal"));
    }

    void upgradeFailureWarnsAndRaises()
    {
        sdmtest::TempWorkDir dir;
        HistoryConfig cfg = ParseHistoryConnectionString(QString(), dir.path());
        {
            HistoryConnection c(cfg);
            execSql(c.db(), QStringLiteral("CREATE TABLE Phones (PhoneNumber TEXT, QueryDateTime REAL)"));
        }
        HistoryStartParams p;
        p.workDir = dir.path();
        try {
            StartHistory(p, hooks());
            QFAIL("no error");
        } catch (const SdmError &e) {
            QVERIFY2(e.message().startsWith(
                         QStringLiteral("AlterTable.AlterTablePhonesIfNeed -- > AlterTable.AddNewColumns -- > ")),
                     qPrintable(e.message()));
        }
        QCOMPARE(m_warnings.size(), 1);
        QVERIFY(m_warnings[0].startsWith(
            QStringLiteral("Невозможно преобразовать базу данных с историей баланса в новый формат.\n"
                           "Пожалуйста, свяжитесь с авторами !!! ")));
        QVERIFY(m_warnings[0].contains(QStringLiteral("\n\nОшибка: \nAlterTable.AddNewColumns -- > ")));
    }

    void missingFileAtWriteTimeWarnsAndWritesNothing()
    {
        sdmtest::TempWorkDir dir;
        HistoryStartParams p;
        p.workDir = dir.path();
        auto store = StartHistory(p, hooks());
        QVERIFY(store);
        TIssa earlier;
        earlier.PhoneNumber = QStringLiteral("1");
        earlier.Balance = Money::fromDouble(3);
        QVERIFY(store->SaveIssaToHistory(earlier));
        QFile::remove(dir.file("BalanceHistory.db"));
        TIssa r;
        r.PhoneNumber = QStringLiteral("1");
        r.Success = true;
        r.Balance = Money::fromDouble(5);
        store->StoreQueryResult(r, 30);
        // The figures were computed from the rows still open: the record keeps them.
        QCOMPARE(r.BalDeltaQuery, 2.0);
        QCOMPARE(m_warnings.size(), 1);
        QVERIFY(m_warnings[0].startsWith(QStringLiteral("Файл истории баланса не найден!")));
        QCOMPARE(m_errors, m_warnings);
        QVERIFY(!QFile::exists(dir.file("BalanceHistory.db")));
    }

    void crashInTheMiddleOfAWriteLeavesNoHalfRows()
    {
        sdmtest::TempWorkDir dir;
        HistoryStartParams p;
        p.workDir = dir.path();
        {
            auto store = StartHistory(p, hooks());
            QVERIFY(store);
            TIssa r;
            r.PhoneNumber = QStringLiteral("kept");
            QVERIFY(store->SaveIssaToHistory(r));
        }
        const HistoryConfig cfg = ParseHistoryConnectionString(QString(), dir.path());
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // The child dies by SIGKILL in the middle of an uncommitted write.
            HistoryConnection c(cfg);
            QSqlDatabase db = c.db();
            db.transaction();
            QSqlQuery q(c.db());
            q.prepare(QStringLiteral("INSERT INTO Phones (PhoneNumber, QueryDateTime, Balance) VALUES (?, 45000, ?)"));
            for (int i = 0; i < 5000; ++i) {
                q.bindValue(0, QStringLiteral("lost"));
                q.bindValue(1, i);
                q.exec();
            }
            raise(SIGKILL);
            _exit(1);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status));

        auto store = StartHistory(p, hooks());
        QVERIFY(store);
        HistoryConnection c(cfg);
        QSqlQuery check = prepareSql(c.db(), QStringLiteral("PRAGMA integrity_check"));
        execPrepared(check);
        QVERIFY(check.next());
        QCOMPARE(check.value(0).toString(), QStringLiteral("ok"));
        check.finish();
        QCOMPARE(count(c.db(), QStringLiteral("SELECT COUNT(*) FROM Phones")), 1);
        QCOMPARE(int(store->SelectRows(QStringLiteral("kept"), HistoryRowsMode::All, 0).size()), 1);
    }
};

QTEST_GUILESS_MAIN(TstHistoryDatabase)
#include "tst_historydatabase.moc"
