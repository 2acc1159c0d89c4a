/*
 * Reads the Siberian answer in two passes: first the client elements, then plain elements that
 * overwrite them only where present, so either layout fills the same fields. An <ERROR> element
 * ends the read before any field is set.
 */
#include "parsers/BalanceParser_MegafonSib_XML.h"

#include "parsers/BalanceParser_MegafonXML_Shared.h"
#include "util/SdmError.h"

namespace sdm {

void ParseBalance_MegafonSib_XML(const QString &answer, TIssa &issa)
{
    guarded("BalanceParser_MegafonSib_XML.ParseBalance_MegafonSib_XML", [&] {
        using namespace mgfxml;
        ClearIssa(issa);
        // robotRule is false, so a "Robot login is not allowed" message is kept as the operator
        // sent it.
        if (applyOperatorError(QStringLiteral("<ERROR>(.*?)</ERROR>"), answer, issa, false, ErrorPlace::First))
            return;

        QString value;
        issa.LicSchet = group(QStringLiteral("<CLIENT_ACCOUNT>(.*?)</CLIENT_ACCOUNT>"), answer);
        issa.UserName = group(QStringLiteral("<CLIENT_NAME>(.*?)</CLIENT_NAME>"), answer);
        if (find(QStringLiteral("<NAME>(.*?)</NAME>"), answer, &value))
            issa.UserName = value;
        issa.Balance = decimalMoney(group(QStringLiteral("<BALANCE>(.*?)</BALANCE>"), answer));
        issa.SpendBalance = decimalMoney(group(QStringLiteral("<SCA>(.*?)</SCA>"), answer));
        readActiveOrLocked(answer, issa, false);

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

        // SOI is read only when neither SCA nor SCL gave a non-zero sum.
        if (issa.SpendBalance.isZero())
            issa.SpendBalance = decimalMoney(group(QStringLiteral("<SOI>(.*?)</SOI>"), answer));
        // Each DISCOUNT read fills only a field that is still zero. The number comes from
        // VOLUME_AVAILABLE inside a discount whose text names the unit: "100 мин" followed by
        // <VOLUME_AVAILABLE>37</VOLUME_AVAILABLE> gives 37 minutes.
        if (issa.Minutes == 0) {
            issa.Minutes = integer(group(QStringLiteral("<DISCOUNT>.*?\\d+ мин.*?<VOLUME_AVAILABLE>(\\d+)"
                                                        "</VOLUME_AVAILABLE>.*?</DISCOUNT>"),
                                         answer));
        }
        if (issa.SMS == 0) {
            issa.SMS = integer(group(QStringLiteral("<DISCOUNT>.*?\\d+ SMS.*?<VOLUME_AVAILABLE>(\\d+)"
                                                    "</VOLUME_AVAILABLE>.*?</DISCOUNT>"),
                                     answer));
        }
        if (issa.Internet == 0) {
            issa.Internet = integer(group(QStringLiteral("<DISCOUNT>.*?>сек.*?<VOLUME_AVAILABLE>(\\d+)"
                                                         "</VOLUME_AVAILABLE>.*?</DISCOUNT>"),
                                          answer));
        }
        // Runs last because ParseVolumes fills only fields that are still zero, so it cannot
        // override the discount values.
        ParseVolumes(answer, issa);
    });
}

} // namespace sdm
