// The real program, twice: a running copy in its normal mode, and second copies that hand
// it their commands. Closing through a second copy saves the options on the way out. Copies
// of different instance names never meet.
#include "support/RunningProgram.h"
#include "support/TestSupport.h"

#include <QLocalSocket>
#include <QProcess>
#include <QtTest>

class TstProgramRemote : public QObject
{
    Q_OBJECT

    static int runSecondCopy(const QStringList &args) { return sdmtest::runSaldomir(args, nullptr, 30000); }

    static bool listening(const QString &instance)
    {
        QLocalSocket s;
        s.connectToServer(sdm::localServerName(instance));
        const bool ok = s.waitForConnected(200);
        s.abort();
        return ok;
    }

private Q_SLOTS:
    void initTestCase() { sdmtest::useOwnInstance(); }

    void secondCopiesForwardAndClose()
    {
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

    // A copy of another instance (the user's own, for the tests) runs beside ours: a command
    // of one instance never reaches the other.
    void copiesOfOtherInstancesStayApart()
    {
        sdmtest::TempWorkDir ours, theirs;
        QProcess first;
        first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        first.start(sdmtest::saldomirProgram(), {"WorkDir=" + ours.path()});
        QVERIFY(first.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(sdmtest::saldomirListening(), 30000);

        const QString other = qEnvironmentVariable(sdm::kInstanceVariable) + QStringLiteral("-other");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(sdm::kInstanceVariable), other);
        QProcess second;
        second.setProcessEnvironment(env);
        second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        second.start(sdmtest::saldomirProgram(), {"WorkDir=" + theirs.path()});
        QVERIFY(second.waitForStarted());
        // It runs on its own instead of handing a show/hide to the first copy.
        QTRY_VERIFY_WITH_TIMEOUT(listening(QStringLiteral("Saldomir-") + other), 30000);

        QCOMPARE(runSecondCopy({"/Close", "WorkDir=" + ours.path()}), 0);
        QVERIFY(first.waitForFinished(10000));
        QCOMPARE(second.state(), QProcess::Running);
        QVERIFY(listening(QStringLiteral("Saldomir-") + other));

        QProcess closer;
        closer.setProcessEnvironment(env);
        closer.start(sdmtest::saldomirProgram(), {"/Close", "WorkDir=" + theirs.path()});
        QVERIFY(closer.waitForFinished(30000));
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    }
};

QTEST_GUILESS_MAIN(TstProgramRemote)
#include "tst_program_remote.moc"
