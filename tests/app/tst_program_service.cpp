// The real program as the user service runs it: no display, a round on the timer after start,
// and SIGTERM (what systemd sends to stop it) ending it cleanly, after a round and in the
// middle of one: exit code 0, the options saved, the folder's lock and the socket released.
// The information page it serves when the options switch the web server on, and its activity
// log kept clear of what web clients send.
#include "accounts/Passw.h"
#include "app/WorkDirLock.h"
#include "support/OperatorSimulator.h"
#include "support/RunningProgram.h"
#include "support/TestSupport.h"
#include "util/Cp1251.h"

#include <QLockFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <memory>
#include <sys/types.h>
#include <vector>

namespace {

const QString kSlow = QStringLiteral("9005550000"); // the demo site answers it after 4 s
const QString kFirst = QStringLiteral("9001112233");

} // namespace

class TstProgramService : public QObject
{
    Q_OBJECT

    sdmtest::OperatorSimulator sim;

    int answers() const { return int(sim.requestsTo(QStringLiteral("/demo/ROBOTS/SC_TRAY_INFO")).size()); }

    // Rows of the history: a round has ended when its result is stored.
    static int storedRows(const QString &file)
    {
        int rows = 0;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("service"));
            db.setDatabaseName(file);
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            QSqlQuery q(db);
            if (db.open() && q.exec(QStringLiteral("select count(*) from Phones")) && q.next())
                rows = q.value(0).toInt();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("service"));
        return rows;
    }

    static void startAsTheService(QProcess &program, const sdmtest::TempWorkDir &dir)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")); // as the unit sets it
        env.remove(QStringLiteral("DISPLAY"));
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(sdmtest::saldomirProgram(), {QStringLiteral("WorkDir=") + dir.path()});
        QVERIFY(program.waitForStarted());
    }

    // One GET with a real HTTP client: the status and the body.
    static QPair<int, QByteArray> get(const QUrl &url)
    {
        QNetworkAccessManager nam;
        QNetworkReply *reply = nam.get(QNetworkRequest(url));
        QSignalSpy done(reply, &QNetworkReply::finished);
        done.wait(5000);
        const QPair<int, QByteArray> answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                                            reply->readAll()};
        delete reply;
        return answer;
    }

    // The program as the service runs it, with the information page on a free port and
    // password "pw", and one account.
    static void startWithThePage(QProcess &program, const sdmtest::TempWorkDir &dir, quint16 *port)
    {
        {
            QTcpServer probe; // a free port, given back for the program to take
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            *port = probe.serverPort();
        }
        sdmtest::writeBytes(dir.file("Options.ini"),
                            QStringLiteral("[Connection]\r\nPeriodical=0\r\n[WWW]\r\nEnabled=1\r\nPort=%1\r\n"
                                           "Password=%2\r\n")
                                .arg(*port)
                                .arg(sdm::EncodePass(QStringLiteral("pw")))
                                .toLatin1());
        sdmtest::writeBytes(dir.file("phones.ini"),
                            sdm::toCp1251(QStringLiteral("[Phone] #1\r\nRegion = ТЕСТ\r\nMonitor = TRUE\r\n"
                                                         "Number = %1\r\nAlias = Дача\r\n\r\n")
                                              .arg(kFirst)));
        startAsTheService(program, dir);
        QTRY_VERIFY_WITH_TIMEOUT(sdmtest::saldomirListening(), 30000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        sdmtest::useOwnInstance();
        QString error;
        QVERIFY2(sim.start(&error), qPrintable(error));
    }

    void sigtermEndsCleanly_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<bool>("waitForTheRound");
        QTest::newRow("after the round") << kFirst << true;
        QTest::newRow("during the round") << kSlow << false;
    }
    void sigtermEndsCleanly()
    {
        QFETCH(QString, login);
        QFETCH(bool, waitForTheRound);
        sim.clearRequests();
        sdmtest::TempWorkDir dir;
        sdmtest::writeBytes(dir.file("OperatorHosts.ini"),
                            QStringLiteral("[Hosts]\r\nDemoSite=%1\r\n").arg(sim.url(QString())).toLatin1());
        // Only the round right after start; no periodic rounds.
        sdmtest::writeBytes(dir.file("Options.ini"),
                            "[Connection]\r\nTimeOutMinutes=1\r\nPeriodical=0\r\ncbExecAfterRun=1\r\n");
        sdmtest::writeBytes(
            dir.file("phones.ini"),
            sdm::toCp1251(QStringLiteral("[Phone] #1\r\nRegion = ТЕСТ\r\nMonitor = TRUE\r\nNumber = %1\r\n"
                                         "Password = %2\r\nPauseBeforeRequest = 0\r\n\r\n")
                              .arg(login, sdm::EncodePass(QStringLiteral("demo")))));
        const QByteArray optionsBefore = sdmtest::readBytes(dir.file("Options.ini"));

        QProcess program;
        startAsTheService(program, dir);
        QTRY_VERIFY_WITH_TIMEOUT(sdmtest::saldomirListening(), 30000);
        // The timer's round asks the site (start-up work after 1 s, the round 5 s later).
        QTRY_COMPARE_WITH_TIMEOUT(answers(), 1, 60000);
        if (waitForTheRound)
            QTRY_COMPARE_WITH_TIMEOUT(storedRows(dir.file("BalanceHistory.db")), 1, 30000);

        QCOMPARE(::kill(pid_t(program.processId()), SIGTERM), 0);
        QVERIFY(program.waitForFinished(15000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);

        // The options were written on the way out (saving adds the keys the file lacked).
        QVERIFY(sdmtest::readBytes(dir.file("Options.ini")) != optionsBefore);
        QFile errors(dir.file("Errors.txt")); // present only when something was written to it
        QVERIFY(!errors.open(QIODevice::ReadOnly) || !errors.readAll().contains("HaltTimerTimer"));
        QLockFile lock(dir.file(sdm::WorkDirLock::fileName()));
        QVERIFY(lock.tryLock(0));
        QVERIFY(!sdmtest::saldomirListening());
    }

    // Options.ini switches the information page on: the service serves it, with its account,
    // once the start-up work has loaded the options.
    void infoPageServedAfterStart()
    {
        sdmtest::TempWorkDir dir;
        QProcess program;
        quint16 port = 0;
        startWithThePage(program, dir, &port);
        if (QTest::currentTestFailed())
            return;

        const QUrl page(QStringLiteral("http://127.0.0.1:%1/pw/").arg(port));
        QPair<int, QByteArray> answer;
        QTRY_VERIFY_WITH_TIMEOUT((answer = get(page)).first == 200, 30000);
        const QString text = sdm::fromCp1251(answer.second);
        QVERIFY2(text.contains(QStringLiteral("<td id=\"Alias\">Дача</td>")), qPrintable(text));

        QCOMPARE(sdmtest::runSaldomir({"/Close", QStringLiteral("WorkDir=") + dir.path()}), 0);
        QVERIFY(program.waitForFinished(15000));
    }

    // What anyone who reaches the port sends does not go into the activity log: requests to
    // open a web socket (which the page does not offer) leave no trace each.
    void upgradeRequestsLeaveTheLogAlone()
    {
        sdmtest::TempWorkDir dir;
        QProcess program;
        quint16 port = 0;
        startWithThePage(program, dir, &port);
        if (QTest::currentTestFailed())
            return;
        const QUrl page(QStringLiteral("http://127.0.0.1:%1/pw/").arg(port));
        QTRY_VERIFY_WITH_TIMEOUT(get(page).first == 200, 30000);
        const QString logFile = QStringLiteral(SALDOMIR_BINARY_DIR "/bin/Saldomir.log.txt");
        const qint64 before = QFileInfo(logFile).size();
        QVERIFY(before > 0);

        std::vector<std::unique_ptr<QTcpSocket>> sockets;
        for (int i = 0; i < 50; ++i) {
            sockets.push_back(std::make_unique<QTcpSocket>());
            sockets.back()->connectToHost(QHostAddress::LocalHost, port);
            sockets.back()->write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
                                  "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
        }
        (void)QTest::qWaitFor(
            [&] {
                return std::all_of(sockets.begin(), sockets.end(), [](const std::unique_ptr<QTcpSocket> &s) {
                    return s->bytesAvailable() > 0 || s->state() == QAbstractSocket::UnconnectedState;
                });
            },
            10000);
        sockets.clear();
        QCOMPARE(get(page).first, 200);
        QCOMPARE(QFileInfo(logFile).size(), before);

        QCOMPARE(sdmtest::runSaldomir({"/Close", QStringLiteral("WorkDir=") + dir.path()}), 0);
        QVERIFY(program.waitForFinished(15000));
    }
};

QTEST_GUILESS_MAIN(TstProgramService)
#include "tst_program_service.moc"
