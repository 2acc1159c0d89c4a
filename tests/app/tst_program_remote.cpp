// The real program, twice: a running copy in its normal mode, and second copies that hand
// it their commands. Closing through a second copy saves the options on the way out.
#include "support/RunningProgram.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QtTest>

class TstProgramRemote : public QObject
{
    Q_OBJECT

    static int runSecondCopy(const QStringList &args) { return sdmtest::runSaldomir(args, nullptr, 30000); }

private Q_SLOTS:
    void secondCopiesForwardAndClose()
    {
        if (sdmtest::saldomirListening())
            QSKIP("a copy of Saldomir already runs for this user");
        sdmtest::TempWorkDir dir;
        const QString workDir = QStringLiteral("WorkDir=") + dir.path();
        // Without a running copy a remote-control switch ends quietly.
        QCOMPARE(runSecondCopy({"/QueryNow", workDir}), 0);
        QVERIFY(!QFile::exists(dir.file("Options.ini")));

        QProcess first;
        first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        first.start(sdmtest::saldomirProgram(), {workDir});
        QVERIFY(first.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(sdmtest::saldomirListening(), 30000);

        QCOMPARE(runSecondCopy({workDir}), 0);                   // show/hide goes to the first copy
        QCOMPARE(runSecondCopy({"/QueryNow", "1", workDir}), 0); // no such account: ignored
        QCOMPARE(first.state(), QProcess::Running);

        QCOMPARE(runSecondCopy({"-close", workDir}), 0);
        QVERIFY(first.waitForFinished(10000));
        QCOMPARE(first.exitStatus(), QProcess::NormalExit);
        QVERIFY(QFile::exists(dir.file("Options.ini"))); // saved at exit
        QVERIFY(!sdmtest::saldomirListening());
    }
};

QTEST_GUILESS_MAIN(TstProgramRemote)
#include "tst_program_remote.moc"
