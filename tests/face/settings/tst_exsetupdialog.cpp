// The extended settings dialog driven by its object names: the picture a row's button ends
// up with, the enabling rules, the typed-character filters, the colour choice, and Escape.
#include "face/settings/ExSetupDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>

using namespace sdm;

namespace {

// Runs `drive` on the modal dialog EditExSetup shows, once it is up.
bool editWith(TExSetupPhone &ex, QStringList &groups, const std::function<void(QDialog *)> &drive)
{
    // Stays false if the timer never ran or the dialog was not found, and a warning then follows.
    bool driven = false;
    // A zero-delay timer fires only once EditExSetup's modal loop runs, so the dialog already
    // exists when it is looked up.
    QTimer::singleShot(0, [&] {
        // The QPointer turns null if the dialog is deleted while being driven, so the visibility
        // check below never touches a destroyed object.
        QPointer<QDialog> dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        // A failed check inside drive returns only from drive, so the lines below still run and
        // close the dialog.
        drive(dialog);
        driven = true;
        if (dialog && dialog->isVisible())
            dialog->reject(); // a failed step must not leave the test waiting
    });
    // EditExSetup blocks in the modal loop until the dialog closes and returns whether it was
    // accepted. The phone text passed here is what the label must show.
    const bool accepted = EditExSetup(ex, groups, QStringLiteral("(916) 123-4567 (Дом)"), nullptr);
    if (!driven)
        qWarning("the dialog was not driven");
    return accepted;
}

// A missing name stops the whole run through qFatal, since going on with a null widget would
// crash.
template <typename W>
W *child(QDialog *d, const char *name)
{
    W *w = d->findChild<W *>(QString::fromLatin1(name));
    if (!w)
        qFatal("no %s", name);
    return w;
}

} // namespace

class TestExSetupDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pauseAloneSetsThePicture();
    void controlsFollowTheirBoxes();
    void typedCharactersAreFiltered();
    void groupAndColour();
    void escapeKeepsEverythingOkAddsTheGroup();
};

// A pause alone is enough to switch the row's button picture; clearing the pause goes back to the
// plain picture.
void TestExSetupDialog::pauseAloneSetsThePicture()
{
    TExSetupPhone ex;
    QStringList groups;
    QVERIFY(editWith(ex, groups, [](QDialog *d) {
        QCOMPARE(child<QLabel>(d, "lbPhone")->text(), QStringLiteral("(916) 123-4567 (Дом)"));
        QLineEdit *pause = child<QLineEdit>(d, "edPauseBeforeRequest");
        pause->clear();
        QTest::keyClicks(pause, QStringLiteral("5"));
        QTest::mouseClick(child<QPushButton>(d, "bnOK"), Qt::LeftButton);
    }));
    QCOMPARE(ex.PauseBeforeRequest, 5);
    QCOMPARE(ExSetupPictureName(ex), QStringLiteral("ExSetupPhone1"));

    QVERIFY(editWith(ex, groups, [](QDialog *d) {
        QLineEdit *pause = child<QLineEdit>(d, "edPauseBeforeRequest");
        QCOMPARE(pause->text(), QStringLiteral("5"));
        pause->clear();
        QTest::mouseClick(child<QPushButton>(d, "bnOK"), Qt::LeftButton);
    }));
    // An empty pause field is read as 0.
    QCOMPARE(ex.PauseBeforeRequest, 0);
    QCOMPARE(ExSetupPictureName(ex), QStringLiteral("ExSetupPhone"));
    // OK with no group typed leaves the group list empty.
    QVERIFY(groups.isEmpty());
}

void TestExSetupDialog::controlsFollowTheirBoxes()
{
    TExSetupPhone ex;
    ex.IndividAverage = true;
    // Built directly rather than through EditExSetup, the dialog can be checked without a modal
    // loop.
    ExSetupDialog d(ex, {}, QString());
    const struct
    {
        const char *box;
        std::vector<const char *> controls;
    } groups[] = {
        {"cbIndividual", {"edBalanceLessThen", "edTurnOffLessThen"}},
        {"cbIndividAverage", {"rbCalcAverageDays", "edAverageDays", "rbCalcAverageBegin", "edAverageBegin"}},
        {"cbMultDiv", {"cbOperation", "edConstant"}},
    };
    for (const auto &g : groups) {
        QCheckBox *box = child<QCheckBox>(&d, g.box);
        // Each box is set to the other state and back, so both directions of every rule are tested
        // whatever the box started as.
        for (bool on : {box->isChecked(), !box->isChecked(), box->isChecked()}) {
            box->setChecked(on);
            for (const char *name : g.controls)
                QVERIFY2(child<QWidget>(&d, name)->isEnabled() == on, name);
        }
    }
    // The others stay as they were.
    QVERIFY(child<QWidget>(&d, "edPauseBeforeRequest")->isEnabled());
    // The pause and group controls do not depend on any of these boxes.
    QVERIFY(child<QWidget>(&d, "cbGroup")->isEnabled());
}

void TestExSetupDialog::typedCharactersAreFiltered()
{
    TExSetupPhone ex;
    ex.Individual = true;
    ExSetupDialog d(ex, {}, QString());
    // Decimal edits turn a comma into a point and drop letters; the whole-number edits drop minus,
    // point and comma.
    const struct
    {
        const char *edit;
        const char *typed;
        const char *shown;
    } cases[] = {
        {"edBalanceLessThen", "-1,5ab", "-1.5"},
        {"edBalanceNotChangedMoreThen", "1x0", "10"},
        {"edPauseBeforeRequest", "1-2.5,", "125"},
    };
    for (const auto &c : cases) {
        QLineEdit *edit = child<QLineEdit>(&d, c.edit);
        edit->clear();
        QTest::keyClicks(edit, QString::fromLatin1(c.typed));
        QCOMPARE(edit->text(), QString::fromLatin1(c.shown));
    }
    QTest::keyClick(child<QLineEdit>(&d, "edBalanceLessThen"), Qt::Key_Backspace);
    QCOMPARE(child<QLineEdit>(&d, "edBalanceLessThen")->text(), QStringLiteral("-1."));
    // The text "-1." still reads as -1.
    QCOMPARE(d.result().BalanceLessThen, -1.0);
}

void TestExSetupDialog::groupAndColour()
{
    TExSetupPhone ex;
    ex.Indication = QStringLiteral("Дача");
    ex.AddUrl = QStringLiteral("http://cabinet.invalid/");
    // The list passed in fills the editable group combo, and the current group is preselected.
    ExSetupDialog d(ex, {QStringLiteral("Дача"), QStringLiteral("Работа")}, QString());
    QComboBox *group = child<QComboBox>(&d, "cbGroup");
    QVERIFY(group->isEditable());
    QCOMPARE(group->count(), 2);
    QCOMPARE(group->currentText(), QStringLiteral("Дача"));

    QColor offered;
    d.setColorChooser([&](const QColor &current, QWidget *) {
        offered = current;
        return QColor(0x11, 0x22, 0x33);
    });
    QTest::mouseClick(child<QPushButton>(&d, "bnGroupColor"), Qt::LeftButton);
    // With no colour stored, black is offered.
    QCOMPARE(offered, QColor(Qt::black));
    QCOMPARE(child<QPushButton>(&d, "bnGroupColor")->palette().color(QPalette::ButtonText), QColor(0x11, 0x22, 0x33));
    group->setCurrentText(QStringLiteral(" Бассейн "));
    child<QPlainTextEdit>(&d, "memoDescription")->setPlainText(QStringLiteral("раз\nдва"));

    const TExSetupPhone r = d.result();
    // Red sits in the low byte: red 0x11, green 0x22 and blue 0x33 give 0x332211.
    QCOMPARE(r.IndicColor, 0x332211); // blue-green-red
    QCOMPARE(r.Indication, QStringLiteral("Бассейн"));
    // Line breaks are stored as the literal #13#10 marker.
    QCOMPARE(r.PhoneDescription, QStringLiteral("раз#13#10два"));
    // AddUrl has no control in the dialog and is carried through unchanged.
    QCOMPARE(r.AddUrl, ex.AddUrl);

    // A cancelled colour question keeps the colour.
    d.setColorChooser([](const QColor &, QWidget *) { return QColor(); });
    QTest::mouseClick(child<QPushButton>(&d, "bnGroupColor"), Qt::LeftButton);
    QCOMPARE(d.result().IndicColor, 0x332211);
}

void TestExSetupDialog::escapeKeepsEverythingOkAddsTheGroup()
{
    TExSetupPhone ex;
    ex.Individual = true;
    ex.BalanceLessThen = 10;
    const TExSetupPhone before = ex;
    QStringList groups{QStringLiteral("Дача")};
    // Escape in an edit closes the dialog as rejected, so the box, the group and the group list
    // all stay as they were.
    QVERIFY(!editWith(ex, groups, [](QDialog *d) {
        child<QCheckBox>(d, "cbIgnoreAutoRequest")->setChecked(true);
        child<QComboBox>(d, "cbGroup")->setCurrentText(QStringLiteral("Новая"));
        QTest::keyClick(child<QLineEdit>(d, "edBalanceLessThen"), Qt::Key_Escape);
        QVERIFY(!d->isVisible());
    }));
    QCOMPARE(ex, before);
    QCOMPARE(groups, QStringList{QStringLiteral("Дача")});

    // OK with a new group adds it to the list in order.
    QVERIFY(editWith(ex, groups, [](QDialog *d) {
        child<QComboBox>(d, "cbGroup")->setCurrentText(QStringLiteral("Авто"));
        QTest::mouseClick(child<QPushButton>(d, "bnOK"), Qt::LeftButton);
    }));
    // An accepted new group is inserted in sorted order, ahead of the existing one here.
    QCOMPARE(groups, (QStringList{QStringLiteral("Авто"), QStringLiteral("Дача")}));
}

QTEST_MAIN(TestExSetupDialog)
#include "tst_exsetupdialog.moc"
