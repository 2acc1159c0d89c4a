// The three plug-in lists without the window: loading up to the first gap and without entries
// whose file is gone, saving (and deleting empty files), the stored paths, adding
// JavaScript plug-ins and libraries (asked through the helper program) with the duplicate
// question and the refusals, and the after-run list operations.
#include "app/AppContext.h"
#include "parsers/BalanceParser_Common.h"
#include "plugins/PluginLists.h"
#include "query/JsPluginFile.h"
#include "support/TestSupport.h"
#include "util/Cp1251.h"
#include "util/IniFile.h"

#include <QDir>
#include <QFile>
#include <QtTest>
#include <optional>

using namespace sdm;

// The helper program and the example libraries come with the engine's build.
#ifndef SDM_PLUGIN_RUNNER
#define SDM_PLUGIN_RUNNER ""
// Without the engine these paths stay empty: haveRunner is false and the library tests skip
// themselves.
#define SDM_INFOWINDOW_EXAMPLE ""
#define SDM_ISSAPLUGIN_EXAMPLE ""
#endif

namespace {

// The .ini files are read as windows-1251, so test fixtures are written in that encoding.
void writeCp1251(const QString &path, const QString &text) { sdmtest::writeBytes(path, toCp1251(text)); }

// Answers every question with `answer` and counts them.
struct Asker
{
    bool answer = true;
    int asked = 0;
    // The returned lambda captures this, so the Asker must outlive every add call that uses it.
    PluginQuestion fn()
    {
        return [this](const QString &q) {
            ++asked;
            // Only the "already loaded" question can get a yes, and only while answer is true; any
            // other question is counted and answered no.
            return q == kPluginAlreadyLoaded && answer;
        };
    }
};

// "Добавить" to its end: a library answers in the background.
template <class List, class Add>
PluginAddOutcome addAndWait(Add add, List &list, const QString &file, const QString &work, const QString &runner,
                            const PluginQuestion &ask)
{
    // context is handed to the add call and destroyed when addAndWait returns, so it lives no
    // longer than the wait.
    QObject context;
    std::optional<PluginAddOutcome> result;
    add(&context, list, file, work, runner, ask, [&result](const PluginAddOutcome &r) { result = r; });
    QDeadlineTimer deadline(30000);
    // Events are processed in 50 ms slices, because a library's answer arrives from the helper in
    // the background; waiting stops after 30 s.
    while (!result && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // On timeout the outcome is a refusal with the message "(no answer)", so the test fails on its
    // checks instead of hanging.
    return result ? *result : PluginAddOutcome{false, QStringLiteral("(no answer)")};
}

// Gives the tests a blocking version; the cast picks the sdm::AddOperatorPlugin overload that
// takes a context and a done callback.
PluginAddOutcome AddOperatorPlugin(std::vector<TPluginOperator> &list, const QString &file, const QString &work,
                                   const QString &runner, const PluginQuestion &ask)
{
    return addAndWait(
        static_cast<void (*)(QObject *, std::vector<TPluginOperator> &, const QString &, const QString &,
                             const QString &, const PluginQuestion &, PluginAddDone)>(&sdm::AddOperatorPlugin),
        list, file, work, runner, ask);
}

// The same blocking wrapper for the info-window list.
PluginAddOutcome AddInfoWindowPlugin(std::vector<TInfoWindowPlugin> &list, const QString &file, const QString &work,
                                     const QString &runner, const PluginQuestion &ask)
{
    return addAndWait(
        static_cast<void (*)(QObject *, std::vector<TInfoWindowPlugin> &, const QString &, const QString &,
                             const QString &, const PluginQuestion &, PluginAddDone)>(&sdm::AddInfoWindowPlugin),
        list, file, work, runner, ask);
}

} // namespace

class TstPluginLists : public QObject
{
    Q_OBJECT

    std::unique_ptr<sdmtest::TempWorkDir> dir;
    // Holds files that stay outside the working folder, for paths that must be stored absolute.
    std::unique_ptr<sdmtest::TempWorkDir> other; // a folder outside the working folder
    QString work;

    bool haveRunner() const { return !QStringLiteral(SDM_PLUGIN_RUNNER).isEmpty(); }

    // Writes a minimal JS plug-in carrying the given full and short names and a one-line body,
    // then returns its path.
    QString jsPlugin(const QString &path, const QString &full, const QString &shortName)
    {
        TJsPluginFile js;
        js.FullName = full;
        js.ShortName = shortName;
        js.Body = QStringList{"Result = 1;"};
        js.SaveToFile(path);
        return path;
    }

private Q_SLOTS:
    void init()
    {
        dir = std::make_unique<sdmtest::TempWorkDir>();
        other = std::make_unique<sdmtest::TempWorkDir>();
        // The working folder carries a trailing slash, as the plug-in functions receive it.
        work = dir->path() + "/";
    }

    void loadStopsAtGapAndDropsMissingFilesThenSaveForgetsThem()
    {
        sdmtest::writeBytes(dir->file("a.dll"), "x");
        sdmtest::writeBytes(dir->file("b.dll"), "x");
        sdmtest::writeBytes(dir->file("op.jssdm"), "x");
        const QString outside = other->file("far.dll");
        sdmtest::writeBytes(outside, "x");
        // Action_2 is missing, so the loader stops before Action_3; Action_1 points outside the
        // working folder.
        writeCp1251(dir->file("InfoWindow.ini"), "[Action_0]\r\nName=Первый\r\nPath=a.dll\r\n"
                                                 "[Action_1]\r\nName=Второй\r\nPath="
                                                     + outside
                                                     + "\r\n"
                                                       "[Action_3]\r\nName=Третий\r\nPath=b.dll\r\n");
        // Operator_0 names a missing file; Operator_2 shares op.jssdm with Operator_1 but has an
        // empty ShortName.
        writeCp1251(dir->file("Operators.ini"), "[Operator_0]\r\nName=Ушедший\r\nPath=gone.jssdm\r\nShortName=G\r\n"
                                                "[Operator_1]\r\nName=Оператор\r\nPath=op.jssdm\r\nShortName=Оп\r\n"
                                                "[Operator_2]\r\nName=Без кода\r\nPath=op.jssdm\r\nShortName=\r\n");
        IniFile plugins(dir->file("Plugins.ini"));
        // The after-run list comes from the IniFile's text here; nothing is loaded from disk.
        plugins.setText("[Отчёт]\r\nActive=1\r\nApplication=report.sh\r\nRunPeriod=EveryDay\r\n");

        PluginLists lists = LoadPluginLists(work, plugins);
        QCOMPARE(lists.infoWindow.size(), std::size_t(2)); // Action_3 follows a gap
        // The outside path is kept exactly as it was written.
        QCOMPARE(lists.infoWindow[1].Path, outside);
        // Only Operator_1 remains: Operator_0's file is gone, and Operator_2, with the same file
        // and no code, is left out too.
        QCOMPARE(lists.operators.size(), std::size_t(1));
        QCOMPARE(lists.operators[0].Name, "Оператор");
        QCOMPARE(lists.afterRun.size(), 1);
        QVERIFY(lists.afterRun[0].Active);

        // The first info-window library is deleted too: gone from the list and the file.
        QFile::remove(dir->file("a.dll"));
        // Reloading after a.dll is deleted drops Action_0, so the list now holds only the outside
        // entry.
        lists = LoadPluginLists(work, plugins);
        SavePluginLists(work, plugins, lists);
        IniFile iw(dir->file("InfoWindow.ini"));
        QVERIFY(iw.load());
        // Saving renumbers from zero: the entry formerly Action_1 is written as Action_0.
        QCOMPARE(iw.sections(), QStringList{"Action_0"});
        QCOMPARE(iw.readString("Action_0", "Name"), "Второй");
        IniFile ops(dir->file("Operators.ini"));
        QVERIFY(ops.load());
        // The operators are renumbered the same way, leaving a single Operator_0.
        QCOMPARE(ops.sections(), QStringList{"Operator_0"});
        QCOMPARE(ops.readString("Operator_0", "Path"), "op.jssdm");
        QCOMPARE(ops.readString("Operator_0", "ShortName"), "Оп");
        IniFile after(dir->file("Plugins.ini"));
        QVERIFY(after.load());
        // The after-run entry is written back with its RunPeriod.
        QCOMPARE(after.readString("Отчёт", "RunPeriod"), "EveryDay");
    }

    void saveInContextRereadsTheCatalogueByTheLoadersRules()
    {
        sdmtest::writeBytes(dir->file("op.jssdm"), "x");
        AppContext ctx;
        ctx.workDir = work;
        // This overload of SavePluginLists takes the Plugins.ini location from the context.
        ctx.pluginsIni.setFileName(dir->file("Plugins.ini"));
        PluginLists lists;
        lists.operators = {{"Js", "op.jssdm", "J"}, {"Без кода", "op.jssdm", ""}};
        SavePluginLists(ctx, lists);
        IniFile ops(dir->file("Operators.ini"));
        QVERIFY(ops.load());
        // The entry without a code is still saved as Operator_1, but with no ShortName key rather
        // than an empty one.
        QVERIFY(ops.sectionExists("Operator_1"));
        QVERIFY(!ops.valueExists("Operator_1", "ShortName"));
        // The entry without a code would otherwise match accounts whose Region is empty.
        QCOMPARE(ctx.catalogue.pluginOperators().size(), std::size_t(1));
        // A plug-in operator's LoginURL is the kIssaPluginUrl marker.
        QCOMPARE(ctx.catalogue.GetIssaUrlByShortName("J").LoginURL, kIssaPluginUrl);
    }

    void emptyListsDeleteTheirFiles()
    {
        // All three files start with stale content that an empty save must remove.
        for (const char *name : {"Operators.ini", "InfoWindow.ini", "Plugins.ini"})
            writeCp1251(dir->file(name), "[Old]\r\nName=x\r\n");
        IniFile plugins(dir->file("Plugins.ini"));
        plugins.load();
        PluginLists empty;
        // Saving three empty lists deletes each file instead of leaving it empty.
        SavePluginLists(work, plugins, empty);
        for (const char *name : {"Operators.ini", "InfoWindow.ini", "Plugins.ini"})
            QVERIFY2(!QFile::exists(dir->file(name)), name);
    }

    void valueTheFileCannotHoldKeepsOldFileAndNamesTheOperation()
    {
        writeCp1251(dir->file("Operators.ini"), "[Operator_0]\r\nName=Старый\r\nPath=op.jssdm\r\nShortName=S\r\n");
        const QByteArray before = sdmtest::readBytes(dir->file("Operators.ini"));
        IniFile plugins(dir->file("Plugins.ini"));
        PluginLists lists;
        // These characters do not exist in windows-1251, so the name cannot be written.
        lists.operators.push_back({QString::fromUtf8("漢字"), "op.jssdm", "S"});
        try {
            SavePluginLists(work, plugins, lists);
            QFAIL("saved a name windows-1251 cannot hold");
        } catch (const SdmError &e) {
            // The failure comes as an SdmError whose message begins with the name of the save
            // operation.
            QVERIFY2(e.message().startsWith("TfrmSetup.SavePlugins -- > "), qPrintable(e.message()));
        }
        // The old Operators.ini is byte-for-byte unchanged: the failure happens before the file is
        // replaced.
        QCOMPARE(sdmtest::readBytes(dir->file("Operators.ini")), before);
    }

    void storedPathIsRelativeInsideTheWorkingFolder()
    {
        QDir(dir->path()).mkpath("sub");
        sdmtest::writeBytes(dir->file("p.dll"), "x");
        sdmtest::writeBytes(dir->file("sub/q.dll"), "x");
        sdmtest::writeBytes(other->file("r.dll"), "x");
        // A file directly in the working folder is stored by its bare name.
        QCOMPARE(StoredPluginPath(dir->file("p.dll"), work), "p.dll");
        // A file in a subfolder is stored relative, with the platform's separators.
        QCOMPARE(StoredPluginPath(dir->file("sub/q.dll"), work), QDir::toNativeSeparators("sub/q.dll"));
        // A file outside is stored as its canonical absolute path, in native separators.
        QCOMPARE(StoredPluginPath(other->file("r.dll"), work),
                 QDir::toNativeSeparators(QFileInfo(other->file("r.dll")).canonicalFilePath()));
        // A folder whose name only begins like the working folder's is outside it.
        const QString sibling = dir->path() + "x";
        QDir().mkpath(sibling);
        sdmtest::writeBytes(sibling + "/s.dll", "x");
        QVERIFY(IsAbsolutePluginPath(StoredPluginPath(sibling + "/s.dll", work)));
        // The sibling folder is outside the temporary folder, so it has to be removed by hand.
        QDir(sibling).removeRecursively();
    }

    // GetTagValue returns the text of the first <Operator>…</Operator> pair; with no opening tag,
    // no closing tag after it, or nothing between them, the result is empty.
    void answerElement_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "<R><Operator>Оп</Operator></R>"
                               << "Оп";
        QTest::newRow("first of two") << "<Operator>A</Operator><Operator>B</Operator>"
                                      << "A";
        QTest::newRow("no opening") << "<R>Оп</Operator>"
                                    << "";
        QTest::newRow("no closing") << "<Operator>Оп"
                                    << "";
        QTest::newRow("closing first") << "</Operator><Operator>A"
                                       << "";
        QTest::newRow("empty") << "<Operator></Operator>"
                               << "";
    }
    void answerElement()
    {
        QFETCH(QString, answer);
        QFETCH(QString, expected);
        QCOMPARE(GetTagValue(answer, "Operator"), expected);
    }

    void jsPluginAddedByItsNamesWithTheDuplicateQuestion()
    {
        std::vector<TPluginOperator> list;
        Asker asker;
        const QString inside = jsPlugin(dir->file("Mine.jssdm"), "Мой оператор", "МойОп");
        // A JS plug-in is read directly and needs no helper program, so the runner path is empty.
        PluginAddOutcome r = AddOperatorPlugin(list, inside, work, QString(), asker.fn());
        QVERIFY(r.added);
        QCOMPARE(r.message, QString());
        QCOMPARE(asker.asked, 0);
        QCOMPARE(list.size(), std::size_t(1));
        QCOMPARE(list[0].Name, "Мой оператор");
        QCOMPARE(list[0].ShortName, "МойОп");
        // The file lies in the working folder, so only its name is stored; its full and short
        // names come from the file itself.
        QCOMPARE(list[0].Path, "Mine.jssdm");

        // The same file name in another folder, other case: asked; No stops, Yes adds.
        const QString far = jsPlugin(other->file("MINE.JSSDM"), "Другой", "Др");
        asker.answer = false;
        r = AddOperatorPlugin(list, far, work, QString(), asker.fn());
        // For operators, a match is judged by file name alone, ignoring folder and case, so
        // MINE.JSSDM raises the question.
        QCOMPARE(asker.asked, 1);
        QVERIFY(!r.added);
        QCOMPARE(list.size(), std::size_t(1));
        asker.answer = true;
        r = AddOperatorPlugin(list, far, work, QString(), asker.fn());
        QCOMPARE(asker.asked, 2);
        QVERIFY(r.added);
        QCOMPARE(list.size(), std::size_t(2));
        // The accepted copy lies outside the working folder and is stored with an absolute path.
        QVERIFY(IsAbsolutePluginPath(list[1].Path));
        QCOMPARE(list[1].ShortName, "Др");
    }

    void operatorLibraryAnswersInfoThroughTheHelper()
    {
        if (!haveRunner())
            QSKIP("built without the engine: no helper program");
        std::vector<TPluginOperator> list;
        Asker asker;
        // The library is copied into the working folder so that its stored path becomes relative.
        const QString lib = dir->file(QFileInfo(SDM_ISSAPLUGIN_EXAMPLE).fileName());
        QVERIFY(QFile::copy(SDM_ISSAPLUGIN_EXAMPLE, lib));
        PluginAddOutcome r = AddOperatorPlugin(list, lib, work, SDM_PLUGIN_RUNNER, asker.fn());
        QVERIFY2(r.added, qPrintable(r.message));
        // The names come back from the library, through the helper.
        QCOMPARE(list[0].Name, "Пример оператора");
        // The example echoes the buffer size and that no request came.
        QCOMPARE(list[0].ShortName, "Ex2048NoRequest");
        QCOMPARE(list[0].Path, QFileInfo(lib).fileName());

        // A library of the other kind is refused with the message; a file that is no
        // library is skipped quietly.
        r = AddOperatorPlugin(list, SDM_INFOWINDOW_EXAMPLE, work, SDM_PLUGIN_RUNNER, asker.fn());
        QVERIFY(!r.added);
        QCOMPARE(r.message,
                 "Файл " + QString(SDM_INFOWINDOW_EXAMPLE) + " не является плагином из раздела \"Операторы\"");
        // A text file with a library extension.
        sdmtest::writeBytes(dir->file("notes.dll"), "just text");
        r = AddOperatorPlugin(list, dir->file("notes.dll"), work, SDM_PLUGIN_RUNNER, asker.fn());
        QVERIFY(!r.added);
        QCOMPARE(r.message, QString());
        QCOMPARE(list.size(), std::size_t(1));
        // None of the refusals asks a question.
        QCOMPARE(asker.asked, 0);

        // Without the helper nothing is loaded, and the user is told why.
        r = AddOperatorPlugin(list, lib, work, dir->file("no-runner"), [](const QString &) { return true; });
        QVERIFY(!r.added);
        // The message names the helper path that was not found.
        QVERIFY2(r.message.contains("no-runner"), qPrintable(r.message));
        // A helper that is there but cannot start: the reason, and the query still ends.
        const QString broken = dir->file("broken-runner");
        sdmtest::writeBytes(broken, "no program");
        // The file is marked executable but holds no program, so starting it fails.
        QFile(broken).setPermissions(QFile::ReadOwner | QFile::ExeOwner);
        r = AddOperatorPlugin(list, lib, work, broken, [](const QString &) { return true; });
        QVERIFY(!r.added);
        QVERIFY2(r.message.startsWith("Не удалось запустить "), qPrintable(r.message));
    }

    void infoWindowLibraryDuplicateIsTheWholePath()
    {
        if (!haveRunner())
            QSKIP("built without the engine: no helper program");
        std::vector<TInfoWindowPlugin> list;
        Asker asker;
        const QString lib = SDM_INFOWINDOW_EXAMPLE;
        // The first library is added from its absolute path with no question.
        PluginAddOutcome r = AddInfoWindowPlugin(list, lib, work, SDM_PLUGIN_RUNNER, asker.fn());
        QVERIFY2(r.added, qPrintable(r.message));
        QCOMPARE(list[0].Name, "Пример окна 10000 NoRequest");
        QCOMPARE(asker.asked, 0);

        // A copy under the same name elsewhere is another plug-in: no question.
        const QString copy = dir->file(QFileInfo(lib).fileName());
        QVERIFY(QFile::copy(lib, copy));
        // For info-window plug-ins the whole path decides a duplicate, so a same-named copy in
        // another folder is not asked about, unlike the operators case.
        r = AddInfoWindowPlugin(list, copy, work, SDM_PLUGIN_RUNNER, asker.fn());
        QVERIFY(r.added);
        QCOMPARE(asker.asked, 0);
        // The copy lies in the working folder, so it is stored by its file name alone.
        QCOMPARE(list[1].Path, QFileInfo(lib).fileName());

        // The same path again (stored relative) is asked about.
        asker.answer = false;
        // The same file again produces the same stored path as list[1], so the user is asked; the
        // answer "no" stops the add.
        r = AddInfoWindowPlugin(list, copy, work, SDM_PLUGIN_RUNNER, asker.fn());
        QVERIFY(!r.added);
        QCOMPARE(asker.asked, 1);

        // An operator library offered as an info-window plug-in is refused with this message.
        r = AddInfoWindowPlugin(list, SDM_ISSAPLUGIN_EXAMPLE, work, SDM_PLUGIN_RUNNER, asker.fn());
        QVERIFY(!r.added);
        QCOMPARE(r.message, "Файл " + QString(SDM_ISSAPLUGIN_EXAMPLE)
                                + " не является плагином из раздела \"Информационное окно\"");
        // The refusals leave the list as it was.
        QCOMPARE(list.size(), std::size_t(2));
    }

    void afterRunInsertAndRemove()
    {
        auto names = [](const QVector<TPlugin> &l) {
            QStringList out;
            for (const TPlugin &p : l)
                out << p.Name;
            return out;
        };
        QVector<TPlugin> list;
        // Inserting into an empty list with no selection (-1) returns index 0; the new entry has a
        // default name and is inactive.
        QCOMPARE(InsertAfterRunPlugin(list, -1), 0);
        QCOMPARE(list[0].Name, "Новая надстройка");
        QVERIFY(!list[0].Active);
        list[0].Name = "A";
        QCOMPARE(InsertAfterRunPlugin(list, -1), 0); // no selection: at the top
        list[0].Name = "B";
        // At index 1 the new entry goes before the selected one, giving B, C, A.
        QCOMPARE(InsertAfterRunPlugin(list, 1), 1); // before the selected entry
        list[1].Name = "C";
        QCOMPARE(names(list), (QStringList{"B", "C", "A"}));

        QCOMPARE(RemoveAfterRunPlugin(list, 1), 1); // the next one moves into its place
        QCOMPARE(names(list), (QStringList{"B", "A"}));
        QCOMPARE(RemoveAfterRunPlugin(list, 1), 0); // the last removed: select the new last
        // An index past the end removes nothing and returns -1.
        QCOMPARE(RemoveAfterRunPlugin(list, 5), -1);
        QCOMPARE(names(list), QStringList{"B"});
        // Removing the only entry returns -1, meaning nothing is left to select.
        QCOMPARE(RemoveAfterRunPlugin(list, 0), -1);
        QVERIFY(list.isEmpty());
    }
};

// The tests run with a QCoreApplication, whose events addAndWait processes while it waits.
QTEST_GUILESS_MAIN(TstPluginLists)
#include "tst_pluginlists.moc"
