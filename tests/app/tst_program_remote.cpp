// The real program, twice: a running copy in its normal mode, and second copies that hand
// it their commands. Closing through a second copy saves the options on the way out.
#include "app/RemoteControl.h"
#include "support/TestSupport.h"

#include <QLocalSocket>
#include <QProcess>
#include <QtTest>

class TstProgramRemote : public QObject
{
    Q_OBJECT

    static QString program() { return QStringLiteral(SALDOMIR_BINARY_DIR "/bin/Saldomir"); }

    static int runSecondCopy(const QStringList &args)
    {
        QProcess p;
        p.start(program(), args);
        if (!p.waitForFinished(30000))
            return -1;
        return p.exitCode();
    }

    static bool listening()
    {
        QLocalSocket s;
        s.connectToServer(sdm::localServerName(QStringLiteral("Saldomir")));
        const bool ok = s.waitForConnected(200);
        s.abort();
        return ok;
    }

private Q_SLOTS:
    void secondCopiesForwardAndClose()
    {
        if (listening())
            QSKIP("a copy of Saldomir already runs for this user");
        sdmtest::TempWorkDir dir;
        const QString workDir = QStringLiteral("WorkDir=") + dir.path();
        // Without a running copy a remote-control switch ends quietly.
        QCOMPARE(runSecondCopy({"/QueryNow", workDir}), 0);
        QVERIFY(!QFile::exists(dir.file("Options.ini")));

        QProcess first;
        first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        first.start(program(), {workDir});
        QVERIFY(first.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(listening(), 30000);

        QCOMPARE(runSecondCopy({workDir}), 0);              // show/hide goes to the first copy
        QCOMPARE(runSecondCopy({"/QueryNow", "1", workDir}), 0); // no such account: ignored
        QCOMPARE(first.state(), QProcess::Running);

        QCOMPARE(runSecondCopy({"-close", workDir}), 0);
        QVERIFY(first.waitForFinished(10000));
        QCOMPARE(first.exitStatus(), QProcess::NormalExit);
        QVERIFY(QFile::exists(dir.file("Options.ini"))); // saved at exit
        QVERIFY(!listening());
    }
};

QTEST_GUILESS_MAIN(TstProgramRemote)
#include "tst_program_remote.moc"
