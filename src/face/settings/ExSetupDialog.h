#pragma once
// The dialog "Дополнительная настройка телефона": one account's extended settings. The
// controls and their conversions are those of ExSetupForm; the dialog adds the enabling
// rules, the number edits' filters and the colour choice. Escape or "Отмена" change nothing.
//
// Object names: lbPhone (the account); rbShowBalance, rbShowSpendBalance, rbShowMinutes,
// rbShowInternet; cbIgnoreAutoRequest, cbIgnoreZerroIsError, cbIgnoreForTotalSumm,
// cbIgnoreForMinBalanceInTray; edPauseBeforeRequest; cbIndividual, edBalanceLessThen,
// edTurnOffLessThen; cbGroup (editable combo box), bnGroupColor, memoDescription;
// cbIndividAverage, rbCalcAverageDays, edAverageDays, rbCalcAverageBegin, edAverageBegin;
// edBalanceNotChangedMoreThen; cbMultDiv, cbOperation, edConstant; bnOK, bnCancel.

#include "accounts/PhoneSettings.h"
#include "face/settings/ExSetupForm.h"

#include <QColor>
#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace sdm {

// Asks for a colour starting from `current`; an invalid colour means the user cancelled.
using ChooseColor = std::function<QColor(const QColor &current, QWidget *parent)>;

class ExSetupDialog : public QDialog
{
    Q_OBJECT
public:
    ExSetupDialog(const TExSetupPhone &ex, const QStringList &groupNames, const QString &phoneHumanInfo,
                  QWidget *parent = nullptr);

    // What the controls hold now.
    ExSetupForm form() const;
    // The record given to the dialog with the controls' values.
    TExSetupPhone result() const;

    // The colour question behind "цвет группы" (QColorDialog by default).
    void setColorChooser(ChooseColor choose) { m_chooseColor = std::move(choose); }

private:
    void updateEnabled();
    void chooseGroupColor();
    void showGroupColor();

    TExSetupPhone m_original;
    TColor m_groupColor = 0;
    ChooseColor m_chooseColor;

    QRadioButton *m_show[4] = {};
    QCheckBox *m_ignoreAutoRequest = nullptr;
    QCheckBox *m_ignoreZerroIsError = nullptr;
    QCheckBox *m_ignoreForTotalSumm = nullptr;
    QCheckBox *m_ignoreForMinBalanceInTray = nullptr;
    QLineEdit *m_pause = nullptr;
    QCheckBox *m_individual = nullptr;
    QLabel *m_balanceLabel = nullptr;
    QLineEdit *m_balanceLessThen = nullptr;
    QLabel *m_turnOffLabel = nullptr;
    QLineEdit *m_turnOffLessThen = nullptr;
    QComboBox *m_group = nullptr;
    QPushButton *m_groupColorButton = nullptr;
    QPlainTextEdit *m_description = nullptr;
    QCheckBox *m_individAverage = nullptr;
    QRadioButton *m_calcAverageDays = nullptr;
    QLineEdit *m_averageDays = nullptr;
    QLabel *m_averageDaysUnit = nullptr;
    QRadioButton *m_calcAverageBegin = nullptr;
    QLineEdit *m_averageBegin = nullptr;
    QLabel *m_averageBeginUnit = nullptr;
    QLineEdit *m_notChanged = nullptr;
    QCheckBox *m_multDiv = nullptr;
    QLabel *m_operationLabel = nullptr;
    QComboBox *m_operation = nullptr;
    QLabel *m_constantLabel = nullptr;
    QLineEdit *m_constant = nullptr;
};

// The row's extended button: shows the dialog; on OK stores the result in `ex`, adds its
// group to `groupNames` and returns true. Raises SdmError ("TfrmSetup.bnExSetupClick -- > ").
bool EditExSetup(TExSetupPhone &ex, QStringList &groupNames, const QString &phoneHumanInfo, QWidget *parent);

} // namespace sdm
