/*
 * Reads the Centre region's XML answer by regular expressions over the whole text through the
 * mgfxml helpers, then lets ParseVolumes add its values.
 */
#include "parsers/BalanceParser_MegafonCentr_XML.h"

#include "parsers/BalanceParser_MegafonXML_Shared.h"
#include "util/SdmError.h"

namespace sdm {

void ParseBalance_MegafonCentr_XML(const QString &answer, TIssa &issa)
{
    guarded("BalanceParser_MegafonCentr_XML.ParseBalance_MegafonCentr_XML", [&] {
        using namespace mgfxml;
        ClearIssa(issa);
        issa.LicSchet = group(QStringLiteral("<ACCOUNT>(.*?)</ACCOUNT>"), answer);
        issa.UserName = group(QStringLiteral("<NAME>(.*?)</NAME>"), answer);
        issa.Balance = decimalMoney(group(QStringLiteral("<BALANCE>(.*?)</BALANCE>"), answer));
        issa.SpendBalance = decimalMoney(group(QStringLiteral("<SCL>(.*?)</SCL>"), answer));
        issa.BlockStatus = group(QStringLiteral("<STATUS>(.*?)</STATUS>"), answer);
        issa.TarifPlan = group(QStringLiteral("<RATE_PLAN>(.*?)</RATE_PLAN>"), answer);
        ParseVolumes(answer, issa);

        // A zero balance is taken as a failed answer, and the operator's <ERROR> text is handed to
        // applyOperatorError for the record.
        if (issa.Balance.isZero())
            applyOperatorError(QStringLiteral("<ERROR>(.*?)</ERROR>"), answer, issa, false, ErrorPlace::Last);
    });
}

} // namespace sdm
