#include "parsers/BalanceParser_MegafonLight.h"

#include "parsers/BalanceParser_Common.h"
#include "parsers/BalanceParser_PageList_Shared.h"
#include "util/DateTime.h"
#include "util/SdmError.h"

#include <cmath>
#include <limits>

namespace sdm {

namespace {

// "-15,20 руб": the sum the text starts with, 0 when it starts with none.
Money leadingAmount(const QString &text)
{
    Money value;
    return LeadingMoney(text, &value) > 0 ? value : Money();
}

// Whole days, without sign, between now and the date of `validTo` ("yyyy-mm-dd", or
// "dd.mm.yyyy hh:nn:ss"); 0 for any other text.
qint32 DaysToValidDate(const QString &validTo, const QDateTime &now)
{
    int year = -1;
    int month = -1;
    int day = -1;
    if (validTo.size() == 10) {
        year = StrToIntDef(validTo.mid(0, 4), -1);
        month = StrToIntDef(validTo.mid(5, 2), -1);
        day = StrToIntDef(validTo.mid(8, 2), -1);
    } else if (validTo.size() == 19) {
        day = StrToIntDef(validTo.mid(0, 2), -1);
        month = StrToIntDef(validTo.mid(3, 2), -1);
        year = StrToIntDef(validTo.mid(6, 4), -1);
    }
    // Parts that are no numbers, or no date of the calendar, give no days.
    const QDate date(year, month, day);
    if (year < 1 || !date.isValid() || !now.isValid())
        return 0;
    // Whole days of the span between the two moments (the date at midnight), as a day count
    // with its time of day; half a millisecond absorbs the rounding of the fractions.
    const double span = std::fabs(toOleDate(now) - toOleDate(QDateTime(date, QTime(0, 0))));
    const double days = std::floor(span + 0.5 / 86400000.0);
    return days > double(std::numeric_limits<qint32>::max()) ? 0 : qint32(days);
}

} // namespace

void ParseBalans_MegafonLight(const QString &page, TIssa &issa, const QDateTime &now)
{
    guarded("BalanceParser_MegafonLight.ParseBalans_MegafonLight", [&] {
        ClearIssa(issa);
        // Each value counts only with both of its markers on the page.
        const QString marked
            = pagelist::StringBetween(page, QStringLiteral("<!--[Balance]-->"), QStringLiteral("<!--[/Balance]-->"));
        const Money balance = leadingAmount(marked);
        if (!IsNoNumber(balance))
            issa.Balance = balance;
        if (issa.Balance.isZero()) {
            const QString cell
                = pagelist::StringBetween(page, QStringLiteral("<td class=\"INFO\">"), QStringLiteral("</td>"));
            issa.Balance = leadingAmount(cell);
            // The cell of a debt page holds the debt as a positive amount.
            if (page.contains(QStringLiteral("Ваша задолженность")))
                issa.Balance = -issa.Balance;
        }
        issa.BeeExpired
            = pagelist::StringBetween(page, QStringLiteral("<!--[Valid]-->"), QStringLiteral("<!--[/Valid]-->"));
        issa.TarifPlan
            = pagelist::StringBetween(page, QStringLiteral("<!--[Tarif]-->"), QStringLiteral("<!--[/Tarif]-->"));
        issa.TurnOff = DaysToValidDate(issa.BeeExpired, now);
    });
}

} // namespace sdm
