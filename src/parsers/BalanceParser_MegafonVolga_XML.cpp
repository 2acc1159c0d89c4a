/*
 * Reads the Volga-family answer. An <ERROR> element ends the read, with the robot message rule
 * applied. Otherwise the client fields, balances, status and counts are taken by regular
 * expression.
 */
#include "parsers/BalanceParser_MegafonVolga_XML.h"

#include "parsers/BalanceParser_MegafonXML_Shared.h"
#include "util/SdmError.h"

namespace sdm {

void ParseBalance_MegafonVolga_XML(const QString &answer, TIssa &issa)
{
    guarded("BalanceParser_MegafonVolga_XML.ParseBalance_MegafonVolga_XML", [&] {
        using namespace mgfxml;
        ClearIssa(issa);
        if (applyOperatorError(QStringLiteral("<ERROR>(.*?)</ERROR>"), answer, issa, true, ErrorPlace::First))
            return;

        issa.LicSchet = group(QStringLiteral("<CLIENT_ACCOUNT>(.*?)</CLIENT_ACCOUNT>"), answer);
        issa.UserName = group(QStringLiteral("<CLIENT_NAME>(.*?)</CLIENT_NAME>"), answer);
        // The plain NAME element is used only when the client name is empty.
        if (issa.UserName.isEmpty())
            issa.UserName = group(QStringLiteral("<NAME>(.*?)</NAME>"), answer);
        issa.Balance = decimalMoney(group(QStringLiteral("<BALANCE>(.*?)</BALANCE>"), answer));
        issa.TarifPlan = group(QStringLiteral("<RATE_PLAN>(.*?)</RATE_PLAN>"), answer);
        issa.SpendBalance = decimalMoney(group(QStringLiteral("<SCA>(.*?)</SCA>"), answer));
        readActiveOrLocked(answer, issa, true);
        QString value;
        if (find(QStringLiteral("<PLAN_SI>шт</PLAN_SI>.*?<VOLUME_AVAILABLE>(.*?)<"), answer, &value))
            issa.SMS = integer(value);
        if (find(QStringLiteral("<PLAN_SI>мин</PLAN_SI>.*?<VOLUME_AVAILABLE>(.*?)<"), answer, &value))
            issa.Minutes = integer(value);
        // ParseVolumes uses the same two expressions for messages and minutes, so here it can only
        // add the Internet volume.
        ParseVolumes(answer, issa);
    });
}

} // namespace sdm
