// Where the data files go: beside a program run from its build folder, in the user's data
// folder for a program the package installed (even one that could write beside itself), and
// wherever WorkDir= points.
#include "app/AppContext.h"
#include "support/TestSupport.h"

#include <QStandardPaths>
#include <QtTest>

#include <sys/stat.h>

using namespace sdm;

class TstWorkDir : public QObject
{
    Q_OBJECT
    QString dataDir() const
    {
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Saldomir/";
    }

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // The folder the program makes for its data is the user's alone; one that exists keeps
    // the mode the user gave it.
    void dataFolderIsTheUsersAlone()
    {
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Saldomir";
        QDir(dir).removeRecursively();
        const mode_t previous = ::umask(022); // the usual one
        const QString made = userDataWorkDir();
        ::umask(previous);
        QCOMPARE(made, dir);
        QCOMPARE(int(QFileInfo(dir).permissions() & 0x0777), 0x0700);
        QVERIFY(QFile::setPermissions(dir, QFileDevice::Permissions(0x7750)));
        QCOMPARE(userDataWorkDir(), dir);
        QCOMPARE(int(QFileInfo(dir).permissions() & 0x0777), 0x0750);
        QDir(dir).removeRecursively();
    }

    void installedProgram_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("installed");
        QTest::newRow("package") << "/usr/lib/saldomir/Saldomir" << true;
        QTest::newRow("unpacked package") << "/tmp/x/usr/lib/saldomir/Saldomir" << true;
        QTest::newRow("through a dot-dot") << "/usr/lib/saldomir/../saldomir/Saldomir" << true;
        QTest::newRow("build tree") << "/work/build/bin/Saldomir" << false;
        QTest::newRow("similar folder") << "/usr/lib/saldomir-old/Saldomir" << false;
        QTest::newRow("home copy") << "/home/u/Saldomir/Saldomir" << false;
    }
    void installedProgram()
    {
        QFETCH(QString, program);
        QFETCH(bool, installed);
        QCOMPARE(isInstalledProgram(program), installed);
    }

    void resolve()
    {
        sdmtest::TempWorkDir dir;
        QDir().mkpath(dir.file("build/bin"));
        QDir().mkpath(dir.file("usr/lib/saldomir"));
        QDir().mkpath(dir.file("data"));
        QDir(dataDir()).removeRecursively();
        QString warning;

        // A program in its build folder keeps its files beside it.
        QCOMPARE(resolveWorkDir(dir.file("build/bin/Saldomir"), {}, &warning), dir.file("build/bin/"));
        QVERIFY(warning.isEmpty());

        // An installed one uses the user's data folder, made on the way, without a warning.
        QCOMPARE(resolveWorkDir(dir.file("usr/lib/saldomir/Saldomir"), {}, &warning), dataDir());
        QVERIFY(QFileInfo(dataDir()).isDir());
        QVERIFY(warning.isEmpty());

        // WorkDir= wins for both.
        const QString named = "WorkDir=" + dir.file("data");
        QCOMPARE(resolveWorkDir(dir.file("usr/lib/saldomir/Saldomir"), {named}, &warning), dir.file("data/"));
        QCOMPARE(resolveWorkDir(dir.file("build/bin/Saldomir"), {"/Close", named}, &warning), dir.file("data/"));
        QVERIFY(warning.isEmpty());
        // ... and an installed one given WorkDir= (every query worker is) makes no data folder.
        QDir(dataDir()).removeRecursively();
        QCOMPARE(resolveWorkDir(dir.file("usr/lib/saldomir/Saldomir"), {named}, &warning), dir.file("data/"));
        QVERIFY(!QFileInfo::exists(dataDir()));

        // A missing folder falls back, and says so.
        QCOMPARE(resolveWorkDir(dir.file("usr/lib/saldomir/Saldomir"), {"WorkDir=" + dir.file("none")}, &warning),
                 dataDir());
        QVERIFY(warning.contains(dir.file("none")));
    }
};

QTEST_GUILESS_MAIN(TstWorkDir)
#include "tst_workdir.moc"
