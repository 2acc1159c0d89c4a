// Information-window plug-ins run through the helper program: the request the library gets,
// the messages for a missing file, a library without the export, one that raises and one
// that crashes, and the caller never waits for the library.
#include "plugins/InfoWindowPluginRun.h"
#include "support/TestSupport.h"
#include "util/Cp1251.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace sdm;

// The helper program and the example libraries come with the engine's build.
#ifndef SDM_PLUGIN_RUNNER
#define SDM_PLUGIN_RUNNER ""
#define SDM_INFOWINDOW_EXAMPLE ""
#define SDM_ISSAPLUGIN_EXAMPLE ""
#endif

namespace {

struct Outcome
{
    bool done = false;
    int calls = 0;
    QString error;
};

} // namespace

class TstInfoWindowPluginRun : public QObject
{
    Q_OBJECT

    std::unique_ptr<sdmtest::TempWorkDir> dir;
    std::unique_ptr<AppContext> ctx;

    QString outFile() const { return dir->file("received.txt"); }

    Outcome last;

    // Starts the library and waits for its end: the start must return no error and must not
    // wait for the library. Callers return when the test has failed.
    void runToEnd(const QString &library, int n)
    {
        auto o = std::make_shared<Outcome>();
        const QString immediate = RunInfoWindowPlugin(*ctx, library, n, "00ABCDEF", [o](QString error) {
            o->done = true;
            ++o->calls;
            o->error = error;
        });
        QCOMPARE(immediate, QString());
        QVERIFY(!o->done);
        QTRY_VERIFY_WITH_TIMEOUT(o->done, 20000);
        QTest::qWait(50); // a second call would come now
        last = *o;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (QStringLiteral(SDM_PLUGIN_RUNNER).isEmpty())
            QSKIP("built without the engine: no helper program");
    }

    void init()
    {
        dir = std::make_unique<sdmtest::TempWorkDir>();
        ctx = std::make_unique<AppContext>();
        ctx->workDir = dir->path() + "/";
        // The helper is looked up beside the program file.
        ctx->programPath = QFileInfo(QStringLiteral(SDM_PLUGIN_RUNNER)).dir().filePath("Saldomir");
        ctx->catalogue.unical_ChangeStaticOperators();
        ctx->catalogue.setPluginOperators({{"Оператор <А> & Б", "op.so", "ПлагОп"}});
        ctx->phones.setPhoneCount(3);
        ctx->phones.editRow(2).Region = "МтсЛК";
        ctx->issas[2].PhoneNumber = "9161234567";
        ctx->phones.editRow(3).Region = "ПлагОп";
        ctx->issas[3].PhoneNumber = "9037654321";
        qputenv("SDM_INFOWINDOW_PLUGIN_OUT", QFile::encodeName(outFile()));
    }

    // A relative library name is resolved against ctx->workDir, so the copy placed there as
    // "iw.lib" is the one that runs.
    void libraryGetsRequestOfAccount()
    {
        // A relative path is taken from the working folder.
        QVERIFY(QFile::copy(SDM_INFOWINDOW_EXAMPLE, dir->file("iw.lib")));
        // Account 2 carries the built-in operator code "МтсЛК", so its request uses that catalogue
        // entry.
        runToEnd("iw.lib", 2);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(last.calls, 1);
        QCOMPARE(last.error, QString());
        // The expected request is built from the catalogue entry; checking that its names and URL
        // are not empty keeps the comparison below from passing on blanks.
        const TIssaUrlInfo mts = ctx->catalogue.GetIssaUrlByShortName("МтсЛК");
        QVERIFY(!mts.LongName.isEmpty() && !mts.LoginURL.isEmpty());
        // The request is CRLF-separated XML declared as windows-1251, and the "&" in LoginURL must
        // arrive escaped as "&amp;".
        const QString request = "<?xml version=\"1.0\" encoding=\"windows-1251\" ?>\r\n<Request>\r\n"
                                "  <ParentWindow>00ABCDEF</ParentWindow>\r\n  <NN>2</NN>\r\n"
                                "  <PhoneNumber>9161234567</PhoneNumber>\r\n  <Operator_Short>"
                                + mts.ShortName + "</Operator_Short>\r\n  <Operator_Long>" + mts.LongName
                                + "</Operator_Long>\r\n  <LoginURL>" + QString(mts.LoginURL).replace("&", "&amp;")
                                + "</LoginURL>\r\n</Request>";
        // The example library writes the called export's name, the request and a closing line into
        // the output file, in windows-1251; decoding first lets the test compare text.
        QCOMPARE(fromCp1251(sdmtest::readBytes(outFile())), "Execute\n" + request + "\nnull 0");
    }

    // Account 3 uses the plug-in operator from init, so its entry comes from setPluginOperators
    // rather than the built-in table.
    void pluginOperatorEntryIsEscapedAndNamedByAccountCode()
    {
        // An absolute path is used as given, with no copy into the working folder.
        runToEnd(SDM_INFOWINDOW_EXAMPLE, 3);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(last.error, QString());
        const QString got = fromCp1251(sdmtest::readBytes(outFile()));
        // The long name's "<", ">" and "&" are escaped, and a plug-in operator's LoginURL is the
        // fixed marker "IssaPlugin" rather than a web address.
        QVERIFY2(got.contains("  <Operator_Short>ПлагОп</Operator_Short>\r\n"
                              "  <Operator_Long>Оператор &lt;А&gt; &amp; Б</Operator_Long>\r\n"
                              "  <LoginURL>IssaPlugin</LoginURL>\r\n"),
                 qPrintable(got));
    }

    // Each row gives the library, the phone number written into account 2's request, and the exact
    // message the callback must receive.
    void failuresOfTheLibrary_data()
    {
        QTest::addColumn<QString>("library");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("error");
        const QString operatorLib = SDM_ISSAPLUGIN_EXAMPLE;
        // "@" stands for the path taken from the working folder.
        QTest::newRow("no export") << operatorLib << "9161234567"
                                   << "Файл " + operatorLib + " не является плагином из раздела \"Информационное окно!";
        QTest::newRow("not a library") << "notalib.txt"
                                       << "9161234567"
                                       << "Файл @ не является плагином из раздела \"Информационное окно!";
        // The phone numbers "crash" and "throw" make the example library crash or raise once it
        // reads the request.
        QTest::newRow("crash") << QStringLiteral(SDM_INFOWINDOW_EXAMPLE) << "crash"
                               << "Плагин " SDM_INFOWINDOW_EXAMPLE " завершился аварийно";
        QTest::newRow("throws") << QStringLiteral(SDM_INFOWINDOW_EXAMPLE) << "throw"
                                << "Ошибка плагина " SDM_INFOWINDOW_EXAMPLE ": example plug-in failure";
    }

    void failuresOfTheLibrary()
    {
        QFETCH(QString, library);
        QFETCH(QString, phone);
        QFETCH(QString, error);
        // The "not a library" row needs a plain text file in the working folder under the row's
        // name.
        if (library.endsWith(".txt"))
            sdmtest::writeBytes(dir->file(library), "not a library");
        ctx->issas[2].PhoneNumber = phone;
        runToEnd(library, 2);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(last.calls, 1);
        // The "@" in the expected message becomes the library's path joined onto the working
        // folder, the same relative resolution libraryGetsRequestOfAccount relies on.
        QCOMPARE(last.error, error.replace("@", QDir(ctx->workDir).filePath(library)));
        // None of these rows may leave the output file behind.
        QVERIFY(!QFile::exists(outFile()));
    }

    void nothingStarted_data()
    {
        QTest::addColumn<QString>("library");
        QTest::addColumn<bool>("runnerBesideProgram");
        QTest::addColumn<QString>("error");
        // An empty path and a missing file are both refused before anything starts.
        QTest::newRow("empty path") << "" << true << "Плагин не найден!";
        QTest::newRow("missing file") << "gone.so" << true << "Плагин не найден!";
        // The no-helper message is followed by the path that was looked for, hence the prefix
        // check in nothingStarted.
        QTest::newRow("no helper") << SDM_INFOWINDOW_EXAMPLE << false << "Не найдена программа запуска плагинов ";
    }

    void nothingStarted()
    {
        QFETCH(QString, library);
        QFETCH(bool, runnerBesideProgram);
        QFETCH(QString, error);
        // Pointing programPath into the temporary folder leaves no helper beside it.
        if (!runnerBesideProgram)
            ctx->programPath = dir->file("Saldomir");
        bool called = false;
        // Here the error comes back straight from the call, and the callback only records whether
        // it ran.
        const QString got = RunInfoWindowPlugin(*ctx, library, 2, "00000000", [&called](QString) { called = true; });
        QVERIFY2(got.startsWith(error), qPrintable(got));
        // Events are processed for 100 ms so that a late callback would still be caught.
        QTest::qWait(100);
        QVERIFY(!called);
    }
};

// A QCoreApplication without a GUI is enough; the event loop it provides drives QTRY_VERIFY and
// qWait.
QTEST_GUILESS_MAIN(TstInfoWindowPluginRun)
#include "tst_infowindowpluginrun.moc"
