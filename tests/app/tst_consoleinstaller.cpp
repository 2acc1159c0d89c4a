// The installer on a terminal: where it installs, what it prints, and the question before
// it replaces an installed copy.
#include "app/ConsoleInstaller.h"
#include "support/TestSupport.h"
#include "util/Version.h"

#include <QtTest>

using namespace sdm;

class TstConsoleInstaller : public QObject
{
    Q_OBJECT
    std::unique_ptr<sdmtest::TempWorkDir> dir;
    ConsoleInstaller console;
    // A reference into console, so the settings written through it reach the installer that run()
    // uses; init assigns a new value to console and does not rebind this reference, so it stays
    // valid.
    Installer &installer = console.installer;

    // Feeds answer as the typed input and collects everything printed into *printed; terminal
    // tells the installer whether anyone can answer; returns the exit code of console.run.
    int run(const QStringList &args, const QString &answer, bool terminal, QString *printed)
    {
        // QTextStream needs a non-const QString pointer, so the const answer is copied first.
        QString input = answer;
        QTextStream in(&input, QIODevice::ReadOnly);
        QTextStream out(printed, QIODevice::WriteOnly);
        return console.run(args, in, out, terminal);
    }

    // The first line of every run: program name, kProgramVersion and the target folder exactly as
    // given, so a folder of three blanks prints as three blanks.
    QString header(const QString &folder) const
    {
        return QStringLiteral("Установка программы \"Saldomir\" v.%1 в %2\n")
            .arg(QLatin1String(kProgramVersion), folder);
    }

private Q_SLOTS:
    // Every test gets a fresh temporary folder, a source program holding "new program", and home
    // and desktop folders inside it; the desktop folder is created because freshInstall expects a
    // .desktop file there.
    void init()
    {
        dir = std::make_unique<sdmtest::TempWorkDir>();
        sdmtest::writeBytes(dir->file("source"), "new program");
        // Reset before the settings below, so a lastInstalledProgram set in one test cannot reach
        // the next.
        console = ConsoleInstaller();
        installer.sourceProgram = dir->file("source");
        installer.homeDir = dir->file("home");
        installer.desktopDir = dir->file("desktop");
        QDir().mkpath(installer.desktopDir);
    }

    void freshInstall()
    {
        QString printed;
        // A terminal with no input: the target holds no copy, so no question is asked and the exit
        // code is 0.
        QCOMPARE(run({"/Folder=" + dir->file("target")}, QString(), true, &printed), 0);
        const QString installed = dir->file("target/Saldomir");
        QCOMPARE(printed,
                 header(dir->file("target")) + "Программа \"Saldomir\" успешно установлена: " + installed + "\n");
        QCOMPARE(sdmtest::readBytes(installed), QByteArray("new program"));
        QVERIFY(QFile::exists(installer.desktopDir + "/Saldomir.desktop"));
    }

    void folderWithoutTheSwitch()
    {
        QString printed;
        // The home folder when nothing was installed before.
        QCOMPARE(run({}, QString(), false, &printed), 0);
        QVERIFY(QFile::exists(dir->file("home/Saldomir/Saldomir")));
        // Otherwise the folder of the last installed copy.
        installer.lastInstalledProgram = dir->file("old place/Saldomir");
        printed.clear();
        QCOMPARE(run({}, QString(), false, &printed), 0);
        // The header shows the folder of the last copy with a trailing slash: "old place/Saldomir"
        // gives "old place/".
        QVERIFY(printed.startsWith(header(dir->file("old place/"))));
        QVERIFY(QFile::exists(dir->file("old place/Saldomir")));
    }

    // Columns: typed answer, whether a terminal is present, expected exit code, the text after the
    // header (%1 stands for the installed path), and the bytes the program file holds afterwards.
    void installedCopy_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("terminal");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("afterHeader");
        QTest::addColumn<QByteArray>("program");
        const QString question = "Программа в этом каталоге уже установлена. Обновить?";
        const QString done = "Программа \"Saldomir\" успешно установлена: %1\n";
        // Only a yes replaces the copy; the typed answer is not echoed, so the success line
        // follows " [y/N] " on the same line.
        QTest::newRow("yes") << "y\n" << true << 0 << question + " [y/N] " + done << QByteArray("new program");
        QTest::newRow("Yes, with blanks") << "  Yes \n"
                                          << true << 0 << question + " [y/N] " + done << QByteArray("new program");
        QTest::newRow("no") << "n\n" << true << 1 << question + " [y/N] " << QByteArray("old program");
        // An empty line and input that ends with no line at all both count as the default N: exit
        // code 1 and the old copy stays.
        QTest::newRow("empty answer") << "\n" << true << 1 << question + " [y/N] " << QByteArray("old program");
        QTest::newRow("end of input") << "" << true << 1 << question + " [y/N] " << QByteArray("old program");
        // Without a terminal nobody can answer: the message, and the copy stays.
        QTest::newRow("not a terminal") << "y\n" << false << 1 << question + "\n" << QByteArray("old program");
    }

    // An "old program" is put at the target first, so every row meets an installed copy; the final
    // byte check shows whether it was replaced.
    void installedCopy()
    {
        QFETCH(QString, answer);
        QFETCH(bool, terminal);
        QFETCH(int, exitCode);
        QFETCH(QString, afterHeader);
        QFETCH(QByteArray, program);
        const QString installed = dir->file("target/Saldomir");
        QDir().mkpath(dir->file("target"));
        sdmtest::writeBytes(installed, "old program");
        QString printed;
        QCOMPARE(run({"/Folder=" + dir->file("target")}, answer, terminal, &printed), exitCode);
        // replace fills %1 in the fetched text with the installed path before comparing.
        QCOMPARE(printed, header(dir->file("target")) + afterHeader.replace("%1", installed));
        QCOMPARE(sdmtest::readBytes(installed), program);
    }

    // A folder name of blanks alone is refused: exit code 1, the header, then the error line and
    // nothing else.
    void failureIsReported()
    {
        QString printed;
        QCOMPARE(run({"/Folder=   "}, QString(), true, &printed), 1);
        QCOMPARE(printed, header("   ") + "Ошибка в названии каталога установки\n");
    }
};

QTEST_GUILESS_MAIN(TstConsoleInstaller)
#include "tst_consoleinstaller.moc"
