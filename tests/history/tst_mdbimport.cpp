// One-time import of an older Jet history through mdb-export. No Jet file can be made on
// this machine: the conversion runs on text in mdb-export's CSV form, the whole path runs
// with a stand-in exporter that prints that text, and the real mdb-export is run once on
// a file that is not a Jet database to show that its failure is handled.
#include "history/MdbImport.h"
#include "support/TestSupport.h"
#include "util/SdmError.h"

#include <QStandardPaths>
#include <QtTest>

using namespace sdm;

// Every test function gets a fresh temporary folder from init(), and every message a started store
// reports through appendError lands in m_errors, which the tests compare.
class TstMdbImport : public QObject
{
    Q_OBJECT
    QStringList m_errors;
    // Replaced in init() before each test function, so scripts, args.txt and work folders from one
    // test never reach the next.
    std::unique_ptr<sdmtest::TempWorkDir> m_tmp;
    QString m_work; // has a blank in its name: arguments must not pass through a shell

    // Only appendError is set, and the lambda captures this, so any store made by start() reports
    // into m_errors of the running test.
    HistoryHooks hooks()
    {
        HistoryHooks h;
        h.appendError = [this](const QString &s) { m_errors << s; };
        return h;
    }

    // A stand-in for mdb-export: records its arguments, prints the CSV, exits with `code`.
    QString fakeExporter(int code = 0)
    {
        // Every call writes to the same path, so a later call with another exit code replaces the
        // earlier script.
        const QString script = m_tmp->file("fake-mdb-export");
        // The script writes each argument on its own line into args.txt, so a path with a blank
        // that arrived as one argument stays one line; then it prints the fixture CSV on stdout,
        // 'oops' on stderr, and exits with the given code.
        sdmtest::writeBytes(script,
                            QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1'\n"
                                           "cat '%2'\necho 'oops' >&2\nexit %3\n")
                                .arg(m_tmp->file("args.txt"), sdmtest::dataPath("history/mdb-export-phones.csv"))
                                .arg(code)
                                .toUtf8());
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return script;
    }

    // The store is pointed at m_work to find the history file, and at program as the exporter to
    // run.
    std::unique_ptr<HistoryStore> start(const QString &program)
    {
        HistoryStartParams p;
        p.workDir = m_work;
        p.mdbExportProgram = program;
        return StartHistory(p, hooks());
    }

private Q_SLOTS:
    void init()
    {
        m_errors.clear();
        m_tmp = std::make_unique<sdmtest::TempWorkDir>();
        m_work = m_tmp->file("work dir");
        QVERIFY(QDir().mkpath(m_work));
    }

    // The fixture holds four data rows; one has no query date and is counted in skipped, and the
    // other three keep their key order, the first with NN 1 and the last with NN 3. Its quoted
    // fields cover a doubled quote and a comma inside a name, a line break inside the tariff and a
    // leading blank in the currency.
    void csvBecomesRowsInKeyOrder()
    {
        const MdbRows r = MdbCsvToRows(sdmtest::readBytes(sdmtest::dataPath("history/mdb-export-phones.csv")));
        QCOMPARE(r.skipped, 1);
        QCOMPARE(int(r.rows.size()), 3);
        QCOMPARE(r.rows[0].NN, 1);
        QCOMPARE(r.rows[2].NN, 3);
        const TIssa &first = r.rows[0].values;
        QCOMPARE(first.Balance, Money::fromDouble(100.1235));
        QCOMPARE(first.Minutes, 0);
        QCOMPARE(fromOleDate(r.rows[0].QueryDateTime), QDateTime(QDate(2018, 3, 1), QTime(21, 40, 5)));
        QCOMPARE(r.rows[1].values.PhoneNumber, QStringLiteral("o'brien"));
        QCOMPARE(r.rows[1].values.Balance, Money::fromDouble(-5));
        const TIssa &full = r.rows[2].values;
        QCOMPARE(full.UserName, QStringLiteral("Иванов \"Ваня\", ИП"));
        QCOMPARE(full.TarifPlan, QStringLiteral("Супер\nНоль"));
        QCOMPARE(full.Currenc, QStringLiteral(" RUB"));
        QCOMPARE(full.Average, 3.25);
        QCOMPARE(full.Minutes, 250);
        QCOMPARE(full.Seconds, 15);
        QCOMPARE(full.SMS, 12);
        QCOMPARE(full.USDRate, 28.5);
        QCOMPARE(full.Contract, QStringLiteral("K-1"));
    }

    // Three inputs the converter must refuse: a quoted field still open at the end of the text, a
    // row with fewer fields than the header, and a header without QueryDateTime.
    void malformedCsvIsRefused_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::newRow("open quote") << QByteArray("NN,QueryDateTime,PhoneNumber\n1,\"2018-01-01 00:00:00\",\"abc\n");
        QTest::newRow("short row") << QByteArray("NN,QueryDateTime,PhoneNumber\n1,\"2018-01-01 00:00:00\"\n");
        QTest::newRow("no date column") << QByteArray("NN,PhoneNumber\n1,\"x\"\n");
    }

    void malformedCsvIsRefused()
    {
        QFETCH(QByteArray, csv);
        // Each input must throw SdmError rather than return rows.
        QVERIFY_THROWS_EXCEPTION(SdmError, MdbCsvToRows(csv));
    }

    void importsOnceAndKeepsTheFile()
    {
        sdmtest::writeBytes(m_work + QStringLiteral("/BalanceHistory.mdb"), "jet bytes");
        const QString exporter = fakeExporter();
        {
            // The store lives only in this block, so it is gone before the second start opens the
            // same work folder.
            auto store = start(exporter);
            QVERIFY(store);
            // The recorded arguments must be exactly mdbExportOptions(), then the database path
            // with its blank intact, then the table name Phones.
            QCOMPARE(QString::fromUtf8(sdmtest::readBytes(m_tmp->file("args.txt")))
                         .split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                     mdbExportOptions() << m_work + QStringLiteral("/BalanceHistory.mdb") << QStringLiteral("Phones"));
            // On success the file is renamed to .mdb.imported with its bytes unchanged.
            QVERIFY(!QFile::exists(m_work + QStringLiteral("/BalanceHistory.mdb")));
            QCOMPARE(sdmtest::readBytes(m_work + QStringLiteral("/BalanceHistory.mdb.imported")),
                     QByteArray("jet bytes"));
            QCOMPARE(m_errors, QStringList{QStringLiteral(
                                   "Импорт истории из BalanceHistory.mdb: пропущено строк без даты запроса: 1")});

            // Two of the three imported rows belong to this number; the one with the tariff text
            // comes first and the 2018-03-01 row second.
            const auto rows = store->SelectRows(QStringLiteral("9161234567"), HistoryRowsMode::All, 0);
            QCOMPARE(int(rows.size()), 2);
            QCOMPARE(rows[0].values.TarifPlan, QStringLiteral("Супер\nНоль"));
            QCOMPARE(fromOleDate(rows[1].QueryDateTime), QDateTime(QDate(2018, 3, 1), QTime(21, 40, 5)));
            IssaArray issas;
            store->LoadHistoryInformation(issas, {{1, QStringLiteral("9161234567"), QString(), true}}, 4);
            QCOMPARE(issas[1].Balance, Money::fromDouble(95.5));
        }
        // The same file brought back is recognised and not imported a second time.
        m_errors.clear();
        sdmtest::writeBytes(m_work + QStringLiteral("/BalanceHistory.mdb"), "jet bytes");
        // The same bytes come again, yet the store still holds two rows for the number, so nothing
        // was added twice; the file goes to .imported.2 because .imported is taken.
        auto store = start(exporter);
        QVERIFY(store);
        QCOMPARE(int(store->SelectRows(QStringLiteral("9161234567"), HistoryRowsMode::All, 0).size()), 2);
        QVERIFY(QFile::exists(m_work + QStringLiteral("/BalanceHistory.mdb.imported.2")));
    }

    void olderFileNameIsImportedToo()
    {
        // Vantorel.mdb is picked up like BalanceHistory.mdb, and the fixture holds one row for
        // o'brien.
        sdmtest::writeBytes(m_work + QStringLiteral("/Vantorel.mdb"), "older jet bytes");
        auto store = start(fakeExporter());
        QVERIFY(store);
        QVERIFY(!QFile::exists(m_work + QStringLiteral("/Vantorel.mdb")));
        QCOMPARE(int(store->SelectRows(QStringLiteral("o'brien"), HistoryRowsMode::All, 0).size()), 1);
    }

    // Three ways to fail: a program path that does not exist, the fake exporter exiting with 3 so
    // its stderr 'oops' joins the message, and the real mdb-export given a file that is not a Jet
    // database.
    void failuresKeepTheFileAndTheStore_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("message");
        QTest::newRow("exporter missing") << "/nonexistent/mdb-export"
                                          << "не удалось запустить /nonexistent/mdb-export (пакет mdbtools)";
        QTest::newRow("exporter fails") << "fake:3"
                                        << "завершилась с ошибкой: oops";
        QTest::newRow("real mdb-export, not a Jet file") << "real"
                                                         << "mdb-export завершилась с ошибкой";
    }

    void failuresKeepTheFileAndTheStore()
    {
        QFETCH(QString, program);
        QFETCH(QString, message);
        if (program == QLatin1String("real")) {
            // findExecutable searches PATH and the test is skipped when mdb-export is absent;
            // after that the bare name is passed, so the store has to find the program itself.
            program = QStandardPaths::findExecutable(QStringLiteral("mdb-export"));
            if (program.isEmpty())
                QSKIP("mdb-export (mdbtools) is not installed");
            program = QStringLiteral("mdb-export");
        } else if (program.startsWith(QLatin1String("fake:"))) {
            program = fakeExporter(program.mid(5).toInt());
        }
        sdmtest::writeBytes(m_work + QStringLiteral("/BalanceHistory.mdb"), "this is not a Jet database");
        auto store = start(program);
        // After any of these failures the store still starts, empty; the history file keeps its
        // name, and exactly one message names the file and holds the expected text.
        QVERIFY(store);
        QVERIFY(QFile::exists(m_work + QStringLiteral("/BalanceHistory.mdb")));
        QCOMPARE(m_errors.size(), 1);
        QVERIFY2(m_errors[0].startsWith(QStringLiteral("Импорт истории из BalanceHistory.mdb: "))
                     && m_errors[0].contains(message),
                 qPrintable(m_errors[0]));
        QVERIFY(store->SelectRows(QStringLiteral("9161234567"), HistoryRowsMode::All, 0).empty());
    }
};

QTEST_GUILESS_MAIN(TstMdbImport)
#include "tst_mdbimport.moc"
