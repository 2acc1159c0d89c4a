/*
 * Turns one account's query result and settings into a balance-table cell's text, alignment,
 * boldness and colour, and builds the totals line, balloon texts and colour conversions.
 * balanceCell chooses per column; accounts never queried show neverQueriedText() or nothing,
 * depending on the column, and marked balance or turn-off values take the mark colour of the row's
 * success state.
 */
#include "face/table/BalanceCells.h"

#include "accounts/DisplayFormat.h"
#include "util/DateTime.h"

namespace sdm {
namespace {

// A non-zero numeric TurnOff wins; otherwise the stored text is shown trimmed.
QString turnOffText(const TIssa &i) { return i.TurnOff != 0 ? QString::number(i.TurnOff) : i.TurnOffStr.trimmed(); }

QString usdRateText(double v)
{
    // A rate that formats as 0.0000 counts as missing and shows empty.
    const QString s = formatN(v, 4);
    return s == QLatin1String("0.0000") ? QString() : s;
}

} // namespace

BalanceCell numberCell(int n)
{
    BalanceCell c;
    c.text = QString::number(n);
    // The number cell takes the NN column's header colour and keeps left alignment.
    c.fontColor = balanceColumn(Col::NN).headerColor;
    return c;
}

BalanceCell balanceCell(Col col, const CellInput &in)
{
    const TIssa &i = in.issa;
    // A LastQueryTime of 0 marks an account never queried.
    const bool never = i.LastQueryTime == 0;
    // The row's colours follow the success of its last query: one for normal text, one for marked
    // values.
    const TColor normal = i.Success ? kTextSucceeded : kTextFailed;
    const TColor mark = i.Success ? kMarkSucceeded : kMarkFailed;
    BalanceCell c;
    c.fontColor = normal;
    // Cells whose text is "-" or empty for an account never queried.
    const auto dashed = [&](const QString &text) { return never ? neverQueriedText() : text; };
    const auto blank = [&](const QString &text) { return never ? QString() : text; };
    // Numbers align right by default; each text column resets this to left.
    c.rightAlign = true;
    switch (col) {
    // NN gives numberCell(0) here, with its own header colour, returning at once.
    case Col::NN: return numberCell(0);
    case Col::Indication:
        c.text = in.setting.ExSetup.Indication;
        c.fontColor = in.setting.ExSetup.IndicColor;
        c.rightAlign = false;
        break;
    case Col::LicSchet:
        c.text = dashed(i.LicSchet);
        c.rightAlign = false;
        break;
    case Col::Alias:
        c.text = in.setting.Alias;
        c.rightAlign = false;
        break;
    case Col::PhoneDescr:
        c.text = in.setting.ExSetup.PhoneDescription;
        c.rightAlign = false;
        break;
    case Col::UserName:
        c.text = dashed(i.UserName);
        c.rightAlign = false;
        break;
    case Col::PhoneNum:
        c.text = phoneDisplay(i.PhoneReal, i.PhoneNumber);
        c.rightAlign = false;
        break;
    case Col::TarifPlan:
        c.text = i.TarifPlan;
        c.rightAlign = false;
        break;
    case Col::BlockStatus:
        c.text = i.BlockStatus;
        c.rightAlign = false;
        break;
    case Col::AnyString:
        c.text = i.AnyString;
        c.rightAlign = false;
        break;
    case Col::Currenc:
        c.text = dashed(i.Currenc);
        c.rightAlign = false;
        break;
    case Col::Balance:
        c.text = dashed(formatMoney(i.Balance.toDouble(), in.digits));
        c.bold = true;
        // Only the Balance column is bold; marking gives it the success-dependent mark colour.
        if (in.markBalance)
            c.fontColor = mark;
        break;
    case Col::SpendBalance: c.text = dashed(moneyOrEmpty(i.SpendBalance.toDouble(), in.digits)); break;
    case Col::KreditLimit: c.text = dashed(moneyOrEmpty(i.KreditLimit.toDouble(), in.digits)); break;
    case Col::Balance2: c.text = dashed(moneyOrEmpty(i.Balance2.toDouble(), in.digits)); break;
    case Col::Balance3: c.text = dashed(moneyOrEmpty(i.Balance3.toDouble(), in.digits)); break;
    case Col::UslugiOn: c.text = dashed(i.UslugiOn.trimmed()); break;
    case Col::TurnOff:
        c.text = blank(turnOffText(i));
        if (in.markTurnOff)
            c.fontColor = mark;
        break;
    case Col::CalcTurnOff:
        c.text = blank(integerOrEmpty(i.CalcTurnOff));
        if (in.markTurnOff)
            c.fontColor = mark;
        break;
    case Col::ObPlat: c.text = blank(fixed2OrEmpty(i.ObPlat)); break;
    case Col::Average: c.text = blank(fixed2OrEmpty(i.Average)); break;
    case Col::Recomend: c.text = blank(fixed2OrEmpty(i.Recomend)); break;
    case Col::RealAverage: c.text = blank(moneyOrEmpty(i.RealAverage, in.digits)); break;
    case Col::BalDelta: c.text = blank(moneyOrEmpty(i.BalDelta, in.digits)); break;
    case Col::BalDeltaQuery: c.text = blank(moneyOrEmpty(i.BalDeltaQuery, in.digits)); break;
    case Col::MinAverage: c.text = blank(minuteForm(i.MinAverage)); break;
    case Col::MinSonet: c.text = blank(minuteForm(i.MinSonet)); break;
    case Col::MinLocal: c.text = blank(minuteForm(i.MinLocal)); break;
    case Col::NoChangeDays: c.text = dashed(integerOrEmpty(i.NoChangeDays)); break;
    case Col::MinDelta: c.text = blank(trimmedOrEmpty(i.MinDelta, 2)); break;
    case Col::MinDeltaQuery: c.text = blank(trimmedOrEmpty(i.MinDeltaQuery, 2)); break;
    case Col::SpendMin: c.text = blank(trimmedOrEmpty(i.SpendMin, 2)); break;
    case Col::USDRate: c.text = dashed(usdRateText(i.USDRate)); break;
    case Col::SMS: c.text = blank(integerOrEmpty(i.SMS)); break;
    case Col::Min: c.text = blank(minutesAndSeconds(i.Minutes, i.Seconds)); break;
    case Col::BalExpired: c.text = blank(balExpiredText(i)); break;
    case Col::Internet: c.text = blank(InternetText(i.Internet)); break;
    case Col::LastQueryTime:
        // The query time shows neverQueriedText() or the time in the Russian date format.
        c.text = never ? neverQueriedText() : formatOleDateTimeRu(i.LastQueryTime);
        c.rightAlign = false;
        break;
    }
    return c;
}

QString totalsText(Money balance, Money spend)
{
    // Both sums are formatted with no decimals.
    return QStringLiteral("Суммарный баланс: %1     Израсходовано: %2")
        .arg(formatN(balance.toDouble(), 0), formatN(spend.toDouble(), 0));
}

BalloonText headerBalloon(Col col)
{
    BalloonText b;
    b.title = QStringLiteral("Полное название");
    b.text = QString::fromUtf8(balanceColumn(col).caption);
    return b;
}

QString descriptionText(const QString &stored)
{
    QString s = stored;
    // replace works on the local copy s, leaving the stored text unchanged.
    return s.replace(QLatin1String("#13#10"), QLatin1String("\n"));
}

BalloonText accountBalloon(const TIssa &issa, const TExSetupPhone &ex)
{
    BalloonText b;
    const QString error = issa.ErrorMsg.trimmed();
    // An error, even a whitespace-padded one, takes precedence over the description; with neither,
    // the title stays empty and nothing is shown.
    if (!error.isEmpty()) {
        b.title = QStringLiteral("Ошибка запроса баланса");
        b.text = error;
        b.isError = true;
    } else if (!ex.PhoneDescription.isEmpty()) {
        b.title = QStringLiteral("Описание телефона");
        b.text = descriptionText(ex.PhoneDescription);
    }
    return b;
}

// The low byte is red, the next green, the third blue: 0x102030 gives red 0x30, green 0x20, blue
// 0x10.
QColor toQColor(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// The inverse of toQColor; alpha is dropped.
TColor fromQColor(const QColor &c) { return TColor(c.red() | (c.green() << 8) | (c.blue() << 16)); }

TColor halfwayToWhite(TColor c)
{
    // Integer halfway: v=0 gives 127, v=100 gives 100 + 155*50/100 = 177, and 255 stays 255.
    const auto half = [](int v) { return v + (255 - v) * 50 / 100; };
    return TColor(half(c & 0xFF) | (half((c >> 8) & 0xFF) << 8) | (half((c >> 16) & 0xFF) << 16));
}

} // namespace sdm
