/*
 * Fills the account record from AlterPhone's tagged answer. The record is cleared first, and an
 * error tag ends the parse with the operator's error text. Otherwise balance, duration and cost
 * are read between their tags, with 0 when absent.
 */
#include "parsers/BalanceParser_AltPh.h"

#include "parsers/BalanceParser_Common.h"
#include "parsers/BalanceParser_XmlDoc_Shared.h"
#include "util/SdmError.h"

namespace sdm {

void ParseBalance_AltPh(const QString &answer, TIssa &issa)
{
    guarded("BalanceParser_AltPh.ParseBalance_AltPh", [&] {
        ClearIssa(issa);
        // The tag in either letter case: the current browser writes the answer's tags in lower case.
        if (answer.contains(QLatin1String("<ERROR>"), Qt::CaseInsensitive)) {
            // GetBetween also matches its tags in any letter case.
            xmldoc::setOperatorError(
                issa, GetBetween(answer, QStringLiteral("<ERROR>"), QStringLiteral("</ERROR>"), QString()));
            return;
        }
        issa.Balance = GetSingleParam(answer, QStringLiteral("<BALANCE>"), QStringLiteral("</BALANCE>"), 0);
        issa.Minutes = GetIntegerParam(answer, QStringLiteral("<DURATION>"), QStringLiteral("</DURATION>"), 0);
        issa.Recomend = GetSingleParam(answer, QStringLiteral("<COST>"), QStringLiteral("</COST>"), 0).toDouble();
    });
}

} // namespace sdm
