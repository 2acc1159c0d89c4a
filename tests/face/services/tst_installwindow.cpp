// The installer's window driven by its object names: what it shows and proposes, the copy
// with its shortcuts, and the boxes of the failures (empty folder, an installed copy the user
// keeps, one that cannot be deleted, a folder that cannot be made).
#include "face/services/InstallWindow.h"
#include "support/TestSupport.h"
#include "util/Version.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace sdm;

namespace {

// One message box the window raised, as recorded by the message hook, so a test can check the
// icon, title and text of each box in the order they appeared.
struct Box
{
    QMessageBox::Icon icon;
    QString title;
    QString text;
};

} // namespace

// Each test gets a fresh temporary folder and installer from init, and builds windows through
// window(). Its hooks record message boxes and launches instead of showing dialogs or starting
// programs.
class TstInstallWindow : public QObject
{
    Q_OBJECT
    std::unique_ptr<sdmtest::TempWorkDir> dir;
    // Read by each window that window() builds. showsWhatItInstalls changes it between two
    // window() calls to see a different proposed folder.
    Installer installer;
    QList<Box> boxes;
    // When no answers are queued, every question is answered No.
    QList<QMessageBox::StandardButton> answers; // one per question, in order
    // Paths passed to the launch hook; nothing is really started.
    QStringList launched;

    // Builds the window with both hooks replaced. A box offering only Ok is an error or a notice:
    // it returns Ok and leaves the answers queue alone. Any other button set takes the next queued
    // answer. In installedCopy, Yes then No answer the update question and then the start
    // question.
    std::unique_ptr<TfrmInstall> window()
    {
        auto w = std::make_unique<TfrmInstall>(installer);
        w->message = [this](QMessageBox::Icon icon, const QString &title, const QString &text,
                            QMessageBox::StandardButtons buttons) {
            boxes.append({icon, title, text});
            // The whole flag set is compared, so Ok combined with any other button counts as a
            // question and uses up an answer.
            if (buttons == QMessageBox::Ok)
                return QMessageBox::Ok;
            return answers.isEmpty() ? QMessageBox::No : answers.takeFirst();
        };
        // Returning true reports a successful start to the window.
        w->launch = [this](const QString &path) {
            launched << path;
            return true;
        };
        return w;
    }

    // Types the folder into edPath and clicks btnInstall. The tests read boxes, files and
    // visibility right after the click, so the whole install runs inside it.
    static void install(TfrmInstall &w, const QString &folder)
    {
        w.findChild<QLineEdit *>("edPath")->setText(folder);
        QTest::mouseClick(w.findChild<QPushButton *>("btnInstall"), Qt::LeftButton);
    }

private Q_SLOTS:
    // QtTest runs this before each test function. Every target folder points inside the temporary
    // folder, so no real home, desktop or menu is touched. The lists are cleared so nothing leaks
    // from the previous test.
    void init()
    {
        dir = std::make_unique<sdmtest::TempWorkDir>();
        sdmtest::writeBytes(dir->file("source"), "new program");
        // A fresh Installer drops the lastInstalledProgram that showsWhatItInstalls sets.
        installer = Installer();
        installer.sourceProgram = dir->file("source");
        installer.homeDir = dir->file("home");
        installer.desktopDir = dir->file("desktop");
        installer.menuDir = dir->file("menu");
        boxes.clear();
        answers.clear();
        launched.clear();
    }

    // With no earlier install, the proposed folder is home plus "Saldomir/". The desktop shortcut
    // is on by default and the start menu shortcut is off.
    void showsWhatItInstalls()
    {
        auto w = window();
        QCOMPARE(w->windowTitle(), QStringLiteral("Установка программы \"Saldomir\" v.18.03"));
        QCOMPARE(w->findChild<QLabel *>("lbVersion")->text(), QLatin1String(kProgramVersion));
        QCOMPARE(w->findChild<QLabel *>("lbDate")->text(), QLatin1String(kProgramReleaseDate));
        QCOMPARE(w->findChild<QLineEdit *>("edPath")->text(), dir->file("home/Saldomir/"));
        QVERIFY(w->findChild<QCheckBox *>("cbDesktop")->isChecked());
        QVERIFY(!w->findChild<QCheckBox *>("cbStartMenu")->isChecked());
        QCOMPARE(w->findChild<QCheckBox *>("cbStartMenu")->text(), QStringLiteral("Создать ярлык в меню \"Пуск\""));
        // The folder of the copy installed last time wins over the home folder.
        installer.lastInstalledProgram = dir->file("old place/Saldomir");
        // A new window is needed because the folder is proposed when the window is built. The last
        // copy "old place/Saldomir" gives its parent "old place/", with the trailing slash.
        QCOMPARE(window()->findChild<QLineEdit *>("edPath")->text(), dir->file("old place/"));
    }

    void browseFillsTheFolder()
    {
        auto w = window();
        QString asked;
        // The hook gets the field's current text as the starting folder and returns the chosen
        // one.
        w->chooseFolder = [&](const QString &current) {
            asked = current;
            return dir->file("chosen");
        };
        QTest::mouseClick(w->findChild<QPushButton *>("btnBrowse"), Qt::LeftButton);
        QCOMPARE(asked, dir->file("home/Saldomir/"));
        QCOMPARE(w->findChild<QLineEdit *>("edPath")->text(), dir->file("chosen"));
        // A cancelled browser leaves the field alone.
        w->chooseFolder = [](const QString &) { return QString(); };
        // An empty string from the chooser means cancel.
        QTest::mouseClick(w->findChild<QPushButton *>("btnBrowse"), Qt::LeftButton);
        QCOMPARE(w->findChild<QLineEdit *>("edPath")->text(), dir->file("chosen"));
    }

    // The menu column sets cbStartMenu, and start is the answer to the start question.
    void installsAndOffersToStart_data()
    {
        QTest::addColumn<bool>("menu");
        QTest::addColumn<QMessageBox::StandardButton>("start");
        QTest::newRow("desktop only, start it") << false << QMessageBox::Yes;
        QTest::newRow("desktop and menu, do not start") << true << QMessageBox::No;
    }
    void installsAndOffersToStart()
    {
        QFETCH(bool, menu);
        QFETCH(QMessageBox::StandardButton, start);
        auto w = window();
        // Shown so that isVisible can later prove the install closed the window.
        w->show();
        w->findChild<QCheckBox *>("cbStartMenu")->setChecked(menu);
        answers << start;
        install(*w, "  " + dir->file("target") + "  "); // blanks around the folder are trimmed
        // The program goes into the folder under the name Saldomir.
        const QString installed = dir->file("target/Saldomir");
        QCOMPARE(sdmtest::readBytes(installed), QByteArray("new program"));
        // The desktop shortcut is always made here because cbDesktop stays checked. The menu
        // shortcut follows the checkbox.
        QVERIFY(QFile::exists(dir->file("desktop/Saldomir.desktop")));
        QCOMPARE(QFile::exists(dir->file("menu/Saldomir.desktop")), menu);
        // Success gives exactly one box: the start question, with no separate notice.
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].title, QStringLiteral("Запуск?"));
        QCOMPARE(boxes[0].text, QStringLiteral("Программа \"Saldomir\" успешно установлена.\nЗапустить ее сейчас?"));
        // Yes launches the installed path once; No launches nothing.
        QCOMPARE(launched, start == QMessageBox::Yes ? QStringList{installed} : QStringList{});
        QVERIFY(!w->isVisible());
        // The window closes as accepted whatever the start answer was.
        QCOMPARE(w->result(), int(QDialog::Accepted));
    }

    void failuresKeepTheWindow_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("icon");
        // The %1 in a text is filled with the folder as typed by failuresKeepTheWindow.
        QTest::newRow("empty folder") << "   "
                                      << "Ошибка"
                                      << "Ошибка в названии каталога установки" << int(QMessageBox::Critical);
        // Below a plain file no folder can be made, not even by root.
        QTest::newRow("folder cannot be made") << "source/sub"
                                               << "Ошибка"
                                               << "Не удается создать каталог %1/" << int(QMessageBox::Critical);
    }
    void failuresKeepTheWindow()
    {
        QFETCH(QString, folder);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(int, icon);
        // A blank folder is typed as is. Other folders are made absolute, so "source/sub" becomes
        // the temporary folder's source/sub. The expected text then ends with that path and a
        // slash.
        if (!folder.trimmed().isEmpty())
            folder = dir->file(folder);
        auto w = window();
        w->show();
        install(*w, folder);
        QCOMPARE(boxes.size(), 1);
        // The icon is carried as int in the data table, so both sides are compared as int.
        QCOMPARE(int(boxes[0].icon), icon);
        QCOMPARE(boxes[0].title, title);
        // The empty-folder text has no %1, so arg leaves it unchanged (Qt prints a warning).
        QCOMPARE(boxes[0].text, text.arg(folder));
        // A failure keeps the window open so the user can change the folder.
        QVERIFY(w->isVisible());
        QVERIFY(launched.isEmpty());
    }

    void installedCopy()
    {
        // An older copy already sits where the program would go.
        QDir().mkpath(dir->file("target"));
        const QString installed = dir->file("target/Saldomir");
        sdmtest::writeBytes(installed, "old program");
        auto w = window();
        w->show();
        // No: nothing changes and nothing more is said.
        answers << QMessageBox::No;
        install(*w, dir->file("target"));
        // Answering No to the update ends the install: no start question follows.
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].title, QStringLiteral("Обновить?"));
        QCOMPARE(boxes[0].text, QStringLiteral("Программа в этом каталоге уже установлена. Обновить?"));
        QCOMPARE(sdmtest::readBytes(installed), QByteArray("old program"));
        QVERIFY(!QFile::exists(dir->file("desktop/Saldomir.desktop")));
        QVERIFY(w->isVisible());
        // Yes: the copy is replaced, then the question whether to start it.
        boxes.clear();
        answers << QMessageBox::Yes << QMessageBox::No;
        install(*w, dir->file("target"));
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes[1].title, QStringLiteral("Запуск?"));
        QCOMPARE(sdmtest::readBytes(installed), QByteArray("new program"));
        QVERIFY(!w->isVisible());
    }

    // No answers are queued, so the start question gets the default No and nothing is launched.
    void shortcutThatCannotBeMade()
    {
        // The program is in place; the missing shortcut is told, then the usual question.
        installer.desktopDir = dir->file("source/desktop"); // below a plain file
        auto w = window();
        w->show();
        install(*w, dir->file("target"));
        QCOMPARE(sdmtest::readBytes(dir->file("target/Saldomir")), QByteArray("new program"));
        QCOMPARE(boxes.size(), 2);
        // The shortcut warning comes first and does not stop the install.
        QCOMPARE(boxes[0].icon, QMessageBox::Warning);
        QCOMPARE(boxes[0].text, "Не удается записать файл " + dir->file("source/desktop/Saldomir.desktop"));
        QCOMPARE(boxes[1].title, QStringLiteral("Запуск?"));
        QVERIFY(!w->isVisible());
    }

    // The folder has content inside it, so removing it as a file fails.
    void copyThatCannotBeDeleted()
    {
        // A folder in the program's place cannot be removed as a file.
        QDir().mkpath(dir->file("target/Saldomir/inside"));
        auto w = window();
        w->show();
        // Yes to the update question leads to the failed deletion.
        answers << QMessageBox::Yes;
        install(*w, dir->file("target"));
        // Box 0 is the update question and box 1 the warning. No start question follows because
        // the install stops.
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes[1].icon, QMessageBox::Warning);
        QCOMPARE(boxes[1].title, QStringLiteral("Ошибка удаления"));
        // The text names only the file name, not the full path.
        QCOMPARE(
            boxes[1].text,
            QStringLiteral("Не удается удалить файл Saldomir.\nВозможно, что программа \"Saldomir\" уже запущена."));
        QVERIFY(QFileInfo(dir->file("target/Saldomir")).isDir());
        QVERIFY(w->isVisible());
        QVERIFY(launched.isEmpty());
    }
};

// QTEST_MAIN creates the application and runs the private slots. The moc include is needed because
// the Q_OBJECT class is defined in this file.
QTEST_MAIN(TstInstallWindow)
#include "tst_installwindow.moc"
