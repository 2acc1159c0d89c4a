/*
 * Reads the region's XML answer field by field with regular expressions, then fills the remaining
 * volumes through ParseVolumes. When no balance was found, it records the operator's error
 * message.
 */
#include "parsers/BalanceParser_MegafonSZ.h"

#include "parsers/BalanceParser_MegafonXML_Shared.h"
#include "util/SdmError.h"

namespace sdm {

void ParseBalance_MegafonSZ(const QString &answer, TIssa &issa)
{
    guarded("BalanceParser_MegafonSZ.ParseBalance_MegafonSZ", [&] {
        using namespace mgfxml;
        ClearIssa(issa);
        QString value;
        issa.LicSchet = group(QStringLiteral("<ACCOUNT>(.*?)</ACCOUNT>"), answer);
        issa.UserName = group(QStringLiteral("<NAME>(.*?)</NAME>"), answer);
        issa.Balance = decimalMoney(group(QStringLiteral("<BALANCE>(.*?)</BALANCE>"), answer));
        // With a personal balance the account balance moves to the second column.
        if (find(QStringLiteral("<PRSNL_BALANCE>(.*?)</PRSNL_BALANCE>"), answer, &value)) {
            // The account balance is copied before Balance is overwritten; swapping these two
            // lines would lose it.
            issa.Balance2 = issa.Balance;
            issa.Balance = decimalMoney(value);
        }
        issa.SpendBalance = decimalMoney(group(QStringLiteral("<SCL>(.*?)</SCL>"), answer));
        issa.BlockStatus = group(QStringLiteral("<STATUS>(.*?)</STATUS>"), answer);
        issa.TarifPlan = group(QStringLiteral("<RATE_PLAN>(.*?)</RATE_PLAN>"), answer);
        ParseVolumes(answer, issa);

        // ErrorPlace::Last treats an empty error element as no error here, since the data was
        // already read beside it.
        if (issa.Balance.isZero())
            applyOperatorError(QStringLiteral("<ERROR_MESSAGE>(.*?)</ERROR_MESSAGE>"), answer, issa, true,
                               ErrorPlace::Last);
    });
}

} // namespace sdm
