/*
 * Reads a plug-in's tagged-value answer with GetTagValue, which takes each tag's first,
 * case-sensitive occurrence. A non-empty Error tag is stored with the passing-failure state before
 * ClearIssa, so the previous values remain. Otherwise the record is cleared and each known tag is
 * converted into its field. An absent tag gives empty text, or whatever the xmldoc converters make
 * of an empty string.
 */
#include "parsers/BalanceParser_IssaPlugin.h"

#include "parsers/BalanceParser_Common.h"
#include "parsers/BalanceParser_XmlDoc_Shared.h"
#include "util/SdmError.h"

namespace sdm {

void ParseBalance_IssaPlugin(const QString &answer, TIssa &issa)
{
    guarded("BalanceParser_IssaPlugin.ParseBalance_IssaPlugin", [&] {
        using namespace xmldoc;
        const auto tag = [&](const char *name) { return GetTagValue(answer, QLatin1String(name)); };
        const QString error = tag("Error");
        if (!error.isEmpty()) {
            issa.ErrorMsg = error;
            issa.RequestState = RequestFailedPassing;
            return;
        }
        ClearIssa(issa);
        issa.Balance = decimalMoney(tag("Balance"));
        issa.LicSchet = tag("LicSchet");
        issa.UserName = tag("UserName");
        issa.TarifPlan = tag("TarifPlan");
        issa.TurnOffStr = tag("TurnOff");
        issa.BlockStatus = tag("BlockStatus");
        issa.AnyString = tag("AnyString");
        issa.Minutes = integer(tag("Min"));
        issa.Seconds = integer(tag("Sec"));
        issa.Internet = decimal(tag("Internet"));
        issa.BeeExpired = tag("Expired");
    });
}

} // namespace sdm
