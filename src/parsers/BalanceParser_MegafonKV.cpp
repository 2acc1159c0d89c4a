/*
 * Reads the answer of the MgfKV request, which may hold tray-information elements and
 * balance-answer elements. The tray elements are read first, and the balance-answer elements that
 * are present then overwrite them. When no balance results, the operator's error message is handed
 * on.
 */
#include "parsers/BalanceParser_MegafonKV.h"

#include "parsers/BalanceParser_MegafonXML_Shared.h"
#include "util/SdmError.h"

namespace sdm {

void ParseBalance_MegafonKV(const QString &answer, TIssa &issa)
{
    guarded("BalanceParser_MegafonKV.ParseBalance_MegafonKV", [&] {
        using namespace mgfxml;
        ClearIssa(issa);
        QString value;
        issa.LicSchet = group(QStringLiteral("<CLIENT_ACCOUNT>(.*?)</CLIENT_ACCOUNT>"), answer);
        issa.UserName = group(QStringLiteral("<CLIENT_NAME>(.*?)</CLIENT_NAME>"), answer);
        // A <NAME> element replaces the client name read just above.
        if (find(QStringLiteral("<NAME>(.*?)</NAME>"), answer, &value))
            issa.UserName = value;
        issa.Balance = decimalMoney(group(QStringLiteral("<BALANCE>(.*?)</BALANCE>"), answer));
        issa.Balance2 = decimalMoney(group(QStringLiteral("<PRSNL_BALANCE>(.*?)</PRSNL_BALANCE>"), answer));
        issa.SpendBalance = decimalMoney(group(QStringLiteral("<SCA>(.*?)</SCA>"), answer));
        issa.BeeExpired = group(QStringLiteral("<EXP_DATE>(.*?) "), answer); // the date without its time
        readActiveOrLocked(answer, issa, false);

        // The balance answer's own elements win over the tray information.
        if (find(QStringLiteral("<ACCOUNT>(.*?)</ACCOUNT>"), answer, &value))
            issa.LicSchet = value;
        if (find(QStringLiteral("<NAME>(.*?)</NAME>"), answer, &value))
            issa.UserName = value;
        if (find(QStringLiteral("<BALANCE>(.*?)</BALANCE>"), answer, &value))
            issa.Balance = decimalMoney(value);
        if (find(QStringLiteral("<SCL>(.*?)</SCL>"), answer, &value))
            issa.SpendBalance = decimalMoney(value);
        if (find(QStringLiteral("<STATUS>(.*?)</STATUS>"), answer, &value))
            issa.BlockStatus = value;
        if (find(QStringLiteral("<RATE_PLAN>(.*?)</RATE_PLAN>"), answer, &value))
            issa.TarifPlan = value;

        // Only a zero balance lets the <ERROR_MESSAGE> text reach the record, so an error element
        // next to a real balance is ignored.
        if (issa.Balance.isZero())
            applyOperatorError(QStringLiteral("<ERROR_MESSAGE>(.*?)</ERROR_MESSAGE>"), answer, issa, true,
                               ErrorPlace::Last);
    });
}

} // namespace sdm
