// InfoWindow.ini: which entries a load takes, and a save that rewrites or removes the file.
#include "accounts/InfoWindowPlugins.h"
#include "support/TestSupport.h"
#include "util/Cp1251.h"
#include "util/SdmError.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace sdm;

// Each test starts in a fresh temporary folder created by init, so files written by one test never
// reach the next.
class TstInfoWindowPlugins : public QObject
{
    Q_OBJECT

    std::unique_ptr<sdmtest::TempWorkDir> dir;

    // Writes the text as cp1251 under the InfoWindow.ini name in the current test's folder.
    void writeIni(const QString &text) { sdmtest::writeBytes(dir->file(kInfoWindowIni), toCp1251(text)); }
    // Creates a placeholder file so the entry's library exists, and returns the relative name for
    // use in the INI text.
    QString library(const QString &name)
    {
        sdmtest::writeBytes(dir->file(name), "lib");
        return name;
    }

private Q_SLOTS:
    // QtTest calls init before every test, and assigning the unique_ptr releases the previous
    // folder.
    void init() { dir = std::make_unique<sdmtest::TempWorkDir>(); }

    // Action_N sections are read from 0 until the first missing number, so Action_6 after the gap
    // is never read. Entries with an empty name, a missing library or an empty path are skipped
    // without ending the scan. An absolute path into another folder is kept as written.
    void loadStopsAtGapAndSkipsUnusableEntries()
    {
        library("a.so");
        library("b.so");
        sdmtest::TempWorkDir other;
        sdmtest::writeBytes(other.file("c.so"), "lib");
        writeIni("[Action_0]\r\nName=Первый\r\nPath=a.so\r\n"
                 "[Action_1]\r\nName=\r\nPath=b.so\r\n"             // no caption
                 "[Action_2]\r\nName=Пропавший\r\nPath=gone.so\r\n" // library removed
                 "[Action_3]\r\nName=Чужой\r\nPath="
                 + other.file("c.so")
                 + "\r\n"
                   "[Action_4]\r\nName=Без пути\r\nPath=\r\n"
                   "[Action_6]\r\nName=За пропуском\r\nPath=b.so\r\n");
        const std::vector<TInfoWindowPlugin> got = LoadInfoWindowPlugins(dir->path());
        const std::vector<TInfoWindowPlugin> want{{"Первый", "a.so"}, {"Чужой", other.file("c.so")}};
        QCOMPARE(got, want);
    }

    void missingFileLoadsNothing() { QVERIFY(LoadInfoWindowPlugins(dir->path()).empty()); }

    // A save rewrites the whole file from the list: sections are renumbered from Action_0 with a
    // blank line between them, and [Other] disappears. The vanished library was already left out
    // by the load.
    void saveRewritesFileAndDropsVanishedLibrary()
    {
        library("a.so");
        library("b.so");
        writeIni("[Action_0]\r\nName=Один\r\nPath=a.so\r\n[Action_1]\r\nName=Удалённый\r\nPath=gone.so\r\n"
                 "[Action_2]\r\nName=Два\r\nPath=b.so\r\n[Other]\r\nKey=1\r\n");
        SaveInfoWindowPlugins(dir->path(), LoadInfoWindowPlugins(dir->path()));
        QCOMPARE(fromCp1251(sdmtest::readBytes(dir->file(kInfoWindowIni))),
                 QStringLiteral("[Action_0]\r\nName=Один\r\nPath=a.so\r\n\r\n[Action_1]\r\nName=Два\r\nPath=b.so\r\n"));
        const std::vector<TInfoWindowPlugin> want{{"Один", "a.so"}, {"Два", "b.so"}};
        QCOMPARE(LoadInfoWindowPlugins(dir->path()), want);
    }

    // Saving an empty list removes the file instead of writing an empty one.
    void savingEmptyListDeletesFile()
    {
        writeIni("[Action_0]\r\nName=Один\r\nPath=a.so\r\n");
        SaveInfoWindowPlugins(dir->path(), {});
        QVERIFY(!QFile::exists(dir->file(kInfoWindowIni)));
    }

    // A caption that cp1251 cannot encode makes the save throw an SdmError with the save context
    // prefix, and the existing file keeps its bytes.
    void captionOutsideEncodingKeepsOldFile()
    {
        writeIni("[Action_0]\r\nName=Один\r\nPath=a.so\r\n");
        const QByteArray before = sdmtest::readBytes(dir->file(kInfoWindowIni));
        try {
            SaveInfoWindowPlugins(dir->path(), {{QStringLiteral("漢字"), "a.so"}});
            QFAIL("no error");
        } catch (const SdmError &e) {
            QVERIFY2(e.message().startsWith("TfrmSetup.SavePlugins -- > "), qPrintable(e.message()));
        }
        QCOMPARE(sdmtest::readBytes(dir->file(kInfoWindowIni)), before);
    }
};

QTEST_GUILESS_MAIN(TstInfoWindowPlugins)
#include "tst_infowindowplugins.moc"
