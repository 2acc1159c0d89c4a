// The plug-in editor window offscreen, driven by object name: the checks and questions of a
// save, save-as names, opening another file while this one is modified, a file written back
// unchanged, the files it cannot take as they are, the icon, and what runs for the run keys
// (the whole body, the selection, one command) with a stop in the middle. The test browser
// here records the runs; the engine's runs are tested with the program's bridge.

#include "face/editor/PluginEditorWindow.h"
#include "face/editor/PluginMessageWindow.h"
#include "face/editor/PluginTestBrowser.h"
#include "face/editor/QsciHeaders.h"
#include "support/TestSupport.h"
#include "util/Cp1251.h"
#include "util/IniFile.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace sdm;

namespace {

// Records every run; a run lasts until it is stopped when `untilCancelled` is set.
class RecordingBrowser : public PluginTestBrowser
{
public:
    struct State
    {
        QVector<TPluginTestRun> runs;
        bool untilCancelled = false;
        bool cancelled = false;
        QString report = QStringLiteral("<table><tr><td>Balance</td><td>12.5</td></tr></table>");
    };
    explicit RecordingBrowser(State &s) : m_s(s) {}
    QWidget *view() override { return nullptr; }
    void showBlank() override {}
    TPluginTestOutcome run(const TPluginTestRun &run, const TPluginTestUi &) override
    {
        m_s.runs << run;
        m_s.cancelled = false;
        TPluginTestOutcome out;
        if (m_s.untilCancelled) {
            QDeadlineTimer deadline(10000);
            while (!m_s.cancelled && !deadline.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            out.cancelled = true;
            return out;
        }
        if (run.showResult)
            out.report = m_s.report;
        return out;
    }
    void cancel() override { m_s.cancelled = true; }
    QString outerHtml() override { return QStringLiteral("<html></html>"); }

private:
    State &m_s;
};

struct Editor
{
    sdmtest::TempWorkDir dir;
    IniFile options;
    RecordingBrowser::State browser;
    std::unique_ptr<TfrmCreateEditPlugin> w;
    QString chosen;                               // what the next file question answers
    QStringList questions;                        // the questions asked, in order
    QVector<QMessageBox::StandardButton> answers; // answers in order; Yes when they run out

    Editor()
    {
        options.setFileName(dir.file(QStringLiteral("Options.ini")));
        w = std::make_unique<TfrmCreateEditPlugin>(options, dir.path() + QLatin1Char('/'),
                                                   std::make_unique<RecordingBrowser>(browser));
        w->chooseFile = [this](TfrmCreateEditPlugin::FileQuestion, const QString &, int *filterIndex) {
            if (filterIndex)
                *filterIndex = 0;
            return chosen;
        };
        w->ask = [this](const QString &, const QString &text, QMessageBox::StandardButtons) {
            questions << text;
            return answers.isEmpty() ? QMessageBox::Yes : answers.takeFirst();
        };
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    }

    template <class T>
    T *child(const char *name) const
    {
        T *c = w->findChild<T *>(QString::fromLatin1(name));
        if (!c)
            qFatal("no control %s", name);
        return c;
    }
    QLineEdit *edit(const char *name) const { return child<QLineEdit>(name); }
    QsciScintilla *body() const { return child<QsciScintilla>("memBody"); }
    QPushButton *button(const char *name) const { return child<QPushButton>(name); }

    void fill(const QString &author = QStringLiteral("Автор"))
    {
        edit("edFullName")->setText(QStringLiteral("Мой оператор"));
        edit("edShortName")->setText(QStringLiteral("MyOp"));
        edit("edVersion")->setText(QStringLiteral("13.12.2026"));
        edit("edAuthor")->setText(author);
        child<QPlainTextEdit>("memDescript")->setPlainText(QStringLiteral("Баланс с сайта"));
        body()->setText(QStringLiteral("var a = 1;\r\nresponse.Balance = a;\r\n"));
    }

    QString path(const char *name) const { return dir.file(QString::fromLatin1(name)); }
    QString fileText(const char *name) const { return fromCp1251(sdmtest::readBytes(path(name))); }
};

// A plug-in file as the program writes it.
QByteArray pluginBytes(const QString &fullName, const QString &body)
{
    TJsPluginFile f;
    f.FullName = fullName;
    f.ShortName = QStringLiteral("Op");
    f.Version = QStringLiteral("1");
    f.Author = QStringLiteral("Автор");
    f.Description = QStringList{QStringLiteral("Описание")};
    f.SetBodyText(body);
    return toCp1251(f.ToText());
}

} // namespace

class TstPluginEditorWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void saveAsNames_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::newRow("no extension") << "test"
                                      << "test.jssdm";
        QTest::newRow("own extension kept") << "test.txt"
                                            << "test.txt";
    }
    void saveAsNames()
    {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        Editor e;
        e.fill();
        QVERIFY(e.button("bnSave")->isEnabled());
        e.chosen = e.dir.file(typed);
        QVERIFY(e.w->saveAs());
        QVERIFY(QFile::exists(e.dir.file(written)));
        QCOMPARE(e.w->windowTitle(), TfrmCreateEditPlugin::kBaseCaption + QStringLiteral(": ") + written);
        QVERIFY(!e.button("bnSave")->isEnabled());

        // Saving over an existing file asks first; "no" leaves it alone.
        sdmtest::writeBytes(e.dir.file(QStringLiteral("other.jssdm")), "keep");
        e.chosen = e.dir.file(QStringLiteral("other"));
        e.answers = {QMessageBox::No};
        QVERIFY(!e.w->saveAs());
        QCOMPARE(e.questions.last(), QStringLiteral("Файл ") + e.dir.file(QStringLiteral("other.jssdm"))
                                         + QStringLiteral(" существует. Заменить?"));
        QCOMPARE(sdmtest::readBytes(e.dir.file(QStringLiteral("other.jssdm"))), QByteArray("keep"));
    }

    // The checks in their order: required fields, the maker's name (unless the developer
    // switch file exists), then the questions about an empty description and body.
    void checksBeforeSave()
    {
        Editor e;
        e.fill();
        e.edit("edFullName")->clear();
        e.edit("edAuthor")->clear();
        QVERIFY(!e.w->savePlugin(e.path("p.jssdm")));
        QCOMPARE(e.w->lastMessage(), QStringLiteral("Не заполнено обязательное поле: Полное название плагина"));
        QCOMPARE(QApplication::focusWidget(), e.edit("edFullName"));

        e.fill(QStringLiteral("  KORVEX "));
        QVERIFY(!e.w->savePlugin(e.path("p.jssdm")));
        QCOMPARE(e.w->lastMessage(), QStringLiteral("Вы не Korvex !!!"));
        QCOMPARE(QApplication::focusWidget(), e.edit("edAuthor"));
        QVERIFY(!QFile::exists(e.path("p.jssdm")));
        QVERIFY(e.button("bnSave")->isEnabled());
        sdmtest::writeBytes(e.path("debug.flg"), "");
        QVERIFY(e.w->savePlugin(e.path("p.jssdm")));
        QFile::remove(e.path("p.jssdm"));

        e.fill();
        e.child<QPlainTextEdit>("memDescript")->setPlainText(QStringLiteral("  \n "));
        e.body()->setText(QStringLiteral("\r\n\t"));
        e.answers = {QMessageBox::Yes, QMessageBox::No};
        QVERIFY(!e.w->savePlugin(e.path("p.jssdm")));
        QCOMPARE(e.questions, (QStringList{QStringLiteral("Не заполнено описание плагина. Вы хотите продолжить?"),
                                           QStringLiteral("Текст плагина пустой. Вы хотите продолжить?")}));
        QVERIFY(!QFile::exists(e.path("p.jssdm")));
        QVERIFY(e.w->savePlugin(e.path("p.jssdm"))); // both answered "yes"
    }

    // Opening another file while this one is modified: "yes" saves this one to its own file,
    // never to the one being opened; "cancel" keeps everything as it is.
    void openWhileModified()
    {
        Editor e;
        sdmtest::writeBytes(e.path("a.jssdm"), pluginBytes(QStringLiteral("Первый"), QStringLiteral("a();")));
        const QByteArray bBytes = pluginBytes(QStringLiteral("Второй"), QStringLiteral("b();"));
        sdmtest::writeBytes(e.path("b.jssdm"), bBytes);
        QVERIFY(e.w->loadPlugin(e.path("a.jssdm")));
        QVERIFY(!e.button("bnSave")->isEnabled());
        e.body()->setText(QStringLiteral("a2();"));

        e.chosen = e.path("b.jssdm");
        e.answers = {QMessageBox::Cancel};
        e.button("bnOpen")->click();
        QCOMPARE(e.edit("edFullName")->text(), QStringLiteral("Первый"));
        QVERIFY(e.button("bnSave")->isEnabled());

        e.button("bnOpen")->click(); // answered "yes"
        QCOMPARE(e.questions.last(), QStringLiteral("Плагин был изменен. Сохранить изменения?"));
        QVERIFY(e.fileText("a.jssdm").endsWith(QStringLiteral("\r\n\r\na2();")));
        QCOMPARE(sdmtest::readBytes(e.path("b.jssdm")), bBytes);
        QCOMPARE(e.edit("edFullName")->text(), QStringLiteral("Второй"));
        QCOMPARE(e.w->windowTitle(), TfrmCreateEditPlugin::kBaseCaption + QStringLiteral(": b.jssdm"));
        QVERIFY(!e.button("bnSave")->isEnabled());
        QCOMPARE(e.options.readString(QStringLiteral("CreateEditPluginForm"), QStringLiteral("Path")), e.dir.path());
    }

    // A file opened and saved without an edit comes out byte for byte, whatever its line ends.
    void unchangedFileKeepsItsBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray crlf
            = pluginBytes(QStringLiteral("Оператор"), QStringLiteral("if (a) {\r\n\tb();  \r\n}\r\n"));
        QByteArray lf = crlf;
        lf.replace("\r\n", "\n");
        QTest::newRow("CR LF") << crlf;
        QTest::newRow("LF") << lf;
    }
    void unchangedFileKeepsItsBytes()
    {
        QFETCH(QByteArray, bytes);
        Editor e;
        sdmtest::writeBytes(e.path("p.jssdm"), bytes);
        QVERIFY(e.w->loadPlugin(e.path("p.jssdm")));
        e.chosen = e.path("copy.jssdm");
        QVERIFY(e.w->saveAs());
        QCOMPARE(sdmtest::readBytes(e.path("copy.jssdm")), bytes);
    }

    // Files the editor cannot take as they stand: a clear message, and nothing of them lost.
    void filesItCannotTakeAsTheyStand()
    {
        Editor e;
        sdmtest::writeBytes(e.path("big.jssdm"), QByteArray(kMaxPluginFileBytes + 1, 'a'));
        QVERIFY(!e.w->loadPlugin(e.path("big.jssdm")));
        QVERIFY(e.w->lastMessage().contains(QStringLiteral("слишком велик")));
        QVERIFY(e.w->fileName().isEmpty());
        QVERIFY(!e.w->loadPlugin(e.path("none.jssdm")));

        sdmtest::writeBytes(e.path("utf8.jssdm"), QStringLiteral("// FullName : Оператор\n\nvar s = 'ё';\n").toUtf8());
        QVERIFY(e.w->loadPlugin(e.path("utf8.jssdm")));
        QCOMPARE(e.edit("edFullName")->text(), QStringLiteral("Оператор"));
        QVERIFY(e.body()->text().contains(QStringLiteral("ё")));
        QVERIFY(e.w->lastMessage().contains(QStringLiteral("UTF-8")));
        QVERIFY(e.button("bnSave")->isEnabled()); // saving writes the Windows-1251 form

        // No blank line after the header: the code stays in the body.
        sdmtest::writeBytes(e.path("nohead.jssdm"), "// FullName : X\r\nvar a = 1;\r\nresponse.Balance = a;");
        QVERIFY(e.w->loadPlugin(e.path("nohead.jssdm")));
        QCOMPARE(e.body()->text(), QStringLiteral("// FullName : X\r\nvar a = 1;\r\nresponse.Balance = a;"));
        QVERIFY(e.w->lastMessage().contains(QStringLiteral("нет заголовка")));
    }

    void iconIsTheTopLeftCorner()
    {
        Editor e;
        QImage picture(32, 20, QImage::Format_ARGB32);
        picture.fill(Qt::blue);
        picture.setPixel(0, 0, qRgb(255, 0, 0));
        picture.setPixel(20, 5, qRgb(0, 255, 0)); // outside the corner
        QVERIFY(picture.save(e.path("pic.png")));
        e.chosen = e.path("pic.png");
        QTest::mouseClick(e.child<QLabel>("imPlugin"), Qt::LeftButton);
        QVERIFY(e.button("bnSave")->isEnabled());
        const QImage icon = QImage::fromData(e.w->editedPlugin().Icon, "BMP");
        QCOMPARE(icon.size(), QSize(16, 16));
        QCOMPARE(icon.pixel(0, 0), qRgb(255, 0, 0));
        QCOMPARE(icon.pixel(15, 15), qRgb(0, 0, 255));
    }

    // The run keys: the whole body on a new host with the results shown; the selection and
    // the one command on the existing host without them.
    void whatRuns()
    {
        Editor e;
        e.fill();
        e.edit("edLogin")->setText(QStringLiteral("9001112233"));
        e.edit("edPasword")->setText(QStringLiteral("secret"));
        e.body()->setFocus();
        QTest::keyClick(e.body(), Qt::Key_F9);
        QCOMPARE(e.browser.runs.size(), 1);
        TPluginTestRun run = e.browser.runs.last();
        QCOMPARE(run.plugin.BodyText(), QStringLiteral("var a = 1;\r\nresponse.Balance = a;\r\n"));
        QVERIFY(run.newHost && run.showResult);
        QCOMPARE(run.login, QStringLiteral("9001112233"));
        QCOMPARE(run.password, QStringLiteral("secret"));
        QCOMPARE(run.timeOutMs, 3 * 60000);
        auto *report = e.w->findChild<PluginMessageWindow *>(QStringLiteral("frmReport"));
        QVERIFY(report);
        QVERIFY(report->html().contains(QStringLiteral("12.5")));
        report->close();

        e.body()->setSelection(1, 0, 1, 21);
        QCOMPARE(e.button("bnStartStop")->text(), QStringLiteral("Выполнить выделенное"));
        QTest::keyClick(e.body(), Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(e.browser.runs.size(), 2);
        run = e.browser.runs.last();
        QCOMPARE(run.plugin.BodyText(), QStringLiteral("response.Balance = a;"));
        QVERIFY(!run.newHost && !run.showResult);

        auto *command = e.child<QsciScintilla>("edOneCommand");
        command->setText(QStringLiteral("alert(a)"));
        command->setFocus();
        QTest::keyClick(command, Qt::Key_F5);
        QCOMPARE(e.browser.runs.size(), 3);
        run = e.browser.runs.last();
        QCOMPARE(run.plugin.BodyText(), QStringLiteral("alert(a)"));
        QVERIFY(!run.newHost && !run.showResult);
        e.body()->selectAll(false);
        QCOMPARE(e.button("bnStartStop")->text(), QStringLiteral("Выполнить"));
    }

    // The run button stops the run under way and then reads as before; closing the window
    // during a run stops it and closes once it has ended.
    void stopDuringRun()
    {
        Editor e;
        e.fill();
        e.browser.untilCancelled = true;
        QTimer::singleShot(100, e.w.get(), [&e] {
            QCOMPARE(e.button("bnStartStop")->text(), QStringLiteral("Остановить"));
            QVERIFY(e.w->isRunning());
            e.button("bnStartStop")->click();
        });
        e.button("bnStartStop")->click();
        QVERIFY(e.browser.cancelled);
        QVERIFY(!e.w->isRunning());
        QCOMPARE(e.button("bnStartStop")->text(), QStringLiteral("Выполнить"));

        e.answers = {QMessageBox::No}; // do not save on close
        QTimer::singleShot(100, e.w.get(), [&e] { e.w->close(); });
        e.button("bnStartStop")->click();
        QVERIFY(e.browser.cancelled);
        QTRY_VERIFY(!e.w->isVisible());
        QVERIFY(e.options.valueExists(QStringLiteral("CreateEditPluginForm"), QStringLiteral("Body Height")));
    }
};

QTEST_MAIN(TstPluginEditorWindow)
#include "tst_plugineditorwindow.moc"
