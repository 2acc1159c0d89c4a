// The settings window driven offscreen by object name: an account added on the rows page
// and saved, refused values that leave both files as they were, Cancel, the enabling
// rules, parameter sets, moving rows, and the texts that follow the values.
#include "app/AppContext.h"
#include "app/SettingsSave.h"
#include "face/settings/PhoneRowsModel.h"
#include "face/settings/ProxyDialog.h"
#include "face/settings/SetupPluginPages.h"
#include "face/settings/SetupTexts.h"
#include "face/settings/SetupWindow.h"
#include "query/JsPluginFile.h"
#include "support/FixedClock.h"
#include "support/TestSupport.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTimeEdit>
#include <QTimer>
#include <QtTest>

using namespace sdm;

namespace {

// Fixture for one test: a temporary work directory, an AppContext rooted in it, and a count of the
// window's save callbacks. Each test builds its own, so files written by one test never reach
// another.
struct Program
{
    // Holds phones.ini, Options.ini and any plugin or export files a test writes; the tests read
    // them back byte for byte.
    sdmtest::TempWorkDir dir;
    AppContext ctx;
    // Incremented by the hooks' saved callback; tests expect 1 after an accepted or partly failed
    // save and 0 after refused values.
    int saves = 0;

    Program()
    {
        // workDir is set first, before the ini paths below are built with ctx.path, and it gets a
        // trailing slash.
        ctx.workDir = dir.path() + QLatin1Char('/');
        ctx.catalogue.unical_ChangeStaticOperators();
        ctx.optionsIni.setFileName(ctx.path(QStringLiteral("Options.ini")));
        // Five phone rows: the table model is expected to show 5 rows, and the drag test fills
        // rows 0 to 4.
        ctx.phones.setPhoneCount(5);
        ctx.phones.LoadPhonesInfoFromIni(ctx.path(QStringLiteral("phones.ini")), 5, ctx.catalogue.regionResolver());
        // The options start with Periodical set; enablingRules then switches to the Task button to
        // check what that disables.
        ctx.options.Periodical = true;
    }

    // Raw bytes, so a test can check that a refused save left a file exactly as it was.
    QByteArray file(const char *name) const { return sdmtest::readBytes(ctx.path(QLatin1String(name))); }

    // Builds the callbacks TfrmSetup is given; tests can replace single members, as the plugin
    // test does with chooseOperator.
    SetupWindowHooks hooks()
    {
        SetupWindowHooks h;
        // Captures this, so the hooks must not outlive the Program that made them.
        h.saved = [this] { ++saves; };
        // The operator dialog's part: the row takes the first operator of the list.
        h.chooseOperator = [this](PhoneSettings &rows, int n, QWidget *) {
            // Needs a non-empty operator list, since front() is taken; returning true reports the
            // choice as made.
            rows.editRow(n).Region = ctx.catalogue.editionOperators().front().ShortName;
            return true;
        };
        return h;
    }
};

// Looks a widget up by its Qt object name; the warning puts the missing name in the test log
// before the caller uses the null pointer.
template <typename T>
T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QLatin1String(name));
    if (!c)
        qWarning() << "no" << name;
    return c;
}

// Takes the name of a QPushButton; click() emits clicked at once, so the button's work has run
// when this returns.
void click(QWidget *w, const char *name) { child<QPushButton>(w, name)->click(); }

// Closes the window's open message box (the save's answer) and tells its text.
QString closeMessage(QWidget *w)
{
    // Returns an empty string when no box with that object name exists, so comparing the result
    // with QString() asserts that no message was shown.
    auto *box = w->findChild<QMessageBox *>(QStringLiteral("messageBox"));
    if (!box)
        return QString();
    const QString text = box->text();
    box->close();
    // Flushes pending deferred deletions, so a box queued for deleteLater is gone before the next
    // findChild.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return text;
}

// Answers the next question box with `button` as soon as it shows.
void answerNextQuestion(QMessageBox::StandardButton button)
{
    // The zero-delay timer runs only once an event loop spins, which happens inside the question
    // box's modal loop, so this must be called before the click that opens the box. It clicks
    // `button` on whichever visible top-level QMessageBox it finds.
    QTimer::singleShot(0, [button] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
                box->button(button)->click();
    });
}

// Monitor is checked first because a row switched off is not editable (see enablingRules), so the
// later setData calls would fail on such a row. Each call is wrapped in QVERIFY, so a refusal
// fails the test.
void typeAccount(QAbstractItemModel *m, int row, const QString &login, const QString &password)
{
    QVERIFY(m->setData(m->index(row, PhoneRowsModel::Monitor), Qt::Checked, Qt::CheckStateRole));
    QVERIFY(m->setData(m->index(row, PhoneRowsModel::Login), login));
    QVERIFY(m->setData(m->index(row, PhoneRowsModel::Password), password));
    QVERIFY(m->setData(m->index(row, PhoneRowsModel::Alias), QStringLiteral("Дом")));
}

} // namespace

// Each slot builds its own Program and window offscreen and drives the widgets through their
// object names.
class TstSetupWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Model row 1 becomes the program's row 2 after the save: the table counts from 0, ctx.phones
    // from 1.
    void addAnAccountAndSave()
    {
        Program p;
        TfrmSetup w(p.ctx, p.hooks());
        w.loadFromProgram();
        w.show();
        // sgPhones is the rows page's table; its model carries Monitor, Login, Password, Alias,
        // Operator and Tray columns.
        auto *view = child<QTableView>(&w, "sgPhones");
        QAbstractItemModel *m = view->model();
        QCOMPARE(m->rowCount(), 5);
        typeAccount(m, 1, QStringLiteral("9161234567"), QStringLiteral("secret"));
        // The password never shows in the clear.
        QCOMPARE(m->index(1, PhoneRowsModel::Password).data().toString(), QStringLiteral("******"));
        // Clicking the Operator cell runs the chooseOperator hook, which writes the first
        // catalogue operator into that row.
        view->clicked(m->index(1, PhoneRowsModel::Operator));
        QCOMPARE(m->index(1, PhoneRowsModel::Operator).data().toString(),
                 p.ctx.catalogue.editionOperators().front().ShortName);
        // The program's rows change only with the save.
        QVERIFY(p.ctx.phones.row(2).Number.isEmpty());

        // Index 2 is stored as cbRefreshTime=2; textsFollowTheValues shows that this entry means 5
        // hours.
        child<QComboBox>(&w, "cbRefreshTime")->setCurrentIndex(2);
        // OK validates, saves both files, calls the saved hook and accepts the dialog.
        click(&w, "bnOK");
        QCOMPARE(closeMessage(&w), QString());
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(p.saves, 1);
        QCOMPARE(p.ctx.phones.row(2).Number, QStringLiteral("9161234567"));
        QCOMPARE(p.ctx.phones.row(2).Password, QStringLiteral("secret"));
        QCOMPARE(p.ctx.options.cbRefreshTime, 2);
        // The login is written to phones.ini in the clear, while the password is not.
        QVERIFY(p.file("phones.ini").contains("9161234567"));
        QVERIFY(!p.file("phones.ini").contains("secret")); // stored scrambled
        QVERIFY(p.file("Options.ini").contains("cbRefreshTime=2"));
    }

    // A plugin added on the plugin pages must be known to the catalogue when OK saves, so a row
    // may name its operator.
    void aPluginOperatorAddedInTheWindowIsKnownToTheSave()
    {
        Program p;
        TJsPluginFile js;
        js.FullName = QStringLiteral("Новый оператор");
        js.ShortName = QStringLiteral("НовОп");
        js.Body = QStringList{QStringLiteral("Result = 1;")};
        // Writes a one-line script plugin with short name НовОп into the work directory for the
        // add button to pick up.
        js.SaveToFile(p.dir.file(QStringLiteral("new.jssdm")));

        SetupWindowHooks hooks = p.hooks();
        // Unlike the default hook, this one names the new plugin's operator rather than the first
        // built-in one.
        hooks.chooseOperator = [](PhoneSettings &rows, int n, QWidget *) {
            rows.editRow(n).Region = QStringLiteral("НовОп");
            return true;
        };
        TfrmSetup w(p.ctx, hooks);
        w.loadFromProgram();
        w.show();
        auto *pages = w.findChild<SetupPluginPages *>();
        QVERIFY(pages);
        // Replaces the file dialog: the add button gets the path of the file written above.
        pages->chooseFile = [&](const QString &) { return p.dir.file(QStringLiteral("new.jssdm")); };
        // The spy is made before the click; if pluginAdded was already emitted during the click,
        // the wait is skipped, otherwise it waits up to 30 seconds.
        QSignalSpy added(pages, &SetupPluginPages::pluginAdded);
        click(&w, "bnAddOperatorPlugin");
        if (added.isEmpty())
            QVERIFY(added.wait(30000));
        QCOMPARE(pages->lists().operators.size(), std::size_t(1));

        auto *view = child<QTableView>(&w, "sgPhones");
        QAbstractItemModel *m = view->model();
        typeAccount(m, 0, QStringLiteral("9161234567"), QStringLiteral("secret"));
        view->clicked(m->index(0, PhoneRowsModel::Operator));
        click(&w, "bnOK");
        QCOMPARE(closeMessage(&w), QString());
        QCOMPARE(w.result(), int(QDialog::Accepted));
        // Model row 0 is the program's row 1.
        QCOMPARE(p.ctx.phones.row(1).Region, QStringLiteral("НовОп"));
        QVERIFY(p.ctx.catalogue.ShortNameExists(QStringLiteral("НовОп")));
    }

    // The options are saved and applied before the plugin list is written. When that write fails,
    // an error shows and the dialog stays unaccepted, but the new refresh index and the saved
    // callback remain.
    void aFailedPluginListSaveStillAppliesTheSavedSettings()
    {
        Program p;
        TJsPluginFile js;
        js.FullName = QStringLiteral("Оператор");
        js.ShortName = QStringLiteral("Op");
        js.Body = QStringList{QStringLiteral("Result = 1;")};
        js.SaveToFile(p.dir.file(QStringLiteral("op.jssdm")));

        TfrmSetup w(p.ctx, p.hooks());

        w.loadFromProgram();
        w.show();
        auto *pages = w.findChild<SetupPluginPages *>();
        pages->chooseFile = [&](const QString &) { return p.dir.file(QStringLiteral("op.jssdm")); };
        click(&w, "bnAddOperatorPlugin");
        QCOMPARE(pages->lists().operators.size(), std::size_t(1));
        // A folder in the place of Operators.ini: its save fails after the options were saved.
        QVERIFY(QDir(p.dir.path()).mkpath(QStringLiteral("Operators.ini/keep")));
        child<QComboBox>(&w, "cbRefreshTime")->setCurrentIndex(2);
        click(&w, "bnOK");
        QVERIFY(!closeMessage(&w).isEmpty());
        QCOMPARE(p.ctx.options.cbRefreshTime, 2);
        QCOMPARE(p.saves, 1);
        // The window was not accepted: the failure leaves it open after the message.
        QVERIFY(w.result() != int(QDialog::Accepted));
    }

    // Three values are refused in turn, a repeated login, a 16-character password and a web
    // password with a space; then Cancel. Both files and the save count stay as they were.
    void refusedValuesLeaveTheFilesAsTheyWere()
    {
        // Saves row 1 with login 9161234567 before the window opens, so the window's model row 0
        // holds it when loaded; the block ends the edited copy's life.
        Program p;
        {
            PhoneSettings rows = RowsForEditing(p.ctx);
            rows.editRow(1).Number = QStringLiteral("9161234567");
            rows.editRow(1).Password = QStringLiteral("pw");
            rows.editRow(1).Region = p.ctx.catalogue.editionOperators().front().ShortName;
            rows.editRow(1).Monitor = true;
            SaveSettings(p.ctx, rows, p.ctx.options);
        }
        // Snapshots taken after the setup save, so any later write by the window would change
        // them.
        const QByteArray phones = p.file("phones.ini"), options = p.file("Options.ini");
        TfrmSetup w(p.ctx, p.hooks());
        w.loadFromProgram();
        w.show();
        QAbstractItemModel *m = child<QTableView>(&w, "sgPhones")->model();
        // The same login twice.
        typeAccount(m, 2, QStringLiteral("9161234567"), QStringLiteral("pw"));
        w.findChild<QTableView *>(QStringLiteral("sgPhones"))->clicked(m->index(2, PhoneRowsModel::Operator));
        click(&w, "bnOK");
        // lastMessage is printed only if the check fails, showing what the window said instead.
        QVERIFY2(closeMessage(&w).startsWith(QStringLiteral("Логин 9161234567 повторяется.")),
                 qPrintable(w.lastMessage()));
        // A refusal keeps the window open, turns to the page holding the bad value and selects the
        // offending row.
        QVERIFY(w.isVisible());
        QCOMPARE(w.currentPage(), SetupPage::Phones);
        QCOMPARE(child<QTableView>(&w, "sgPhones")->currentIndex().row(), 2);

        // A 16-character password.
        QVERIFY(m->setData(m->index(2, PhoneRowsModel::Login), QStringLiteral("9161234568")));
        QVERIFY(m->setData(m->index(2, PhoneRowsModel::Password), QStringLiteral("1234567890123456")));
        // Apply runs the same checks as OK.
        click(&w, "bnApply");
        QCOMPARE(closeMessage(&w),
                 QStringLiteral("Длина пароля не должна превышать 15 символов. Длина данного пароля: 16"));

        // The web server with a password of a blank.
        QVERIFY(m->setData(m->index(2, PhoneRowsModel::Password), QStringLiteral("pw")));
        child<QCheckBox>(&w, "WWWEnabled")->setChecked(true);
        child<QLineEdit>(&w, "edWWWPassword")->setText(QStringLiteral("a b"));
        click(&w, "bnApply");
        QCOMPARE(closeMessage(&w),
                 QStringLiteral("В пароле присутствуют недопустимые символы. Используйте только англ.буквы и цифры"));
        QCOMPARE(w.currentPage(), SetupPage::WWW);
        QCOMPARE(w.focusWidget(), child<QWidget>(&w, "edWWWPassword"));

        // No refusal touched a file or reached the saved hook.
        QCOMPARE(p.file("phones.ini"), phones);
        QCOMPARE(p.file("Options.ini"), options);
        QCOMPARE(p.saves, 0);

        // Cancel drops the edits; the next opening shows the file's rows.
        click(&w, "bnCancel");
        QCOMPARE(p.file("phones.ini"), phones);
        // Reloading takes the program's rows again, so model row 2, typed but never saved, is
        // empty.
        w.loadFromProgram();
        QVERIFY(m->index(2, PhoneRowsModel::Login).data().toString().isEmpty());
    }

    // Which widgets enable or disable one another, and which boxes exist for the column set.
    void enablingRules()
    {
        Program p;
        TfrmSetup w(p.ctx, p.hooks());
        w.loadFromProgram();
        w.show();
        QAbstractItemModel *m = child<QTableView>(&w, "sgPhones")->model();
        // A row switched off keeps its values but cannot be edited.
        typeAccount(m, 0, QStringLiteral("9001"), QStringLiteral("pw"));
        QVERIFY(m->flags(m->index(0, PhoneRowsModel::Login)) & Qt::ItemIsEditable);
        QVERIFY(m->setData(m->index(0, PhoneRowsModel::Monitor), Qt::Unchecked, Qt::CheckStateRole));
        // Unchecking Monitor removes ItemIsEnabled from the Login cell, while the next line shows
        // the text stays.
        QVERIFY(!(m->flags(m->index(0, PhoneRowsModel::Login)) & Qt::ItemIsEnabled));
        QCOMPARE(m->index(0, PhoneRowsModel::Login).data().toString(), QStringLiteral("9001"));

        // With Task chosen the refresh period combo is off, and each task time follows its own
        // checkbox.
        child<QRadioButton>(&w, "Task")->setChecked(true);
        QVERIFY(!child<QComboBox>(&w, "cbRefreshTime")->isEnabled());
        QVERIFY(child<QCheckBox>(&w, "cbTask1")->isEnabled());
        QVERIFY(!child<QTimeEdit>(&w, "dtTask1")->isEnabled());
        child<QCheckBox>(&w, "cbTask1")->setChecked(true);
        QVERIFY(child<QTimeEdit>(&w, "dtTask1")->isEnabled());

        // SmtpServer depends on SendMail alone; the SMTP password field needs MailAuth as well.
        child<QCheckBox>(&w, "SendMail")->setChecked(true);
        child<QCheckBox>(&w, "MailAuth")->setChecked(false);
        QVERIFY(child<QLineEdit>(&w, "SmtpServer")->isEnabled());
        QVERIFY(!child<QLineEdit>(&w, "edSmtpPassword")->isEnabled());
        child<QCheckBox>(&w, "MailAuth")->setChecked(true);
        QVERIFY(child<QLineEdit>(&w, "edSmtpPassword")->isEnabled());

        // Every column of the file has its box.
        for (const QString &key : ColumnKeys())
            QVERIFY2(w.findChild<QCheckBox *>(key), qPrintable(key));
        // The balance column cannot be switched off.
        auto *balance = child<QCheckBox>(&w, "cbBalance");
        // A real click is used because the box stays checked even against a user's click.
        balance->click();
        QVERIFY(balance->isChecked());
    }

    // Parameter sets are named sections in Options.ini; ParamSet/Current records the chosen one.
    void parameterSets()
    {
        Program p;
        TfrmSetup w(p.ctx, p.hooks());
        w.loadFromProgram();
        w.show();
        auto *sets = child<QComboBox>(&w, "cbParamSet");
        // An empty name is refused with a message and nothing is stored.
        sets->setEditText(QString());
        click(&w, "bnSaveParamSet");
        QCOMPARE(closeMessage(&w), QStringLiteral("Введите название набора параметров"));

        child<QCheckBox>(&w, "cbSMS")->setCheckState(Qt::Checked);
        sets->setEditText(QStringLiteral("Минимум"));
        click(&w, "bnSaveParamSet");
        QCOMPARE(closeMessage(&w), QStringLiteral("Набор параметров \"Минимум\" сохранен"));
        // The section name is "ParamSet: " followed by the set's name.
        QVERIFY(p.ctx.optionsIni.sectionExists(QStringLiteral("ParamSet: Минимум")));
        QCOMPARE(p.ctx.optionsIni.readString(QStringLiteral("ParamSet"), QStringLiteral("Current")),
                 QStringLiteral("Минимум"));

        // The same name again asks first; No keeps the stored set.
        child<QCheckBox>(&w, "cbSMS")->setCheckState(Qt::Unchecked);
        sets->setEditText(QStringLiteral("Минимум"));
        answerNextQuestion(QMessageBox::No);
        click(&w, "bnSaveParamSet");
        QCOMPARE(LoadParamSet(p.ctx.optionsIni, QStringLiteral("ParamSet: Минимум")).value(QStringLiteral("cbSMS")), 1);

        // Choosing it loads its boxes; deleting the current one empties ParamSet/Current.
        sets->setCurrentIndex(sets->findText(QStringLiteral("Минимум")));
        sets->activated(sets->currentIndex());
        QCOMPARE(child<QCheckBox>(&w, "cbSMS")->checkState(), Qt::Checked);
        // The delete asks first; Yes removes the section and clears ParamSet/Current, as it was
        // the current set.
        answerNextQuestion(QMessageBox::Yes);
        click(&w, "bnDeleteParamSet");
        QVERIFY(!p.ctx.optionsIni.sectionExists(QStringLiteral("ParamSet: Минимум")));
        QVERIFY(p.ctx.optionsIni.readString(QStringLiteral("ParamSet"), QStringLiteral("Current")).isEmpty());
    }

    // Rows reorder by drag and drop within the model, and the tray shows at most one account, the
    // minimal value, or nothing.
    void rowsMoveByDragAndTheTrayIsOneChoice()
    {
        Program p;
        TfrmSetup w(p.ctx, p.hooks());
        w.loadFromProgram();
        w.show();
        auto *view = child<QTableView>(&w, "sgPhones");
        auto *m = qobject_cast<PhoneRowsModel *>(view->model());
        // Logins 9001 to 9005 in model rows 0 to 4, so the order after a move can be read off.
        for (int r = 0; r < 5; ++r)
            typeAccount(m, r, QStringLiteral("900%1").arg(r + 1), QStringLiteral("pw"));
        // Row 5 dropped on row 2: the old rows 2, 3, 4 become 3, 4, 5.
        std::unique_ptr<QMimeData> drag(m->mimeData({m->index(4, PhoneRowsModel::Number)}));
        // Row and column -1 with a valid parent means dropped onto that item: row 4 moves to row 1
        // and rows 1 to 3 shift down one.
        m->dropMimeData(drag.get(), Qt::MoveAction, -1, -1, m->index(1, PhoneRowsModel::Number));
        QStringList logins;
        for (int r = 0; r < 5; ++r)
            logins << m->index(r, PhoneRowsModel::Login).data().toString();
        QCOMPARE(logins, (QStringList{"9001", "9005", "9002", "9003", "9004"}));
        drag.reset(m->mimeData({m->index(2, PhoneRowsModel::Number)}));
        // Dropping a row on itself leaves the order as it was: 9002 stays in row 2.
        m->dropMimeData(drag.get(), Qt::MoveAction, -1, -1, m->index(2, PhoneRowsModel::Number));
        QCOMPARE(m->index(2, PhoneRowsModel::Login).data().toString(), QStringLiteral("9002"));

        // One account in the tray, the smallest value, or nothing.
        QVERIFY(m->setData(m->index(3, PhoneRowsModel::Tray), Qt::Checked, Qt::CheckStateRole));
        // Checking a second row's Tray box clears the first's, so only row 1 remains checked.
        QVERIFY(m->setData(m->index(1, PhoneRowsModel::Tray), Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(m->index(3, PhoneRowsModel::Tray).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        // A row in the tray means the "nothing" choice is off.
        QVERIFY(!child<QRadioButton>(&w, "rbTrayShowNothing")->isChecked());
        // Choosing the minimal value clears the row's tray mark, and editedOptions reports the
        // choice before any save.
        child<QRadioButton>(&w, "rbTrayShowMinimal")->setChecked(true);
        QCOMPARE(m->index(1, PhoneRowsModel::Tray).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QVERIFY(w.editedOptions().rbTrayShowMinimal);
    }

    // The account list out to a file and back through the rows page's buttons; a file that is
    // no list leaves the rows as they were and asks nothing.
    void accountListOutAndBack()
    {
        Program p;
        TfrmSetup w(p.ctx, p.hooks());
        w.loadFromProgram();
        w.show();
        QAbstractItemModel *m = child<QTableView>(&w, "sgPhones")->model();
        typeAccount(m, 0, QStringLiteral("9001"), QStringLiteral("pw"));
        typeAccount(m, 3, QStringLiteral("9004"), QStringLiteral("pw"));
        QString file = p.dir.file(QStringLiteral("list"));
        int questions = 0;
        // The file dialog is replaced; its bool argument is ignored and the current value of file
        // is returned, with the window adding the extension.
        w.chooseFile = [&file](bool, const QString &) { return file; };
        w.askUser = [&questions](const QString &) {
            ++questions;
            return false; // do not open the exported file
        };
        // file is reset each time, so both exports share the base name and differ only by .csv and
        // .xlsx.
        for (const char *button : {"bnSavePhonesToCsv", "bnSavePhonesToExcel"}) {
            file = p.dir.file(QStringLiteral("list"));
            click(&w, button);
            QVERIFY2(closeMessage(&w).isEmpty(), qPrintable(w.lastMessage()));
        }
        // One question per export, each answered false so nothing is opened.
        QCOMPARE(questions, 2); // "Экспорт успешно завершен!" with its offer to open
        QVERIFY(QFile::exists(p.dir.file(QStringLiteral("list.csv"))));
        QVERIFY(QFile::exists(p.dir.file(QStringLiteral("list.xlsx"))));

        // Back in: the two accounts fill rows 1 and 2, without passwords from the text file.
        w.askUser = [](const QString &) { return true; };
        file = p.dir.file(QStringLiteral("list.csv"));
        click(&w, "bnLoadPhonesFromCSV");
        // The message reports the count of accounts read: 2.
        QVERIFY(closeMessage(&w).contains(QStringLiteral("2")));
        // The accounts from model rows 0 and 3 come back in rows 0 and 1, so row 3 is empty; the
        // text file carries no passwords.
        QCOMPARE(m->index(1, PhoneRowsModel::Login).data().toString(), QStringLiteral("9004"));
        QVERIFY(m->index(1, PhoneRowsModel::Password).data().toString().isEmpty());
        QVERIFY(m->index(3, PhoneRowsModel::Login).data().toString().isEmpty());
        file = p.dir.file(QStringLiteral("list.xlsx"));
        // The workbook import gives the same rows as the text file.
        click(&w, "bnLoadPhonesFromExcel");
        closeMessage(&w);
        QCOMPARE(m->index(1, PhoneRowsModel::Login).data().toString(), QStringLiteral("9004"));

        questions = 0;
        w.askUser = [&questions](const QString &) {
            ++questions;
            return true;
        };
        // Not a workbook: the import shows an error before any question, and the rows stay.
        sdmtest::writeBytes(p.dir.file(QStringLiteral("bad.xlsx")), "no workbook");
        file = p.dir.file(QStringLiteral("bad.xlsx"));
        click(&w, "bnLoadPhonesFromExcel");
        QVERIFY(!closeMessage(&w).isEmpty());
        QCOMPARE(questions, 0);
        QCOMPARE(m->index(0, PhoneRowsModel::Login).data().toString(), QStringLiteral("9001"));
    }

    // The proxy dialog keeps its choice in Options.ini at once, the password scrambled.
    void proxyDialog()
    {
        // Built on its own, without the settings window.
        Program p;
        ProxyDialog d(p.ctx);
        // Choosing no proxy disables the host field.
        child<QRadioButton>(&d, "rbProxyNone")->setChecked(true);
        QVERIFY(!child<QLineEdit>(&d, "edProxyHost")->isEnabled());
        child<QRadioButton>(&d, "rbProxyManual")->setChecked(true);
        child<QLineEdit>(&d, "edProxyHost")->setText(QStringLiteral("proxy.local:3128"));
        child<QCheckBox>(&d, "cbProxyAuth")->setChecked(true);
        child<QLineEdit>(&d, "edProxyUser")->setText(QStringLiteral("user"));
        child<QLineEdit>(&d, "edProxyPassword")->setText(QStringLiteral("Prx-secret-77"));
        // Set before the OK click, since the dialog asks a question before accepting.
        answerNextQuestion(QMessageBox::Ok); // "Перезагрузить"
        child<QPushButton>(&d, "bnProxyOK")->click();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(p.ctx.proxy.Proxy_Type, QStringLiteral("Manual"));
        // The port is taken from the host:port text.
        QCOMPARE(p.ctx.proxy.manualPort(), 3128);
        const QByteArray file = p.file("Options.ini");
        QVERIFY(file.contains("proxy.local:3128"));
        QVERIFY(!file.contains("Prx-secret-77"));
        // Decoding with DefaultPassCodec gives back the typed password, so the file holds it only
        // in encoded form.
        QCOMPARE(LoadProxyOptions(p.ctx.optionsIni, DefaultPassCodec()).ProxyPassword, QStringLiteral("Prx-secret-77"));
    }

    // Pure text helpers first, then the same texts in live widgets.
    void textsFollowTheValues()
    {
        // before joined to unit with a space: for 0 before is empty, hence the leading space; for
        // other hours the number is absent and only the word form changes, as with 3 and 4 giving
        // часа, 5 and 12 часов, and 24 часа.
        const QList<QPair<int, QString>> periods{
            {0, " Только ручной запрос"}, {1, "Каждый час"},    {3, "Каждые часа"}, {4, "Каждые часа"},
            {5, "Каждые часов"},          {12, "Каждые часов"}, {24, "Каждые часа"}};
        for (const auto &[hours, words] : periods) {
            const PeriodWords w = RefreshPeriodWords(hours);
            QCOMPARE(w.before + QLatin1Char(' ') + w.unit, words);
        }
        // Port 80 is left out of the address; any other port is written after a colon.
        QCOMPARE(WebServerAddress(QStringLiteral("10.0.0.5"), 80), QStringLiteral("http://10.0.0.5/"));
        QCOMPARE(WebServerAddress(QStringLiteral("10.0.0.5"), 19778), QStringLiteral("http://10.0.0.5:19778/"));

        Program p;
        TfrmSetup w(p.ctx, p.hooks());
        w.loadFromProgram();
        // Index 2 is 5 hours, so the unit label reads часов as in the table above.
        child<QComboBox>(&w, "cbRefreshTime")->setCurrentIndex(2); // 5 hours
        QCOMPARE(child<QLabel>(&w, "lblPeriodUnit")->text(), QStringLiteral("часов"));
        // The address label follows the port field as it is edited.
        child<QLineEdit>(&w, "edWWWPort")->setText(QStringLiteral("8080"));
        QVERIFY(child<QLabel>(&w, "lblWWWAddress")->text().endsWith(QStringLiteral(":8080/")));
    }
};

// QTEST_MAIN with widgets in use needs a QApplication, not a core one.
QTEST_MAIN(TstSetupWindow)
#include "tst_setupwindow.moc"
