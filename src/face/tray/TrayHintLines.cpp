/*
 * Turns the account settings and the last query records into the tray hint's account lines, and
 * works out the pixel columns those lines are laid in, with no widget involved. TrayHintLines
 * walks the settings rows and reads the record at the same index for each one. It fills in the
 * name, the formatted value, the kind and the colour. TrayHintColumnsFor then places each column
 * as an offset from the widest name and the widest value, both measured by the caller.
 */
#include "face/tray/TrayHintLines.h"

#include "accounts/DisplayFormat.h"
#include "accounts/Issa.h"
#include "accounts/PhoneSettings.h"
#include "util/SdmError.h"

#include <algorithm>

namespace sdm {

// The low byte is red, the next byte green and the third blue, so kHintRed (255) gives QColor(255,
// 0, 0).
QColor colorFromTColor(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// A setting of 0 or below still shows one line, and a setting of 500 shows 200.
int TrayHintLineCount(const TOptions &options) { return std::clamp(options.TrayHintPhones, 1, kMaxTrayHintLines); }

QString TrayHintKindText(quint8 kind)
{
    switch (kind) {
    case ShowMinutes: return QStringLiteral("мин.");
    case ShowSpendBalance: return QStringLiteral("изр.");
    case ShowInternet: return QStringLiteral("инт.");
    default: return QString();
    }
}

QString TrayHintValue(double value, int digits) { return formatMoney(value, digits); }

// Any kind other than the three known ones falls back to the balance, which matches the empty kind
// text for those kinds.
static double shownValue(const TIssa &issa, quint8 kind)
{
    switch (kind) {
    case ShowMinutes: return issa.Minutes;
    case ShowSpendBalance: return issa.SpendBalance.toDouble();
    case ShowInternet: return issa.Internet;
    default: return issa.Balance.toDouble();
    }
}

std::vector<TPhoneInfo> TrayHintLines(const PhoneSettings &phones, const IssaArray &issas, const TOptions &options)
{
    return guarded("TfrmMain.SetInfoTrayTip", [&] {
        std::vector<TPhoneInfo> lines;
        const int count = TrayHintLineCount(options);
        const GlobalMarkOptions marks = GlobalMarks(options);
        // Rows are 1-based. The loop ends as soon as `count` lines are collected, so monitored
        // accounts further down are left out.
        for (int n = 1; n <= phones.PhoneCount() && int(lines.size()) < count; ++n) {
            const TPhoneSetting &row = phones.row(n);
            if (!row.Monitor)
                continue;
            const TIssa &issa = issas[n];
            TPhoneInfo line;
            line.Name = PhoneAliasEx(issa);
            line.Kind = row.ExSetup.ShowInBallon;
            line.Value = TrayHintValue(shownValue(issa, line.Kind), options.Digits);
            // Only a balance line can turn red. When the last query failed, red softens to light
            // red and black softens to grey.
            if (line.Kind == ShowBalance && phones.NeedMarkBalance(n, issa, marks))
                line.Color = issa.Success ? kHintRed : kHintLightRed;
            else
                line.Color = issa.Success ? kHintBlack : kHintGrey;
            lines.push_back(line);
        }
        return lines;
    });
}

// Example: a widest name of 50 and a widest value of 40 give colon 63, value 70, colon2 115 and
// kind 124, while the name column stays at 10.
TrayHintColumns TrayHintColumnsFor(int widestName, int widestValue)
{
    TrayHintColumns c;
    c.colon = widestName + 13;
    c.value = widestName + 20;
    c.colon2 = widestName + widestValue + 25;
    c.kind = widestName + widestValue + 34;
    return c;
}

} // namespace sdm
