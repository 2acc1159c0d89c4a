#pragma once
// What one cell of the balance table shows (text, alignment, bold, text colour), the
// totals line, the balloon texts and the colours of the table, all without a display.

#include "accounts/BalanceColumns.h"
#include "accounts/Issa.h"
#include "accounts/PhoneSettings.h"

#include <QColor>
#include <QString>

namespace sdm {

// Text colours of a row: by the success of its last query, and for a marked value.
constexpr TColor kTextSucceeded = 0;
constexpr TColor kTextFailed = 8421504;
constexpr TColor kMarkSucceeded = 255;
constexpr TColor kMarkFailed = 7237370;

struct BalanceCell
{
    QString text;
    bool rightAlign = false;
    bool bold = false;
    TColor fontColor = kTextSucceeded;
};

struct CellInput
{
    const TIssa &issa;
    const TPhoneSetting &setting;
    int digits = 0; // the money precision choice (0 automatic, 1 none, 2 two, 3 four decimals)
    bool markBalance = false;
    bool markTurnOff = false;
};

BalanceCell balanceCell(Col col, const CellInput &in);
// Column 0: the account number.
BalanceCell numberCell(int n);

// The footer: "%.0n" sums of Balance and SpendBalance.
QString totalsText(Money balance, Money spend);

// A balloon to show; nothing when the title is empty.
struct BalloonText
{
    QString title;
    QString text;
    bool isError = false;
};
BalloonText headerBalloon(Col col);
// The error of the last query when there is one, else the description.
BalloonText accountBalloon(const TIssa &issa, const TExSetupPhone &ex);
// A stored description with its "#13#10" turned back into line breaks.
QString descriptionText(const QString &stored);

// TColor is blue-green-red.
QColor toQColor(TColor c);
TColor fromQColor(const QColor &c);
// The selected row's highlight: each channel moved halfway towards white.
TColor halfwayToWhite(TColor c);

} // namespace sdm
