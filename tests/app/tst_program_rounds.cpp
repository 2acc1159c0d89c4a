// The real program with real accounts on the simulator's demo site: commands of other
// copies while a round runs, a second copy on the same working folder, and the one-shot
// query's history.
#include "accounts/Passw.h"
#include "app/WorkDirLock.h"
#include "support/OperatorSimulator.h"
#include "support/RunningProgram.h"
#include "support/TestSupport.h"
#include "util/Cp1251.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUrlQuery>
#include <QtTest>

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

    // Demo accounts 1..n on the "ТЕСТ" entry, manual rounds only.
    void writeWorkDir(const QStringList &logins)
    {
        sdmtest::writeBytes(dir->file("OperatorHosts.ini"),
                            QStringLiteral("[Hosts]\r\nDemoSite=%1\r\n").arg(sim.url(QString())).toLatin1());
        sdmtest::writeBytes(dir->file("Options.ini"),
                            "[Connection]\r\nTimeOutMinutes=1\r\nPeriodical=0\r\nManual=1\r\n");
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
        QString error;
        QVERIFY2(sim.start(&error), qPrintable(error));
    }

    void init()
    {
        if (sdmtest::saldomirListening())
            QSKIP("a copy of Saldomir already runs for this user");
        dir = std::make_unique<sdmtest::TempWorkDir>();
        sim.clearRequests();
    }

    // "/QueryNow 1 3" queries both accounts, and a full round asked for while the first
    // is still running waits for them: no query inside another, no crash.
    void commandsDuringARoundWaitTheirTurn()
    {
        writeWorkDir({kSlow, kFirst, kSecond});
        QProcess first;
        startFirstCopy(first);
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(sdmtest::runSaldomir({"/QueryNow", "1", "3", workDirArg()}), 0);
        QTRY_COMPARE_WITH_TIMEOUT(answeredLogins().size(), 1, 30000); // account 1 is being answered
        QCOMPARE(sdmtest::runSaldomir({"/QueryNow", workDirArg()}), 0);
        QTRY_COMPARE_WITH_TIMEOUT(answeredLogins().size(), 5, 90000);
        QCOMPARE(answeredLogins(), (QStringList{kSlow, kSecond, kSlow, kFirst, kSecond}));
        QTest::qWait(1000);
        QCOMPARE(answeredLogins().size(), 5);
        QCOMPARE(first.state(), QProcess::Running);

        // The results reached the history, one row per answer.
        closeFirstCopy(first);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("rounds"));
            db.setDatabaseName(dir->file("BalanceHistory.db"));
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("select PhoneNumber from Phones order by NN")));
            QStringList stored;
            while (q.next())
                stored << q.value(0).toString();
            QCOMPARE(stored, answeredLogins());
        }
        QSqlDatabase::removeDatabase(QStringLiteral("rounds"));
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
