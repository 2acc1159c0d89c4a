// The real program as the user service runs it: no display, a round on the timer after start,
// and SIGTERM (what systemd sends to stop it) ending it cleanly, after a round and in the
// middle of one: exit code 0, the options saved, the folder's lock and the socket released.
// The information page it serves when the options switch the web server on, its activity
// log kept clear of what web clients send, and a flood of hostile clients during a round.
#include "accounts/Passw.h"
#include "app/WorkDirLock.h"
#include "support/OperatorSimulator.h"
#include "support/RunningProgram.h"
#include "support/TestSupport.h"
#include "util/Cp1251.h"
#include "util/ProcessMemory.h"

#include <QDir>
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
#include <sys/resource.h>
#include <sys/types.h>
#include <vector>

namespace {

const QString kSlow = QStringLiteral("9005550000"); // the demo site answers it after 4 s
const QString kFirst = QStringLiteral("9001112233");
constexpr rlim_t kServiceFiles = 1024; // the usual soft limit of a service's open files

// Lets this process hold at least want descriptors; how many it may hold.
rlim_t allowOwnFiles(rlim_t want)
{
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) != 0)
        return 0;
    if (files.rlim_cur < want) {
        files.rlim_cur = files.rlim_max == RLIM_INFINITY ? want : qMin(want, files.rlim_max);
        setrlimit(RLIMIT_NOFILE, &files);
        getrlimit(RLIMIT_NOFILE, &files);
    }
    return files.rlim_cur;
}

int openFiles(qint64 pid)
{
    return int(QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
}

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
        // The descriptors a service gets by default: what a flood of clients must not exhaust.
        program.setChildProcessModifier([] {
            rlimit files{};
            if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur > kServiceFiles) {
                files.rlim_cur = kServiceFiles;
                setrlimit(RLIMIT_NOFILE, &files);
            }
        });
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(sdmtest::saldomirProgram(), {QStringLiteral("WorkDir=") + dir.path()});
        QVERIFY(program.waitForStarted());
    }

    // One GET with a real HTTP client: the status and the body.
    static QPair<int, QByteArray> get(const QUrl &url, int timeoutMs = 5000)
    {
        QNetworkAccessManager nam;
        QNetworkReply *reply = nam.get(QNetworkRequest(url));
        QSignalSpy done(reply, &QNetworkReply::finished);
        done.wait(timeoutMs);
        const QPair<int, QByteArray> answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                                            reply->readAll()};
        delete reply;
        return answer;
    }

    // The program as the service runs it, with the information page on a free port and
    // password "pw", and one account; with roundAfterStart, the account is read from the
    // demo site right after start.
    void startWithThePage(QProcess &program, const sdmtest::TempWorkDir &dir, quint16 *port,
                          const QString &roundAfterStart = QString())
    {
        {
            QTcpServer probe; // a free port, given back for the program to take
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            *port = probe.serverPort();
        }
        QString connection = QStringLiteral("Periodical=0\r\n");
        QString account = QStringLiteral("Number = %1\r\n").arg(kFirst);
        if (!roundAfterStart.isEmpty()) {
            sdmtest::writeBytes(dir.file("OperatorHosts.ini"),
                                QStringLiteral("[Hosts]\r\nDemoSite=%1\r\n").arg(sim.url(QString())).toLatin1());
            connection += QStringLiteral("TimeOutMinutes=1\r\ncbExecAfterRun=1\r\n");
            account = QStringLiteral("Number = %1\r\nPassword = %2\r\nPauseBeforeRequest = 0\r\n")
                          .arg(roundAfterStart, sdm::EncodePass(QStringLiteral("demo")));
        }
        sdmtest::writeBytes(dir.file("Options.ini"),
                            QStringLiteral("[Connection]\r\n%1[WWW]\r\nEnabled=1\r\nPort=%2\r\nPassword=%3\r\n")
                                .arg(connection)
                                .arg(*port)
                                .arg(sdm::EncodePass(QStringLiteral("pw")))
                                .toLatin1());
        sdmtest::writeBytes(dir.file("phones.ini"),
                            sdm::toCp1251(QStringLiteral("[Phone] #1\r\nRegion = ТЕСТ\r\nMonitor = TRUE\r\n"
                                                         "%1Alias = Дача\r\n\r\n")
                                              .arg(account)));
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

    // Anyone who reaches the port, while a round runs: 2,000 clients that never finish their
    // request and one that sends a 1 GB body. The round still reads its account (the program
    // keeps descriptors to open its files and start its worker), the program's memory stays
    // where it was, and once the flood ends a new client is answered at once.
    void floodOfClientsDuringARound()
    {
        constexpr int kClients = 2000;
        QVERIFY2(allowOwnFiles(kClients + 200) >= rlim_t(kClients + 200), "this test needs 2,200 open files");
        sim.clearRequests();
        sdmtest::TempWorkDir dir;
        QProcess program;
        quint16 port = 0;
        startWithThePage(program, dir, &port, kSlow);
        if (QTest::currentTestFailed())
            return;
        const QUrl page(QStringLiteral("http://127.0.0.1:%1/pw/").arg(port));
        QTRY_VERIFY_WITH_TIMEOUT(get(page).first == 200, 30000);
        const qint64 pid = program.processId();
        const qint64 memoryBefore = sdm::residentKiB(pid);
        QCOMPARE(answers(), 0); // the round has not asked the site yet

        // The body: as fast as the program takes it, up to 1 GB.
        constexpr qint64 kBody = qint64(1) << 30;
        QTcpSocket big;
        big.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(big.waitForConnected(5000));
        big.write(QStringLiteral("POST /pw/ HTTP/1.1\r\nHost: 127.0.0.1:%1\r\nContent-Length: %2\r\n"
                                 "Content-Type: application/x-www-form-urlencoded\r\n\r\n")
                      .arg(port)
                      .arg(kBody)
                      .toLatin1());
        const QByteArray chunk(1 << 20, 'a');
        qint64 sent = 0;
        const auto feed = [&] {
            while (sent < kBody && big.state() == QAbstractSocket::ConnectedState
                   && big.bytesToWrite() < 4 * chunk.size()) {
                big.write(chunk);
                sent += chunk.size();
            }
        };
        connect(&big, &QTcpSocket::bytesWritten, this, feed);
        feed();

        // The unfinished requests: the request line and a header, never the empty line.
        std::vector<std::unique_ptr<QTcpSocket>> clients;
        for (int i = 0; i < kClients; ++i) {
            clients.push_back(std::make_unique<QTcpSocket>());
            QTcpSocket *c = clients.back().get();
            connect(c, &QTcpSocket::connected, c, [c] { c->write("GET /pw/ HTTP/1.1\r\nHost: 127.0.0.1\r\n"); });
            c->connectToHost(QHostAddress::LocalHost, port);
        }

        // The round runs and ends under the flood.
        qint64 memoryMost = memoryBefore;
        int filesMost = 0;
        QVERIFY(QTest::qWaitFor(
            [&] {
                memoryMost = qMax(memoryMost, sdm::residentKiB(pid));
                filesMost = qMax(filesMost, openFiles(pid));
                return storedRows(dir.file("BalanceHistory.db")) == 1;
            },
            60000));
        const auto connected = std::count_if(clients.begin(), clients.end(), [](const std::unique_ptr<QTcpSocket> &c) {
            return c->state() == QAbstractSocket::ConnectedState;
        });
        qInfo("flood: %d clients connected of %d, %lld MB of the body sent, program memory %lld -> %lld KiB, "
              "at most %d open files",
              int(connected), kClients, sent >> 20, memoryBefore, memoryMost, filesMost);
        QVERIFY(filesMost < int(kServiceFiles) - 100);
        QVERIFY2(memoryMost - memoryBefore < 20 * 1024, qPrintable(QString::number(memoryMost - memoryBefore)));

        // The flood ends: the next client is answered within a second.
        big.abort();
        clients.clear();
        const QPair<int, QByteArray> answer = get(page, 1000);
        QCOMPARE(answer.first, 200);
        const QString text = sdm::fromCp1251(answer.second);
        QVERIFY2(text.contains(QStringLiteral("<td id=\"Balance\">77")), qPrintable(text)); // what the round read

        QCOMPARE(sdmtest::runSaldomir({"/Close", QStringLiteral("WorkDir=") + dir.path()}), 0);
        QVERIFY(program.waitForFinished(15000));
    }
};

QTEST_GUILESS_MAIN(TstProgramService)
#include "tst_program_service.moc"
