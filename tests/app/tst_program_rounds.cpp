// The real program with real accounts on the simulator's demo site: commands of other
// copies while a round runs, a second copy on the same working folder, and the one-shot
// query's history.
#include "accounts/Passw.h"
#include "app/WorkDirLock.h"
#include "support/OperatorSimulator.h"
#include "support/RunningProgram.h"
#include "support/SmtpSink.h"
#include "support/TestSupport.h"
#include "util/Cp1251.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUrlQuery>
#include <QtTest>

#include <sys/stat.h>

namespace {

const QString kSlow = QStringLiteral("9005550000"); // the demo site answers it after 4 s
const QString kFirst = QStringLiteral("9001112233");
const QString kSecond = QStringLiteral("9004445566");

QByteArray contentsOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TstProgramRounds : public QObject
{
    Q_OBJECT

    sdmtest::OperatorSimulator sim;
    std::unique_ptr<sdmtest::TempWorkDir> dir;

    QString workDirArg() const { return QStringLiteral("WorkDir=") + dir->path(); }

    // Demo accounts 1..n on the "ТЕСТ" entry, manual rounds only; more lines of [Connection].
    void writeWorkDir(const QStringList &logins, const QByteArray &connection = QByteArray())
    {
        sdmtest::writeBytes(dir->file("OperatorHosts.ini"),
                            QStringLiteral("[Hosts]\r\nDemoSite=%1\r\n").arg(sim.url(QString())).toLatin1());
        sdmtest::writeBytes(dir->file("Options.ini"),
                            "[Connection]\r\nTimeOutMinutes=1\r\nPeriodical=0\r\nManual=1\r\n" + connection);
        QString phones;
        for (int i = 0; i < logins.size(); ++i) {
            phones
                += QStringLiteral("[Phone] #%1\r\nRegion = ТЕСТ\r\nMonitor = TRUE\r\nAlias = Счёт %1\r\nNumber = %2\r\n"
                                  "Password = %3\r\nmdOperation = 0\r\nPauseBeforeRequest = 0\r\n\r\n")
                       .arg(i + 1)
                       .arg(logins[i], sdm::EncodePass(QStringLiteral("demo")));
        }
        sdmtest::writeBytes(dir->file("phones.ini"), sdm::toCp1251(phones));
    }

    // The logins of the answers the demo site was asked for, in order.
    QStringList answeredLogins() const
    {
        QStringList out;
        for (const sdmtest::SimRequest &r : sim.requestsTo(QStringLiteral("/demo/ROBOTS/SC_TRAY_INFO")))
            out << QUrlQuery(QString::fromLatin1(r.body)).queryItemValue(QStringLiteral("login"));
        return out;
    }

    // The logins of the history's rows, in the order they were stored.
    QStringList storedLogins() const
    {
        QStringList stored;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("rounds"));
            db.setDatabaseName(dir->file("BalanceHistory.db"));
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            if (db.open()) {
                QSqlQuery q(db);
                if (q.exec(QStringLiteral("select PhoneNumber from Phones order by NN"))) {
                    while (q.next())
                        stored << q.value(0).toString();
                }
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("rounds"));
        return stored;
    }

    void startFirstCopy(QProcess &first)
    {
        first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        first.start(sdmtest::saldomirProgram(), {workDirArg()});
        QVERIFY(first.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(sdmtest::saldomirListening(), 30000);
        QTest::qWait(1500); // the start-up work (options, timers) follows one second later
    }

    void closeFirstCopy(QProcess &first)
    {
        QCOMPARE(sdmtest::runSaldomir({"/Close", workDirArg()}), 0);
        QVERIFY(first.waitForFinished(30000));
        QCOMPARE(first.exitStatus(), QProcess::NormalExit);
        QCOMPARE(first.exitCode(), 0);
    }

private Q_SLOTS:
    void initTestCase()
    {
        sdmtest::useOwnInstance();
        QString error;
        QVERIFY2(sim.start(&error), qPrintable(error));
    }

    void init()
    {
        dir = std::make_unique<sdmtest::TempWorkDir>();
        sim.clearRequests();
    }

    // Commands of other copies while a round runs side by side in three workers wait for
    // it: nothing starts beside the running round, then the one-account round and the full
    // round follow in the order they were asked for. No query inside another, no crash.
    void commandsDuringAParallelRoundWaitTheirTurn()
    {
        writeWorkDir({kSlow, kFirst, kSecond}, "Workers=3\r\nQueriesPerSite=3\r\n");
        QProcess first;
        startFirstCopy(first);
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(sdmtest::runSaldomir({"/QueryNow", workDirArg()}), 0);
        // All three accounts are being answered at once; the slow one for four seconds.
        QTRY_COMPARE_WITH_TIMEOUT(answeredLogins().size(), 3, 60000);
        QCOMPARE(sdmtest::runSaldomir({"/QueryNow", "2", workDirArg()}), 0);
        QCOMPARE(sdmtest::runSaldomir({"/QueryNow", workDirArg()}), 0);
        QTest::qWait(2000);
        QCOMPARE(answeredLogins().size(), 3); // the round is still running: they wait
        QTRY_COMPARE_WITH_TIMEOUT(answeredLogins().size(), 7, 90000);
        const QStringList answered = answeredLogins();
        const auto sorted = [](QStringList l) {
            l.sort();
            return l;
        };
        const QStringList all = sorted({kSlow, kFirst, kSecond});
        QCOMPARE(sorted(answered.mid(0, 3)), all);
        QCOMPARE(answered.at(3), kFirst);
        QCOMPARE(sorted(answered.mid(4)), all);
        // The results reach the history, one row per answer (the last slow one four seconds on).
        QTRY_COMPARE_WITH_TIMEOUT(sorted(storedLogins()), sorted(answered), 30000);
        QCOMPARE(answeredLogins().size(), 7);
        QCOMPARE(first.state(), QProcess::Running);
        closeFirstCopy(first);
    }

    // A batch run or a one-shot query on the folder of a running copy ends at once with a
    // message and touches none of its files.
    void secondCopyOnTheSameFolderIsRefused()
    {
        writeWorkDir({kFirst});
        QProcess first;
        startFirstCopy(first);
        if (QTest::currentTestFailed())
            return;
        const QByteArray errorsBefore = contentsOf(dir->file("Errors.txt"));
        const QByteArray phonesBefore = contentsOf(dir->file("phones.ini"));

        QByteArray message;
        QCOMPARE(sdmtest::runSaldomir({"/OutFile=" + dir->file("out.txt"), workDirArg()}, &message), 3);
        QVERIFY(QString::fromLocal8Bit(message).contains(QStringLiteral("уже используется другой копией")));
        QCOMPARE(sdmtest::runSaldomir(
                     {"function=QueryOnePhone", "Operator=ТЕСТ", "Login=" + kFirst, "Password=demo", workDirArg()}),
                 3);
        QVERIFY(!QFile::exists(dir->file("out.txt")));
        QCOMPARE(contentsOf(dir->file("Errors.txt")), errorsBefore);
        QCOMPARE(contentsOf(dir->file("phones.ini")), phonesBefore);
        QVERIFY(answeredLogins().isEmpty());
        QCOMPARE(first.state(), QProcess::Running);

        closeFirstCopy(first);
        // Once the folder is free, batch mode runs there.
        QCOMPARE(sdmtest::runSaldomir({"/OutFile=" + dir->file("out.txt"), workDirArg()}), 0);
        QVERIFY(QFile::exists(dir->file("out.txt")));
        QVERIFY(!QFile::exists(dir->file(sdm::WorkDirLock::fileName())));
    }

    // Under the usual umask the files a round makes (settings, history, logs, the snapshot)
    // are the user's alone; a file the user gave a mode of their own keeps it when rewritten.
    void filesOfARoundAreTheUsersAlone()
    {
        writeWorkDir({kFirst});
        QVERIFY(QFile::remove(dir->file("Options.ini")));
        QVERIFY(QFile::setPermissions(dir->file("phones.ini"), QFileDevice::Permissions(0x6640)));
        const mode_t previous = ::umask(022);
        const int code = sdmtest::runSaldomir({"/OutFile=" + dir->file("out.txt"), "/UseHistory=Yes", workDirArg()});
        ::umask(previous);
        QCOMPARE(code, 0);
        QCOMPARE(storedLogins(), QStringList{kFirst});

        auto modeOf = [](const QString &path) {
            struct stat st
            {
            };
            return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
        };
        QCOMPARE(modeOf(dir->file("phones.ini")), 0640);
        const QStringList made = QDir(dir->path()).entryList(QDir::Files | QDir::Hidden);
        QVERIFY(made.contains("Options.ini") && made.contains("BalanceHistory.db") && made.contains("out.txt"));
        for (const QString &name : made) {
            // The test's own files, and the operator catalogue, which holds no account.
            if (name == "phones.ini" || name == "OperatorHosts.ini" || name == "servers.ini")
                continue;
            QVERIFY2(modeOf(dir->file(name)) == 0600,
                     qPrintable(QStringLiteral("%1: %2").arg(name).arg(modeOf(dir->file(name)), 0, 8)));
        }
    }

    // The mail report of a batch round reaches a slow mail server: the run waits for it.
    void batchRoundWaitsForItsMail()
    {
        sdmtest::SmtpSink sink({QStringLiteral("--delay"), QStringLiteral("3")});
        QVERIFY(sink.port > 0);
        writeWorkDir({kFirst});
        QFile options(dir->file("Options.ini"));
        QVERIFY(options.open(QIODevice::Append));
        options.write(QStringLiteral("[Send Mail]\r\nSendMail=1\r\nEveryRequest=1\r\nSmtpServer=%1\r\n"
                                     "MailAddress=owner@example.org\r\nFromAddress=robot@example.org\r\n")
                          .arg(sink.server())
                          .toLatin1());
        options.close();
        QCOMPARE(sdmtest::runSaldomir({"/OutFile=" + dir->file("out.txt"), workDirArg()}), 0);
        QVERIFY(sink.received(1));
        QVERIFY(sink.message(1).endsWith(": 250.75\r\n"));
    }

    // The one-shot query keeps its result in the history.
    void oneShotQueryKeepsTheHistory()
    {
        writeWorkDir({});
        QCOMPARE(sdmtest::runSaldomir(
                     {"function=QueryOnePhone", "Operator=ТЕСТ", "Login=" + kSecond, "Password=demo", workDirArg()}),
                 0);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("oneshot"));
        db.setDatabaseName(dir->file("BalanceHistory.db"));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("select PhoneNumber, Balance from Phones")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), kSecond);
        QCOMPARE(q.value(1).toDouble(), 12.30);
        QVERIFY(!q.next());
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("oneshot"));
    }
};

QTEST_GUILESS_MAIN(TstProgramRounds)
#include "tst_program_rounds.moc"
