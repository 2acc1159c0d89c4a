/*
 * Builds and runs the extended settings dialog for one account. Values come in through
 * ExSetupFormOf, are spread over the controls, and go back out through form and ApplyExSetupForm
 * onto the record the dialog was built from. Three check boxes enable or disable their own groups
 * of controls. The number edits get a key filter, and the group colour is kept as a TColor and
 * chosen through a replaceable function. EditExSetup ties these together and adds the chosen group
 * name to the caller's list.
 */
#include "face/settings/ExSetupDialog.h"

#include "face/table/BalanceCells.h"
#include "util/SdmError.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace sdm {

namespace {

// Refuses or replaces typed characters as FilterTypedChar says; pasted text is converted
// when the dialog closes.
class NumberKeyFilter : public QObject
{
public:
    // The filter is parented to the edit it watches, so it is deleted together with that edit.
    NumberKeyFilter(NumberKeys keys, QObject *parent) : QObject(parent), m_keys(keys) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only key presses carrying exactly one character are judged; other events, and keys with
        // no text or several characters, pass to the edit unchanged.
        if (event->type() != QEvent::KeyPress)
            return false;
        const QString text = static_cast<QKeyEvent *>(event)->text();
        if (text.size() != 1)
            return false;
        // A null result refuses the key and the same character lets the edit handle it. Any other
        // character is inserted in its place at the cursor, as QLineEdit::insert does, and the
        // original key is swallowed.
        const QChar c = FilterTypedChar(m_keys, text.front());
        if (c.isNull())
            return true;
        if (c == text.front())
            return false;
        // When the watched object is not a line edit, a replaced key is swallowed with nothing
        // inserted.
        if (auto *edit = qobject_cast<QLineEdit *>(watched))
            edit->insert(QString(c));
        return true;
    }

private:
    NumberKeys m_keys;
};

// Returns the same pointer with its own type, so a widget can be created, named and stored in one
// expression.
template <typename W>
W *named(W *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Typed keys are filtered, but pasted text goes in as it is and is converted only when the
// dialog's values are taken.
QLineEdit *numberEdit(const char *name, NumberKeys keys, int width, QWidget *parent)
{
    auto *edit = named(new QLineEdit(parent), name);
    edit->setFixedWidth(width);
    edit->installEventFilter(new NumberKeyFilter(keys, edit));
    return edit;
}

QLineEdit *plainEdit(const char *name, int width, QWidget *parent)
{
    auto *edit = named(new QLineEdit(parent), name);
    edit->setFixedWidth(width);
    return edit;
}

// The trailing stretch keeps the widgets packed against the left edge of the row.
QHBoxLayout *row(std::initializer_list<QWidget *> widgets)
{
    auto *layout = new QHBoxLayout;
    for (QWidget *w : widgets)
        layout->addWidget(w);
    layout->addStretch(1);
    return layout;
}

QLabel *label(const QString &text, QWidget *parent) { return new QLabel(text, parent); }

} // namespace

ExSetupDialog::ExSetupDialog(const TExSetupPhone &ex, const QStringList &groupNames, const QString &phoneHumanInfo,
                             QWidget *parent)
    : QDialog(parent), m_original(ex),
      m_chooseColor([](const QColor &current, QWidget *owner) { return QColorDialog::getColor(current, owner); })
{
    setObjectName(QStringLiteral("frmExSetupPhone"));
    setWindowTitle(QStringLiteral("Дополнительная настройка телефона"));
    auto *main = new QVBoxLayout(this);

    auto *phone = named(new QLabel(phoneHumanInfo, this), "lbPhone");
    QFont bold = phone->font();
    bold.setBold(true);
    phone->setFont(bold);
    main->addLayout(row({label(QStringLiteral("Телефон:"), this), phone}));

    auto *balloon
        = new QGroupBox(QStringLiteral("Показывать во всплывающем окне (при подведении мышки к иконке)"), this);
    auto *balloonRow = new QHBoxLayout(balloon);
    // Index i of these two arrays becomes m_show[i], and that index is the showInBallon value read
    // and written below.
    const char *const showNames[4] = {"rbShowBalance", "rbShowSpendBalance", "rbShowMinutes", "rbShowInternet"};
    const QString showTexts[4] = {QStringLiteral("Баланс"), QStringLiteral("Израсходовано"), QStringLiteral("Минуты"),
                                  QStringLiteral("Интернет")};
    for (int i = 0; i < 4; ++i) {
        // All four radio buttons share the group box as parent, so Qt's auto-exclusivity lets only
        // one of them be checked.
        m_show[i] = named(new QRadioButton(showTexts[i], balloon), showNames[i]);
        balloonRow->addWidget(m_show[i]);
    }
    balloonRow->addStretch(1);
    main->addWidget(balloon);

    m_ignoreAutoRequest = named(
        new QCheckBox(QStringLiteral("Игнорировать расписание запросов (запросы производить только вручную)"), this),
        "cbIgnoreAutoRequest");
    m_ignoreZerroIsError = named(
        new QCheckBox(QStringLiteral("Игнорировать общую настройку \"Воспринимать нулевой баланс как ошибку\""), this),
        "cbIgnoreZerroIsError");
    m_ignoreForTotalSumm
        = named(new QCheckBox(QStringLiteral("Игнорировать при подсчете суммарного баланса и \"израсходовано\""), this),
                "cbIgnoreForTotalSumm");
    m_ignoreForMinBalanceInTray
        = named(new QCheckBox(QStringLiteral("Игнорировать при показе минимального баланса в трее"), this),
                "cbIgnoreForMinBalanceInTray");
    for (QCheckBox *box :
         {m_ignoreAutoRequest, m_ignoreZerroIsError, m_ignoreForTotalSumm, m_ignoreForMinBalanceInTray})
        main->addWidget(box);

    // This edit accepts digits only; the balance limit and the not-changed limit use the decimal
    // filter, and the remaining edits take any text.
    m_pause = numberEdit("edPauseBeforeRequest", NumberKeys::Digits, 50, this);
    main->addLayout(row({label(QStringLiteral("Пауза перед запросом по этому телефону (0 - без паузы)"), this), m_pause,
                         label(QStringLiteral("секунд"), this)}));

    auto *marks = new QGroupBox(QStringLiteral("Подсвечивать информацию о балансе:"), this);
    auto *marksGrid = new QGridLayout(marks);
    m_individual
        = named(new QCheckBox(QStringLiteral("Индивидуальные настройки для этого телефона"), marks), "cbIndividual");
    m_balanceLabel = label(QStringLiteral("Баланс меньше"), marks);
    m_balanceLessThen = numberEdit("edBalanceLessThen", NumberKeys::Decimal, 70, marks);
    m_turnOffLabel = label(QStringLiteral("Отключение менее чем через (дней)"), marks);
    m_turnOffLessThen = plainEdit("edTurnOffLessThen", 70, marks);
    marksGrid->addWidget(m_individual, 0, 0, 1, 3);
    marksGrid->addWidget(m_balanceLabel, 1, 0);
    marksGrid->addWidget(m_balanceLessThen, 1, 1);
    marksGrid->addWidget(m_turnOffLabel, 2, 0);
    marksGrid->addWidget(m_turnOffLessThen, 2, 1);
    marksGrid->setColumnStretch(2, 1);
    main->addWidget(marks);

    auto *describe = new QGroupBox(QStringLiteral("Дополнительное описание телефона"), this);
    auto *describeBox = new QVBoxLayout(describe);
    m_group = named(new QComboBox(describe), "cbGroup");
    m_group->setEditable(true);
    // A typed group name is not added to the list; it lives only in currentText, which form()
    // reads.
    m_group->setInsertPolicy(QComboBox::NoInsert);
    m_group->setMinimumWidth(200);
    m_group->addItems(groupNames);
    m_groupColorButton = named(new QPushButton(QStringLiteral("цвет группы"), describe), "bnGroupColor");
    describeBox->addLayout(row({label(QStringLiteral("Группа"), describe), m_group, m_groupColorButton}));
    describeBox->addWidget(label(QStringLiteral("Расширенное описание"), describe));
    m_description = named(new QPlainTextEdit(describe), "memoDescription");
    m_description->setFixedHeight(70);
    describeBox->addWidget(m_description);
    main->addWidget(describe);

    auto *average = new QGroupBox(QStringLiteral("Расчитывать средний расход в день (Р)"), this);
    auto *averageBox = new QVBoxLayout(average);
    m_individAverage = named(new QCheckBox(QStringLiteral("Индивидуальные настройки для этого телефона"), average),
                             "cbIndividAverage");
    m_calcAverageDays = named(new QRadioButton(QStringLiteral("За последние"), average), "rbCalcAverageDays");
    m_averageDays = plainEdit("edAverageDays", 40, average);
    m_averageDaysUnit = label(QStringLiteral("дней"), average);
    m_calcAverageBegin
        = named(new QRadioButton(QStringLiteral("За период, начиная с "), average), "rbCalcAverageBegin");
    m_averageBegin = plainEdit("edAverageBegin", 40, average);
    m_averageBeginUnit = label(QStringLiteral("числа каждого месяца"), average);
    averageBox->addWidget(m_individAverage);
    averageBox->addLayout(row({m_calcAverageDays, m_averageDays, m_averageDaysUnit}));
    averageBox->addLayout(row({m_calcAverageBegin, m_averageBegin, m_averageBeginUnit}));
    main->addWidget(average);

    m_notChanged = numberEdit("edBalanceNotChangedMoreThen", NumberKeys::Decimal, 40, this);
    main->addWidget(label(QStringLiteral("Показывать предупредительное окно, если  баланс"), this));
    main->addLayout(row({label(QStringLiteral("не изменялся"), this), m_notChanged,
                         label(QStringLiteral("дней и больше (0 - не показывать)"), this)}));

    auto *correct = new QGroupBox(QStringLiteral("Корректировка баланса умножением или делением на коэффициент"), this);
    auto *correctBox = new QVBoxLayout(correct);
    m_multDiv = named(new QCheckBox(QStringLiteral("Корректировать полученный баланс"), correct), "cbMultDiv");
    m_operationLabel = label(QStringLiteral("Действие"), correct);
    m_operation = named(new QComboBox(correct), "cbOperation");
    // The item order is the mdOperation value: 0 divides, 1 multiplies, 2 adds and 3 subtracts.
    m_operation->addItems({QStringLiteral("/ Делить"), QStringLiteral("* Умножать"), QStringLiteral("+ Складывать"),
                           QStringLiteral("- Вычитать")});
    m_constantLabel = label(QStringLiteral("на"), correct);
    m_constant = plainEdit("edConstant", 70, correct);
    correctBox->addWidget(m_multDiv);
    correctBox->addLayout(row({m_operationLabel, m_operation, m_constantLabel, m_constant}));
    main->addWidget(correct);

    auto *buttons = new QDialogButtonBox(this);
    auto *ok = named(buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole), "bnOK");
    named(buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole), "bnCancel");
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    main->addWidget(buttons);

    // Controls are filled before the toggled signals are connected, so loading does not run
    // updateEnabled; it is called once at the end instead.
    const ExSetupForm f = ExSetupFormOf(ex);
    // showInBallon indexes m_show directly, so it must lie in 0..3.
    m_show[f.showInBallon]->setChecked(true);
    m_ignoreAutoRequest->setChecked(f.ignoreAutoRequest);
    m_ignoreZerroIsError->setChecked(f.ignoreZerroIsError);
    m_ignoreForTotalSumm->setChecked(f.ignoreForTotalSumm);
    m_ignoreForMinBalanceInTray->setChecked(f.ignoreForMinBalanceInTray);
    m_pause->setText(f.pauseBeforeRequest);
    m_individual->setChecked(f.individual);
    m_balanceLessThen->setText(f.balanceLessThen);
    m_turnOffLessThen->setText(f.turnOffLessThen);
    // On an editable box setCurrentText puts the stored name into the edit even when it is not one
    // of groupNames.
    m_group->setCurrentText(f.group);
    m_groupColor = f.groupColor;
    m_description->setPlainText(f.description);
    m_individAverage->setChecked(f.individAverage);
    // The two periods exclude each other; the day count wins in a file that sets both.
    m_calcAverageDays->setChecked(f.calcAverageDays);
    // Both radio buttons are auto-exclusive children of the same group box, so checking the second
    // would silently clear the first; it is checked only when the day count is not.
    m_calcAverageBegin->setChecked(f.calcAverageBegin && !f.calcAverageDays);
    m_averageDays->setText(f.averageDays);
    m_averageBegin->setText(f.averageBegin);
    m_notChanged->setText(f.balanceNotChangedMoreThen);
    m_multDiv->setChecked(f.multDiv);
    m_operation->setCurrentIndex(f.mdOperation);
    m_constant->setText(f.mdConstant);
    showGroupColor();
    updateEnabled();

    // Connected after loading, so the setChecked calls above did not reach these slots.
    for (QCheckBox *box : {m_individual, m_individAverage, m_multDiv})
        connect(box, &QCheckBox::toggled, this, &ExSetupDialog::updateEnabled);
    connect(m_groupColorButton, &QPushButton::clicked, this, &ExSetupDialog::chooseGroupColor);
}

ExSetupForm ExSetupDialog::form() const
{
    ExSetupForm f;
    // The last checked button wins; with none checked, the field keeps ExSetupForm's default.
    for (int i = 0; i < 4; ++i)
        if (m_show[i]->isChecked())
            f.showInBallon = i;
    // Every control is read whether it is enabled or not, so values inside a disabled group are
    // still returned.
    f.ignoreAutoRequest = m_ignoreAutoRequest->isChecked();
    f.ignoreZerroIsError = m_ignoreZerroIsError->isChecked();
    f.ignoreForTotalSumm = m_ignoreForTotalSumm->isChecked();
    f.ignoreForMinBalanceInTray = m_ignoreForMinBalanceInTray->isChecked();
    f.pauseBeforeRequest = m_pause->text();
    f.individual = m_individual->isChecked();
    f.balanceLessThen = m_balanceLessThen->text();
    f.turnOffLessThen = m_turnOffLessThen->text();
    // currentText includes a name typed into the editable box that is not in its list.
    f.group = m_group->currentText();
    f.groupColor = m_groupColor;
    f.description = m_description->toPlainText();
    f.individAverage = m_individAverage->isChecked();
    f.calcAverageDays = m_calcAverageDays->isChecked();
    f.averageDays = m_averageDays->text();
    f.calcAverageBegin = m_calcAverageBegin->isChecked();
    f.averageBegin = m_averageBegin->text();
    f.balanceNotChangedMoreThen = m_notChanged->text();
    f.multDiv = m_multDiv->isChecked();
    f.mdOperation = m_operation->currentIndex();
    f.mdConstant = m_constant->text();
    return f;
}

// Merges the controls' values onto the record the dialog was built from; fields the form does not
// carry keep their values from that record.
TExSetupPhone ExSetupDialog::result() const { return ApplyExSetupForm(form(), m_original); }

void ExSetupDialog::updateEnabled()
{
    // Each check box also enables its own labels, so a whole group greys out together; disabled
    // radio buttons and edits keep their values.
    const bool individual = m_individual->isChecked();
    for (QWidget *w :
         std::initializer_list<QWidget *>{m_balanceLabel, m_balanceLessThen, m_turnOffLabel, m_turnOffLessThen})
        w->setEnabled(individual);
    const bool average = m_individAverage->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{m_calcAverageDays, m_averageDays, m_averageDaysUnit,
                                                       m_calcAverageBegin, m_averageBegin, m_averageBeginUnit})
        w->setEnabled(average);
    const bool correct = m_multDiv->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{m_operationLabel, m_operation, m_constantLabel, m_constant})
        w->setEnabled(correct);
}

void ExSetupDialog::chooseGroupColor()
{
    // The chooser starts from the current group colour; an invalid answer means cancel and leaves
    // both the colour and the button unchanged.
    const QColor chosen = m_chooseColor(toQColor(m_groupColor), this);
    if (!chosen.isValid())
        return;
    m_groupColor = fromQColor(chosen);
    showGroupColor();
}

void ExSetupDialog::showGroupColor()
{
    // The colour is shown as the button's text colour and is taken from m_groupColor, so it
    // matches what result() stores.
    QPalette palette = m_groupColorButton->palette();
    palette.setColor(QPalette::ButtonText, toQColor(m_groupColor));
    m_groupColorButton->setPalette(palette);
}

bool EditExSetup(TExSetupPhone &ex, QStringList &groupNames, const QString &phoneHumanInfo, QWidget *parent)
{
    // The whole edit runs inside guarded under this name, which the header ties to the SdmError
    // prefix.
    return guarded("TfrmSetup.bnExSetupClick", [&] {
        ExSetupDialog dialog(ex, groupNames, phoneHumanInfo, parent);
        // Cancel returns false and leaves both ex and groupNames unchanged.
        if (dialog.exec() != QDialog::Accepted)
            return false;
        ex = dialog.result();
        // ex is assigned first, so the group name comes from the new record; adding it to the
        // caller's list lets the next dialog offer it.
        AddGroupName(groupNames, ex.Indication);
        return true;
    });
}

} // namespace sdm
