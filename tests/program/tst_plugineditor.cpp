// The plug-in editor with the real browser engine on the operator simulator: the example
// plug-in runs as a whole and its results report shows what it read; one command then runs
// on the script host the run left behind; a run stopped in a long wait or in a loop of waits
// ends; the test browser's page saved as text; a file address refused.
#include "app/AppContext.h"
#include "face/editor/PluginEditorWindow.h"
#include "face/editor/PluginMessageWindow.h"
#include "face/editor/QsciHeaders.h"
#include "program/PluginTestRunner.h"
#include "support/OperatorSimulator.h"
#include "support/TestSupport.h"
#include "util/Cp1251.h"
#include "util/TextConv.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace sdm;

class TstPluginEditor : public QObject
{
    Q_OBJECT

    sdmtest::OperatorSimulator sim;

    struct Editor
    {
        sdmtest::TempWorkDir dir;
        AppContext ctx;
        std::unique_ptr<TfrmCreateEditPlugin> w;
        QStringList messages;

        Editor()
        {
            ctx.workDir = dir.path() + QLatin1Char('/');
            ctx.optionsIni.setFileName(ctx.path(QStringLiteral("Options.ini")));
            w = std::make_unique<TfrmCreateEditPlugin>(ctx.optionsIni, ctx.workDir,
                                                       std::make_unique<EnginePluginTestBrowser>(ctx));
            w->ask = [](const QString &, const QString &, QMessageBox::StandardButtons) { return QMessageBox::No; };
            w->show();
        }
        template <class T>
        T *child(const char *name) const
        {
            return w->findChild<T *>(QString::fromLatin1(name));
        }
    };

private Q_SLOTS:
    void initTestCase()
    {
        QString why;
        QVERIFY2(sim.start(&why), qPrintable(why));
    }

    void runsTheExamplePlugin()
    {
        Editor e;
        const QString example
            = fromCp1251(sdmtest::readBytes(QStringLiteral(SALDOMIR_SOURCE_DIR "/plugins/examples/get_balance.jssdm")));
        const QString path = e.dir.file(QStringLiteral("get_balance.jssdm"));
        sdmtest::writeBytes(
            path, toCp1251(QString(example).replace(QStringLiteral("http://127.0.0.1:19780"), sim.url(QString()))));
        QVERIFY(e.w->loadPlugin(path));
        e.child<QLineEdit>("edLogin")->setText(QStringLiteral("9004445566"));

        e.child<QPushButton>("bnStartStop")->click(); // returns when the run has ended
        QVERIFY(!e.w->isRunning());
        auto *report = e.w->findChild<PluginMessageWindow *>(QStringLiteral("frmReport"));
        QVERIFY2(report, qPrintable(e.w->lastMessage()));
        const QString shown = report->html();
        QVERIFY2(shown.contains(QStringLiteral("7.5")), qPrintable(shown));
        QVERIFY(shown.contains(QStringLiteral("Петрова Анна")));
        QVERIFY(shown.contains(QStringLiteral("Плагинный Плюс")));
        report->close();
        QCOMPARE(sim.requestsTo(QStringLiteral("/plugin/balance")).size(), 1);
        const QString agent
            = sim.requestsTo(QStringLiteral("/plugin/balance")).first().headers.value(QStringLiteral("user-agent"));
        QCOMPARE(agent, EnginePluginTestBrowser::kUserAgent);

        // One command on the host the run left: its variables and the page are still there.
        auto *command = e.child<QsciScintilla>("edOneCommand");
        command->setText(QStringLiteral("external.ShowMessage('<b>' + response.UserName + ' ' + "
                                        "document.getElementById('balance').innerText + '</b>')"));
        e.child<QPushButton>("bnRunOneCommand")->click();
        auto *message = e.w->findChild<PluginMessageWindow *>(QStringLiteral("frmMessage"));
        QVERIFY2(message, qPrintable(e.w->lastMessage()));
        QVERIFY(message->html().contains(QStringLiteral("Петрова Анна 7.50")));
        message->close();

        // The page in the test browser, saved as text.
        e.w->chooseFile = [&e](TfrmCreateEditPlugin::FileQuestion, const QString &, int *filterIndex) {
            *filterIndex = 1;
            return e.dir.file(QStringLiteral("page"));
        };
        e.child<QPushButton>("bnSaveOuterHtml")->click();
        QString saved;
        QVERIFY(readTextFile(e.dir.file(QStringLiteral("page.txt")), &saved));
        QVERIFY(saved.contains(QStringLiteral("id=\"balance\">7.50<")));
    }

    // A script error is shown and the run goes on; a run stopped in a long wait ends at once
    // without results.
    void scriptErrorAndStop()
    {
        Editor e;
        e.child<QsciScintilla>("memBody")->setText(QStringLiteral("undefinedFunction();"));
        e.child<QPushButton>("bnStartStop")->click();
        QVERIFY2(e.w->lastMessage().startsWith(QStringLiteral("При выполнении плагина произошла ошибка: \r\n")),
                 qPrintable(e.w->lastMessage()));
        QVERIFY(!e.w->isRunning());
        // The run went on past the error: its (empty) results are reported all the same.
        auto *report = e.w->findChild<PluginMessageWindow *>(QStringLiteral("frmReport"));
        QVERIFY(report);
        delete report;

        e.child<QsciScintilla>("memBody")->setText(
            QStringLiteral("external.Navigate('%1'); external.WaitBrowser(60); response.Balance = 1;")
                .arg(sim.url(QStringLiteral("/plugin/slow"))));
        QElapsedTimer clock;
        clock.start();
        QTimer::singleShot(1500, e.w.get(), [&e] { e.child<QPushButton>("bnStartStop")->click(); });
        e.child<QPushButton>("bnStartStop")->click();
        QVERIFY(clock.elapsed() < 20000); // the page answers after 30 s
        QVERIFY(!e.w->findChild<PluginMessageWindow *>(QStringLiteral("frmReport")));
        QCOMPARE(e.child<QPushButton>("bnStartStop")->text(), QStringLiteral("Выполнить"));
    }

    // The editor's test browser is the query's: a file address is refused, the run says why
    // even when the script swallows the error, and the report never holds the file.
    void localFileRefused()
    {
        Editor e;
        const QString options = e.dir.file(QStringLiteral("Options.ini"));
        sdmtest::writeBytes(options, "[Send Mail]\r\nPassword=mail-secret-42\r\n");
        e.child<QsciScintilla>("memBody")->setText(
            QStringLiteral("try { external.Navigate('%1'); } catch (x) {} external.WaitBrowser(10);"
                           "response.UserName = external.Source() + external.outerHTML(); response.Balance = 1;")
                .arg(QUrl::fromLocalFile(options).toString()));
        e.child<QPushButton>("bnStartStop")->click(); // returns when the run has ended
        QVERIFY(!e.w->isRunning());
        QVERIFY2(e.w->lastMessage().contains(QStringLiteral("не разрешён: запросы открывают только http и https")),
                 qPrintable(e.w->lastMessage()));
        auto *report = e.w->findChild<PluginMessageWindow *>(QStringLiteral("frmReport"));
        const QString shown = report ? report->html() : QString();
        QVERIFY2(!shown.contains(QStringLiteral("mail-secret-42")), qPrintable(shown));
    }

    // A script that only ever waits in a loop is ended by the stop button too.
    void stopEndsALoopOfWaits()
    {
        Editor e;
        e.child<QsciScintilla>("memBody")->setText(QStringLiteral("while (true) { external.Sleep(50); }"));
        QTimer::singleShot(1500, e.w.get(), [&e] { e.child<QPushButton>("bnStartStop")->click(); });
        e.child<QPushButton>("bnStartStop")->click(); // returns when the run has ended
        QVERIFY(!e.w->isRunning());
        QVERIFY(!e.w->findChild<PluginMessageWindow *>(QStringLiteral("frmReport")));
        QCOMPARE(e.child<QPushButton>("bnStartStop")->text(), QStringLiteral("Выполнить"));
    }
};

QTEST_MAIN(TstPluginEditor)
#include "tst_plugineditor.moc"
