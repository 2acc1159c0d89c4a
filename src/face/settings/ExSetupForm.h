#pragma once
// The extended settings of one account as the dialog's controls hold them: the texts and
// choices, their conversion from and to TExSetupPhone, the filters of the number edits,
// the group list, and the picture of the row's button that opens the dialog.

#include "accounts/Options.h"
#include "accounts/PhoneSettings.h"

#include <QChar>
#include <QImage>
#include <QString>
#include <QStringList>

namespace sdm {

// What the controls of the dialog hold.
struct ExSetupForm
{
    int showInBallon = 0; // "Баланс", "Израсходовано", "Минуты", "Интернет"
    bool ignoreAutoRequest = false;
    bool ignoreZerroIsError = false;
    bool ignoreForTotalSumm = false;
    bool ignoreForMinBalanceInTray = false;
    QString pauseBeforeRequest;
    bool individual = false;
    QString balanceLessThen;
    QString turnOffLessThen;
    QString group;
    TColor groupColor = 0;
    QString description; // with real line breaks
    bool individAverage = false;
    bool calcAverageDays = false; // "За последние" N "дней"
    QString averageDays;
    bool calcAverageBegin = false; // "За период, начиная с " N "числа каждого месяца"
    QString averageBegin;
    QString balanceNotChangedMoreThen;
    bool multDiv = false;
    int mdOperation = 0; // "/ Делить", "* Умножать", "+ Складывать", "- Вычитать"
    QString mdConstant;
};

// The controls' contents for a record.
ExSetupForm ExSetupFormOf(const TExSetupPhone &ex);
// The record with the controls' contents: the balance threshold as a decimal number (0
// when invalid), whole numbers as integers (0 when invalid), the constant with "," read as
// "." (1 when invalid), the group trimmed, line breaks of the description as "#13#10".
// AddUrl, which the dialog does not show, stays as it was.
TExSetupPhone ApplyExSetupForm(const ExSetupForm &form, TExSetupPhone ex);

// The stored form of a description: each line break as the six characters "#13#10".
QString StoredDescription(const QString &shown);

// The kinds of number edit: the balance threshold and the days-unchanged edit take a
// decimal text, the pause digits only.
enum class NumberKeys : quint8 { Decimal, Digits };
// What a typed character becomes in such an edit: itself; "." for "," in a decimal edit;
// or a null QChar when the edit refuses it. Control characters always pass.
QChar FilterTypedChar(NumberKeys keys, QChar c);

// Whether any setting that changes how the account is shown or queried is set; the row's
// button then shows "ExSetupPhone1" instead of "ExSetupPhone".
bool HasExSetup(const TExSetupPhone &ex);
QString ExSetupPictureName(const TExSetupPhone &ex);
// The button's picture by name ("ExSetupPhone", "ExSetupPhone1"), drawn on demand; a null
// image for any other name.
QImage ExSetupPicture(const QString &name, int size = 16);

// The group names of rows 1..PhoneCount: trimmed, sorted, without duplicates (compared
// without regard to case), empty ones left out.
QStringList GroupNamesOf(const PhoneSettings &phones);
// Adds a confirmed group name to such a list, keeping it sorted and without duplicates.
void AddGroupName(QStringList &names, const QString &name);

} // namespace sdm
