#pragma once
// What the tray hint shows for each monitored account, worked out without a window: the
// name, the value as text, its kind and its colour, and the columns the lines are laid in.

#include "accounts/Options.h"

#include <QColor>
#include <QString>
#include <vector>

namespace sdm {

class IssaArray;
class PhoneSettings;

// One account line of the hint.
struct TPhoneInfo
{
    QString Name;
    QString Value;    // already formatted
    quint8 Kind = 0;  // the account's ShowInBallon: 0 balance, 1 spent, 2 minutes, 3 traffic
    TColor Color = 0; // text colour of the value
};

constexpr int kMaxTrayHintLines = 200;

// Colours of a value (blue-green-red).
constexpr TColor kHintRed = 255;
constexpr TColor kHintLightRed = 7237370;
constexpr TColor kHintBlack = 0;
constexpr TColor kHintGrey = 8421504;

// The files' blue-green-red colour as a QColor.
QColor colorFromTColor(TColor c);

// The option TrayHint/TrayHintPhones, limited to 1..200.
int TrayHintLineCount(const TOptions &options);

// "мин." for minutes, "изр." for spent, "инт." for traffic; empty for the balance.
QString TrayHintKindText(quint8 kind);

// A value formatted by the precision option (Hint Window/Digits).
QString TrayHintValue(double value, int digits);

// SetInfoTrayTip: one line per monitored account in order, at most the line count.
std::vector<TPhoneInfo> TrayHintLines(const PhoneSettings &phones, const IssaArray &issas, const TOptions &options);

// Left edges of the columns of the account lines.
struct TrayHintColumns
{
    int name = 10;
    int colon = 0;
    int value = 0; // every value label is as wide as the widest value
    int colon2 = 0;
    int kind = 0;
};
TrayHintColumns TrayHintColumnsFor(int widestName, int widestValue);

} // namespace sdm
