// The real program and a phones.ini edited by hand while it runs: neither the end of a
// normal run (a second copy's /Close, SIGTERM) nor the end of a batch round may write the
// account list back over the edit.
#include "accounts/Passw.h"
#include "support/OperatorSimulator.h"
#include "support/RunningProgram.h"
#include "support/TestSupport.h"
#include "util/Cp1251.h"

#include <QProcess>
#include <QtTest>

namespace {

// A block as a person types it: no padding, a comment the program would not write.
QString handBlock(int n, const QString &number, const QString &alias, const QString &extra = QString())
{
    return QStringLiteral("[Phone] #%1\r\n; typed by hand\r\nRegion=ТЕСТ\r\nMonitor=TRUE\r\nNumber=%2\r\nAlias=%3\r\n"
                          "Password=%4\r\n%5\r\n")
        .arg(n)
        .arg(number, alias, sdm::EncodePass(QStringLiteral("demo")), extra);
}

} // namespace

class TstProgramPhonesIni : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        sdmtest::useOwnInstance();
        QVERIFY2(QFileInfo(sdmtest::saldomirProgram()).isExecutable(), qPrintable(sdmtest::saldomirProgram()));
    }

    void normalRunKeepsTheEdit_data()
    {
        QTest::addColumn<bool>("bySignal");
        QTest::newRow("second copy /Close") << false;
        QTest::newRow("SIGTERM") << true;
    }
    void normalRunKeepsTheEdit()
    {
        QFETCH(bool, bySignal);
        sdmtest::TempWorkDir dir;
        const QString workDir = QStringLiteral("WorkDir=") + dir.path();
        const QString phones = dir.file(QStringLiteral("phones.ini"));
        sdmtest::writeBytes(phones,
                            sdm::toCp1251(handBlock(1, QStringLiteral("9001112233"), QStringLiteral("Основной"))));

        QProcess running;
        running.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        running.start(sdmtest::saldomirProgram(), {workDir});
        QVERIFY(running.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(sdmtest::saldomirListening(), 30000);

        // The only way to add an account until the settings window exists.
        const QByteArray edited = sdm::toCp1251(handBlock(1, QStringLiteral("9001112233"), QStringLiteral("Основной"))
                                                + handBlock(2, QStringLiteral("9004445566"), QStringLiteral("Мама")));
        sdmtest::writeBytes(phones, edited);

        if (bySignal) {
            running.terminate();
        } else {
            QProcess second;
            second.start(sdmtest::saldomirProgram(), {QStringLiteral("/Close"), workDir});
            QVERIFY(second.waitForFinished(30000));
        }
        QVERIFY(running.waitForFinished(15000));
        QCOMPARE(running.exitStatus(), QProcess::NormalExit);
        QVERIFY(QFile::exists(dir.file(QStringLiteral("Options.ini")))); // the exit did save
        QCOMPARE(sdmtest::readBytes(phones), edited);
    }

    void batchRoundKeepsTheEdit()
    {
        sdmtest::OperatorSimulator sim;
        QString error;
        QVERIFY2(sim.start(&error), qPrintable(error));
        sdmtest::TempWorkDir dir;
        sdmtest::writeBytes(dir.file(QStringLiteral("OperatorHosts.ini")),
                            QStringLiteral("[Hosts]\r\nDemoSite=%1\r\n").arg(sim.url(QString())).toLatin1());
        sdmtest::writeBytes(dir.file(QStringLiteral("Options.ini")), "[Connection]\r\nTimeOutMinutes=1\r\n");
        const QString phones = dir.file(QStringLiteral("phones.ini"));
        // The pause before the second account keeps the round going after the first request.
        const QString before = handBlock(1, QStringLiteral("9001112233"), QStringLiteral("Основной"))
                               + handBlock(2, QStringLiteral("9004445566"), QStringLiteral("Мама"),
                                           QStringLiteral("PauseBeforeRequest=3\r\n"));
        sdmtest::writeBytes(phones, sdm::toCp1251(before));

        QProcess batch;
        batch.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const QString out = dir.file(QStringLiteral("out.txt"));
        batch.start(sdmtest::saldomirProgram(),
                    {QStringLiteral("WorkDir=") + dir.path(), QStringLiteral("/OutFile=") + out});
        QVERIFY(batch.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(!sim.requestsTo(QStringLiteral("/demo/login.html")).isEmpty()
                                     || batch.state() == QProcess::NotRunning,
                                 60000);
        QCOMPARE(batch.state(), QProcess::Running);

        // The round has read the file already; this edit is for the next run.
        const QByteArray edited
            = sdm::toCp1251(before + handBlock(3, QStringLiteral("9007778899"), QStringLiteral("Офис")));
        sdmtest::writeBytes(phones, edited);
        QVERIFY(batch.state() == QProcess::Running);

        QVERIFY(batch.waitForFinished(120000));
        QCOMPARE(batch.exitStatus(), QProcess::NormalExit);
        QCOMPARE(batch.exitCode(), 0);
        QVERIFY(QFile::exists(out)); // the round did run
        QCOMPARE(sdmtest::readBytes(phones), edited);
    }
};

QTEST_GUILESS_MAIN(TstProgramPhonesIni)
#include "tst_program_phonesini.moc"
