/*
 * Reads the older Beeline self-service page line by line with linewalk rules, each naming the span
 * that anchors a value and how to store it in the account record. The record starts cleared with a
 * preset error message that only a readable balance cell removes. Spans are accepted both with and
 * without quotes around their id.
 */
#include "parsers/BalanceParser_Bee.h"

#include "parsers/BalanceParser_Common.h"
#include "parsers/BalanceParser_LineWalk.h"
#include "util/SdmError.h"

#include <cmath>
#include <limits>

namespace sdm {

namespace {

// "<SPAN id=_ctl0_lName>" as the old browser wrote it and with the id quoted.
linewalk::TForms span(const char *id)
{
    const QString name = QLatin1String(id);
    return {QStringLiteral("<SPAN id=%1>").arg(name), QStringLiteral("<SPAN id=\"%1\">").arg(name)};
}

const QString &spanEnd()
{
    static const QString end = QStringLiteral("</span>");
    return end;
}

// Fractional minutes: whole minutes and the rest as rounded seconds. A number no 32-bit
// count holds is no number.
void setMinutes(const QString &line, const linewalk::TForms &anchor, TIssa &r)
{
    // Nothing is stored when ValueClosed rejects the cell, so the record's minutes stay as they
    // were.
    const QString before = linewalk::PickForm(line, anchor);
    if (!linewalk::ValueClosed(line, before, spanEnd()))
        return;
    const double m = GetSingleParam(line, before, spanEnd(), 0).toDouble();
    const double whole = std::trunc(m);
    if (std::fabs(whole) > double(std::numeric_limits<qint32>::max()))
        return;
    // Example: 12.5 gives 12 minutes and 30 seconds; seconds are rounded, so 12.26 gives 12 and 16
    // (15.6 rounded).
    r.Minutes = qint32(whole);
    r.Seconds = qint32(std::lround((m - whole) * 60));
}

} // namespace

void ParseBalans_Bee(const QString &page, TIssa &issa)
{
    guarded("BalanceParser_Bee.ParseBalans_Bee", [&] {
        using namespace linewalk;
        ClearIssa(issa);
        issa.ErrorMsg = QStringLiteral("Не удалось получить баланс");

        // Any balance cell clears the preset error, even with 0 in it.
        auto balance = [](const TForms &anchor) {
            TRead read;
            read.apply = [anchor](const TLinesAt &at, TIssa &r) {
                const QString before = PickForm(at.line(0), anchor);
                if (!ValueClosed(at.line(0), before, spanEnd()))
                    return; // a cell cut short: the preset error stays
                r.Balance = GetSingleParam(at.line(0), before, spanEnd(), 0);
                r.ErrorMsg.clear();
            };
            // The balance counts as set only when it is nonzero, so a cell holding 0 clears the
            // error but still reads as unset.
            read.isSet = [](const TIssa &r) { return !r.Balance.isZero(); };
            return TRule{anchor, read, When::IfUnset};
        };
        auto minutes = [](const TForms &anchor) {
            TRead read;
            read.apply = [anchor](const TLinesAt &at, TIssa &r) { setMinutes(at.line(0), anchor, r); };
            return TRule{anchor, read};
        };
        const TForms end{spanEnd()};
        const auto first = When::IfUnset;
        // Both minute rules write Minutes and Seconds, and neither carries IfUnset.
        const std::vector<TRule> rules = {
            balance(span("_ctl0_lMoneyLeft")),
            balance(span("_ctl0_lCredit")),
            balance(span("_ctl0_lBalance")),
            {span("_ctl0_lName"), Text(&TIssa::UserName, 0, span("_ctl0_lName"), end), first},
            {span("_ctl0_lBillPlan"), Text(&TIssa::TarifPlan, 0, span("_ctl0_lBillPlan"), end), first},
            {span("_ctl0_lPhoneState"), Text(&TIssa::BlockStatus, 0, span("_ctl0_lPhoneState"), end), first},
            {span("_ctl0_lCource"), Number(&TIssa::USDRate, 0, span("_ctl0_lCource"), end), first},
            {span("_ctl0_lMoneyExpire"), Text(&TIssa::BeeExpired, 0, span("_ctl0_lMoneyExpire"), end)},
            minutes(span("_ctl0_lMinutes")),
            minutes(span("_ctl0_lMinutesUSD")),
        };
        WalkLines(page, rules, issa);
    });
}

} // namespace sdm
