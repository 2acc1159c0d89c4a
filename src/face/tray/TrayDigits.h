#pragma once
// What the tray icon shows: which account and which of its values, the text and colour of
// the digits, and the digit picture itself. Plain functions, so all of it runs without a
// display and without a notification area.

#include "accounts/Options.h"

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

namespace sdm {

struct AppContext;
struct TIssa;
class IssaArray;
class PhoneSettings;

// The value the tray shows (section Phones of the options).
enum class TrayValue { Balance, SpendBalance, Minutes, Internet };
TrayValue ChosenTrayValue(const TOptions &o);

// The account whose digits the tray shows, 0 for the default icon. The walk stops at the
// first monitored account with TrayShow; when rbTrayShowMinimal is on, the account holding
// the minimum of the chosen value among the accounts walked (those without
// IgnoreForMinBalanceInTray) wins instead. Raises "TrayIcon.UpdateTrayIcon -- > " + message.
int ChooseTrayAccount(const PhoneSettings &phones, const IssaArray &issas, const TOptions &o);

// The text of a number as the tray writes it: "%.0f" above 10 and below -9, else "%.1f",
// and every ".0" taken out (5.0 -> "5", 10.04 -> "10", -12.7 -> "-13").
QString TrayNumberText(double value);

// A colour as the options store it (0x00BBGGRR). The high byte (system colours) is ignored.
QColor ColorFromTColor(TColor c);

// The font of the digits; pointSize 0 lets CreateTextIcon choose the size.
struct TrayFont
{
    QString family = QStringLiteral("Arial");
    bool bold = false;
    bool underline = false;
    int pointSize = 0;
};

// Everything needed to draw one account's tray digits.
struct TrayDigits
{
    QString text;
    QColor color;
    TrayFont font; // underlined when the value was divided by 1000
};

// The digits of account n's record as ShowTrayIcon draws them. `alarm`: the account is in
// balance alarm (SelectColor instead of NormalColor).
TrayDigits TrayDigitsFor(const TIssa &issa, const TOptions &o, bool alarm);

// The digits the tray shows now, or an empty text when the default icon stays; with options,
// the digits these options would show (the settings window's preview).
TrayDigits CurrentTrayDigits(const AppContext &ctx);
TrayDigits CurrentTrayDigits(const AppContext &ctx, const TOptions &options);

// The point size at which `text` fits into `icon` (width and height), from 15 down to 0.
int FittingFontSize(const QString &text, const TrayFont &font, QSize icon);

// The digit icon: transparent except for the digits, which are fully opaque in `color`.
// With pointSize 0 the size is chosen by FittingFontSize; below 6 the text becomes "---".
// Raises "CreateIcon.CreateTextIcon -- > " + message.
QImage CreateTextIcon(const QString &text, const QColor &color, const TrayFont &font, QSize size = QSize(16, 16));

} // namespace sdm
