// The plug-in pages driven by object name: adding a JavaScript plug-in and asking before a
// second copy, refusing a library of the other kind, removing, and the after-run check list
// (tick, insert before the selection, remove, edit by double click).
#include "face/settings/SetupPluginPages.h"
#include "query/JsPluginFile.h"
#include "support/TestSupport.h"

#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QtTest>

using namespace sdm;

// The helper program and the example libraries come with the engine's build.
#ifndef SDM_PLUGIN_RUNNER
#define SDM_PLUGIN_RUNNER ""
// Without the engine, the runner and both example paths are empty strings;
// infoWindowPageRefusesAnOperatorLibrary skips when the runner is empty.
#define SDM_INFOWINDOW_EXAMPLE ""
#define SDM_ISSAPLUGIN_EXAMPLE ""
#endif

// init() replaces the directory, window and pages before each test, so no test sees another's
// entries or hooks.
class TstSetupPluginPages : public QObject
{
    Q_OBJECT

    std::unique_ptr<sdmtest::TempWorkDir> dir;
    std::unique_ptr<QWidget> window;
    SetupPluginPages *pages = nullptr;
    // chosen is what the file-dialog hook returns, and empty acts as a cancel. filters records
    // each filter asked for. questions counts confirmations, and each one answers with answer.
    QString chosen;
    QStringList filters;
    int questions = 0;
    bool answer = false;

    template <typename T>
    T *child(const QString &name)
    {
        T *w = window->findChild<T *>(name);
        if (!w)
            qFatal("no %s", qPrintable(name));
        return w;
    }
    void click(const QString &button) { child<QPushButton>(button)->click(); }
    // "Добавить" with a file chosen: a library answers in the background.
    void add(const QString &button)
    {
        // The spy exists before the click because a JavaScript plug-in may be added at once. The
        // wait runs only when nothing arrived yet, giving a library up to 30 seconds.
        QSignalSpy done(pages, &SetupPluginPages::pluginAdded);
        click(button);
        if (done.isEmpty())
            QVERIFY(done.wait(30000));
    }
    // Pages are parented to the shown window at a fixed size so clicks and item rectangles are
    // real.
    void show(QWidget *page)
    {
        page->setParent(window.get());
        page->resize(500, 300);
        page->show();
    }

    // Writes a minimal plug-in file into the work directory and returns its full path for
    // chooseFile.
    QString jsPlugin(const QString &name, const QString &full, const QString &shortName)
    {
        TJsPluginFile js;
        js.FullName = full;
        js.ShortName = shortName;
        js.Body = QStringList{"Result = 1;"};
        js.SaveToFile(dir->file(name));
        return dir->file(name);
    }

private Q_SLOTS:
    void init()
    {
        // Replacing window deletes the previous window together with the pages object parented to
        // it.
        dir = std::make_unique<sdmtest::TempWorkDir>();
        window = std::make_unique<QWidget>();
        window->setWindowTitle("Настройка программы");
        pages = new SetupPluginPages(dir->path() + "/", SDM_PLUGIN_RUNNER, window.get());
        pages->chooseFile = [this](const QString &filter) {
            filters << filter;
            return chosen;
        };
        pages->ask = [this](const QString &) {
            ++questions;
            return answer;
        };
        // The counters are reset here but answer is not; it stays false, meaning No, unless a test
        // sets it.
        questions = 0;
        filters.clear();
        window->resize(500, 300);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    void operatorPageAddsAsksAndRemoves()
    {
        show(pages->operatorsPage());
        auto *list = child<QTreeWidget>("lvOperatorPlugins");
        // Lists are passed operators first and after-run third; an operator entry is full name,
        // file name, short name.
        pages->load({{{"Старый", "old.jssdm", "Ст"}}, {}, {}});
        QCOMPARE(list->topLevelItemCount(), 1);

        chosen = jsPlugin("new.jssdm", "Новый оператор", "НовОп");
        add("bnAddOperatorPlugin");
        QVERIFY(filters.last().contains("*.jssdm"));
        QCOMPARE(list->topLevelItemCount(), 2);
        QCOMPARE(list->topLevelItem(1)->text(0), "Новый оператор");
        // The list keeps the file name relative to the work directory although chooseFile returned
        // a full path.
        QCOMPARE(list->topLevelItem(1)->text(1), "new.jssdm");
        QCOMPARE(list->topLevelItem(1)->text(2), "НовОп");
        QCOMPARE(questions, 0);

        // The same file again: asked, and No adds nothing.
        add("bnAddOperatorPlugin");
        // The same file again raises one question with kPluginAlreadyLoaded; answer is false, so
        // nothing is added.
        QCOMPARE(questions, 1);
        QCOMPARE(pages->lastMessage(), kPluginAlreadyLoaded);
        QCOMPARE(list->topLevelItemCount(), 2);
        // A cancelled file dialog does nothing.
        chosen.clear();
        click("bnAddOperatorPlugin");
        QCOMPARE(questions, 1);

        list->setCurrentItem(list->topLevelItem(0));
        click("bnDeleteOperatorPlugin");
        const PluginLists got = pages->lists();
        QCOMPARE(got.operators.size(), std::size_t(1));
        QCOMPARE(got.operators[0].ShortName, "НовОп");
        QCOMPARE(list->topLevelItemCount(), 1);

        int editorCalls = 0;
        // The create/edit button only calls the pluginEditor hook.
        pages->pluginEditor = [&] { ++editorCalls; };
        click("bnCreateEditPlugin");
        QCOMPARE(editorCalls, 1);
    }

    void anAnswerAfterReloadingIsDropped()
    {
        // A stand-in helper program that answers a moment later, as a library would.
        const QString runner = dir->file("runner.sh");
        {
            QFile f(runner);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The script waits 0.3 seconds and then prints the operator and short name tags that
            // the pages read. It never opens "late.dll", so that file need not exist.
            f.write("#!/bin/sh\nsleep 0.3\necho '<Operator>Late</Operator><ShortName>LT</ShortName>'\n");
        }
        // The owner-execute bit is needed for the process to start the script.
        QFile::setPermissions(runner, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        auto *late = new SetupPluginPages(dir->path() + "/", runner, window.get());
        late->chooseFile = [this](const QString &) { return dir->file("late.dll"); };
        late->ask = [](const QString &) { return true; };
        show(late->operatorsPage());
        auto *button = late->operatorsPage()->findChild<QPushButton *>("bnAddOperatorPlugin");
        QSignalSpy done(late, &SetupPluginPages::pluginAdded);

        // Answered in time: the entry is added.
        button->click();
        // The add button stays disabled while the helper program runs.
        QVERIFY(!button->isEnabled());
        QVERIFY(done.wait(30000));
        QCOMPARE(late->lists().operators.size(), std::size_t(1));

        // Reloaded while the library is asked: the late answer does not join the new lists.
        button->click();
        // Loading while the helper runs re-enables the button. The test waits until no QProcess
        // child is left and flushes events so a queued answer would land. It then checks that no
        // second pluginAdded, extra entry or message box came.
        late->load({{{"Новый", "new.jssdm", "Нв"}}, {}, {}});
        QVERIFY(button->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(late->findChildren<QProcess *>().isEmpty(), 30000);
        QCoreApplication::processEvents();
        QCOMPARE(done.size(), 1);
        QCOMPARE(late->lists().operators.size(), std::size_t(1));
        QCOMPARE(late->lists().operators[0].ShortName, "Нв");
        QCOMPARE(late->operatorsPage()->findChild<QTreeWidget *>("lvOperatorPlugins")->topLevelItemCount(), 1);
        QVERIFY(!window->findChild<QMessageBox *>("messageBox"));
    }

    void infoWindowPageRefusesAnOperatorLibrary()
    {
        if (QStringLiteral(SDM_PLUGIN_RUNNER).isEmpty())
            QSKIP("built without the engine: no helper program");
        show(pages->infoWindowPage());
        auto *list = child<QTreeWidget>("lvInfoWindowPlugins");
        chosen = SDM_ISSAPLUGIN_EXAMPLE;
        add("bnAddInfoWindowPlugin");
        QCOMPARE(list->topLevelItemCount(), 0);
        // The refusal names the chosen path and is shown both as lastMessage and in a box named
        // "messageBox", which may appear later, hence QTRY.
        const QString refusal = "Файл " + chosen + " не является плагином из раздела \"Информационное окно\"";
        QCOMPARE(pages->lastMessage(), refusal);
        QMessageBox *box = nullptr;
        QTRY_VERIFY((box = window->findChild<QMessageBox *>("messageBox")) && box->isVisible());
        QCOMPARE(box->text(), refusal);
        box->close();

        chosen = SDM_INFOWINDOW_EXAMPLE;
        add("bnAddInfoWindowPlugin");
        QCOMPARE(list->topLevelItemCount(), 1);
        // The line text comes from the example library's own answer.
        QCOMPARE(list->topLevelItem(0)->text(0), "Пример окна 10000 NoRequest");
        list->setCurrentItem(list->topLevelItem(0));
        click("bnDeleteInfoWindowPlugin");
        QVERIFY(pages->lists().infoWindow.empty());
    }

    void afterRunCheckList()
    {
        show(pages->afterRunPage());
        auto *list = child<QListWidget>("clbAfterRunPlugins");
        TPlugin a, b;
        a.Name = "A";
        a.Active = true;
        b.Name = "B";
        pages->load({{}, {}, {a, b}});
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->item(0)->checkState(), Qt::Checked);
        // b never sets Active, so it starts unchecked.
        QCOMPARE(list->item(1)->checkState(), Qt::Unchecked);

        // Ticking a line writes straight into lists() with no further step.
        list->item(1)->setCheckState(Qt::Checked);
        list->item(0)->setCheckState(Qt::Unchecked);
        QVERIFY(pages->lists().afterRun[1].Active);
        QVERIFY(!pages->lists().afterRun[0].Active);

        // Add inserts a new entry before the current row and makes it current; B moves to row 2.
        list->setCurrentRow(1);
        click("bnAddAfterRunPlugin");
        QCOMPARE(list->count(), 3);
        QCOMPARE(list->item(1)->text(), "Новая надстройка");
        QCOMPARE(list->currentRow(), 1);
        QCOMPARE(pages->lists().afterRun[2].Name, "B");

        // Editing goes through the hook and refreshes the row.
        pages->editAfterRun = [](TPlugin &p, QWidget *) {
            p.Name = "Отчёт";
            return true;
        };
        const QRect rect = list->visualItemRect(list->item(1));
        // Click, double click and release at the row centre deliver the double click that opens
        // the edit hook.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
        QCOMPARE(list->item(1)->text(), "Отчёт");
        QCOMPARE(pages->lists().afterRun[1].Name, "Отчёт");

        list->setCurrentRow(2);
        click("bnDeleteAfterRunPlugin");
        QCOMPARE(list->count(), 2);
        // Deleting the last row makes the new last row current.
        QCOMPARE(list->currentRow(), 1); // the last one now
        QCOMPARE(pages->lists().afterRun[0].Name, "A");
    }
};

QTEST_MAIN(TstSetupPluginPages)
#include "tst_setuppluginpages.moc"
