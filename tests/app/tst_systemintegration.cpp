// Start with the system, the installer's copy and shortcuts, and the folder warnings.
#include "app/SystemIntegration.h"
#include "support/TestSupport.h"

#include <QtTest>

using namespace sdm;

class TstSystemIntegration : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Works against a temporary folder passed as the autostart location. With no entry there,
    // GetAutoStart reports false.
    void autostartEntry()
    {
        sdmtest::TempWorkDir dir;
        const QString autostart = dir.file("autostart");
        QVERIFY(!GetAutoStart(autostart));
        SetAutoStart(true, "/opt/my apps/Saldomir", autostart);
        QVERIFY(GetAutoStart(autostart));
        const QByteArray entry = sdmtest::readBytes(autostart + "/Vantorel.desktop");
        // The path contains a blank, so the Exec line must carry it in double quotes.
        QVERIFY(entry.contains("Exec=\"/opt/my apps/Saldomir\"\n"));
        SetAutoStart(false, "/opt/my apps/Saldomir", autostart);
        QVERIFY(!GetAutoStart(autostart));
        // The entry is already gone and the path differs. The test expects switching off to return
        // without error even so.
        SetAutoStart(false, "/x", autostart); // switching off twice is fine
    }

    void quotedPath()
    {
        // Quotes are added only when the path needs them. The first path has no blank and comes
        // back unchanged.
        QCOMPARE(QuotedProgramPath("/opt/Saldomir"), QStringLiteral("/opt/Saldomir"));
        QCOMPARE(QuotedProgramPath("/opt/my apps/Saldomir"), QStringLiteral("\"/opt/my apps/Saldomir\""));
    }

    void locationWarnings_data()
    {
        QTest::addColumn<QString>("workDir");
        QTest::addColumn<QString>("starts");
        // After ".." the path reduces to /home/u/Desktop, the desktop folder passed in, so the
        // warning follows the resolved path. The Cyrillic desktop name is recognised even though
        // it differs from that argument.
        QTest::newRow("desktop") << "/home/u/Desktop/Saldomir/.."
                                 << "Программа установлена на рабочем столе";
        QTest::newRow("russian desktop") << "/home/u/Рабочий стол"
                                         << "Программа установлена на рабочем столе";
        // "/var/Temp123/x" lies outside the "/tmp" folder passed in, yet it is expected to count
        // as a temporary folder.
        QTest::newRow("temp folder") << "/var/Temp123/x"
                                     << "Программа запущена из временной директории";
        QTest::newRow("system temp") << "/tmp/sdm"
                                     << "Программа запущена из временной директории";
        QTest::newRow("fine") << "/home/u/Saldomir"
                              << "";
    }
    void locationWarnings()
    {
        QFETCH(QString, workDir);
        QFETCH(QString, starts);
        // The arguments are the program folder, the desktop folder and the temporary folder. Every
        // non-empty warning ends with the question the user answers.
        const QString w = LocationWarning(workDir, "/home/u/Desktop", "/tmp");
        if (starts.isEmpty())
            QVERIFY2(w.isEmpty(), qPrintable(w));
        else
            QVERIFY2(w.startsWith(starts) && w.endsWith("Продолжить работу?"), qPrintable(w));
    }

    void installer()
    {
        QVERIFY(IsInstallerName("/home/u/Downloads/SDM_INST_18.03"));
        QVERIFY(!IsInstallerName("/opt/Saldomir"));
        sdmtest::TempWorkDir dir;
        sdmtest::writeBytes(dir.file("source"), "program bytes");
        InstallRequest r;
        r.sourceProgram = dir.file("source");
        r.folder = dir.file("target/sub");
        r.desktopDir = dir.file("desktop");
        QDir().mkpath(r.desktopDir);
        QString installed, message;
        // The nested target folder does not exist beforehand. Installing creates it, copies the
        // source bytes and writes a Saldomir.desktop whose Exec names the installed copy.
        QCOMPARE(InstallProgram(r, &installed, &message), InstallResult::Installed);
        QCOMPARE(sdmtest::readBytes(installed), QByteArray("program bytes"));
        QVERIFY(sdmtest::readBytes(r.desktopDir + "/Saldomir.desktop").contains("Exec=\"" + installed.toUtf8() + "\""));
        // A second install into the same folder does not overwrite. It returns AlreadyInstalled
        // with a question, and only replaceExisting makes the next call copy the new bytes.
        QCOMPARE(InstallProgram(r, &installed, &message), InstallResult::AlreadyInstalled);
        QCOMPARE(message, QStringLiteral("Программа в этом каталоге уже установлена. Обновить?"));
        sdmtest::writeBytes(dir.file("source"), "new program");
        r.replaceExisting = true;
        QCOMPARE(InstallProgram(r, &installed, &message), InstallResult::Installed);
        QCOMPARE(sdmtest::readBytes(installed), QByteArray("new program"));
        // A folder name of only blanks is rejected as BadFolder before anything is copied.
        r.folder = "   ";
        QCOMPARE(InstallProgram(r, &installed, &message), InstallResult::BadFolder);
        QCOMPARE(message, QStringLiteral("Ошибка в названии каталога установки"));
    }
};

QTEST_GUILESS_MAIN(TstSystemIntegration)
#include "tst_systemintegration.moc"
