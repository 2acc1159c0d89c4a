// The emergency stop ends a process whose main thread hangs after the exit began, with no
// event loop running; called off in time, it does nothing.
#include "app/EmergencyStop.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QtTest>

#include <chrono>
#include <thread>

using namespace sdm;

class TstEmergencyStop : public QObject
{
    Q_OBJECT

    // This test binary again, as a process that arms the stop and then hangs.
    static void startHangingChild(QProcess &p, const QString &dir)
    {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SALDOMIR_HANG_IN"), dir);
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationFilePath(), QStringList{});
    }

private Q_SLOTS:
    void hangingProcessIsEnded()
    {
        sdmtest::TempWorkDir dir;
        QProcess child;
        startHangingChild(child, dir.path());
        QVERIFY(child.waitForFinished(30000)); // it would sleep for ten minutes
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        const QString log = QString::fromUtf8(child.readAllStandardOutput());
        QVERIFY2(log.contains(QStringLiteral("hanging")), qPrintable(log));
        QVERIFY(
            QString::fromLatin1(sdmtest::readBytes(dir.file("Errors.txt"))).contains(QStringLiteral("HaltTimerTimer")));
        QVERIFY(sdmtest::readBytes(dir.file("activity.log")).contains("\tERR\t"));
    }

    void disarmedStopDoesNothing()
    {
        sdmtest::TempWorkDir dir;
        {
            EmergencyStop stop;
            stop.arm(200, dir.file("activity.log"), dir.file("Errors.txt"));
            QVERIFY(stop.armed());
            stop.arm(10, QString(), QString()); // armed once only
            stop.disarm();
            QVERIFY(!stop.armed());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        QVERIFY(!QFile::exists(dir.file("Errors.txt")));
    }
};

int main(int argc, char *argv[])
{
    const QString hangIn = qEnvironmentVariable("SALDOMIR_HANG_IN");
    if (!hangIn.isEmpty()) {
        // The exit has begun; then the main thread blocks (a teardown that never returns).
        EmergencyStop stop;
        stop.arm(300, hangIn + QStringLiteral("/activity.log"), hangIn + QStringLiteral("/Errors.txt"));
        std::printf("hanging\n");
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::minutes(10));
        return 1;
    }
    QCoreApplication app(argc, argv);
    TstEmergencyStop tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_emergencystop.moc"
