/*
 * Reads both answers of the robot interface with one set of expressions. An <ERROR> element ends
 * the read first. Otherwise each field has a primary element and fallbacks tried while the field
 * is still empty or zero, ending with the shared volumes pass.
 */
#include "parsers/BalanceParser_MegafonXML.h"

#include "parsers/BalanceParser_MegafonXML_Shared.h"
#include "util/SdmError.h"

namespace sdm {

void ParseBalance_MegafonXml(const QString &answer, TIssa &issa)
{
    guarded("BalanceParser_MegafonXML.ParseBalance_MegafonXml", [&] {
        using namespace mgfxml;
        ClearIssa(issa);
        if (applyOperatorError(QStringLiteral("<ERROR>(.*?)</ERROR>"), answer, issa, true, ErrorPlace::First))
            return;

        issa.LicSchet = group(QStringLiteral("<CLIENT_ACCOUNT>(.*?)</CLIENT_ACCOUNT>"), answer);
        if (issa.LicSchet.isEmpty())
            issa.LicSchet = group(QStringLiteral("<ACCOUNT>(.*?)</ACCOUNT>"), answer);
        issa.UserName = group(QStringLiteral("<CLIENT_NAME>(.*?)</CLIENT_NAME>"), answer);
        if (issa.UserName.isEmpty())
            issa.UserName = group(QStringLiteral("<NAME>(.*?)</NAME>"), answer);
        // Takes the first VOLUME_AVAILABLE in the answer, whatever its unit; the DISCOUNT reads
        // below run only if this gives zero.
        issa.Minutes = integer(group(QStringLiteral("<VOLUME_AVAILABLE>(.*?)</VOLUME_AVAILABLE>"), answer));
        issa.Balance = decimalMoney(group(QStringLiteral("<BALANCE>(.*?)</BALANCE>"), answer));
        issa.TarifPlan = group(QStringLiteral("<RATE_PLAN>(.*?)</RATE_PLAN>"), answer);
        issa.SpendBalance = decimalMoney(group(QStringLiteral("<SCA>(.*?)</SCA>"), answer));
        // The spend sum tries SCA, then SCL, then SOI after the status read, each only while the
        // sum is still zero.
        if (issa.SpendBalance.isZero())
            issa.SpendBalance = decimalMoney(group(QStringLiteral("<SCL>(.*?)</SCL>"), answer));
        // With rawFallback true, an answer without the IS_ACTIVE_OR_LOCKED form still gets its raw
        // STATUS text as the block status.
        readActiveOrLocked(answer, issa, true);
        if (issa.SpendBalance.isZero())
            issa.SpendBalance = decimalMoney(group(QStringLiteral("<SOI>(.*?)</SOI>"), answer));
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
        // A second wording for messages, tried only when the SMS form found nothing.
        if (issa.SMS == 0) {
            issa.SMS = integer(group(QStringLiteral("<DISCOUNT>.*?\\d+ сообщений.*?<VOLUME_AVAILABLE>(\\d+)"
                                                    "</VOLUME_AVAILABLE>.*?</DISCOUNT>"),
                                     answer));
        }
        if (issa.Internet == 0) { // gigabytes
            // Dots are allowed in the captured digits, so "1.5" reads as 1.5 through decimal.
            issa.Internet = decimal(group(QStringLiteral("<DISCOUNT>.*?\\d+ Гб.*?<VOLUME_AVAILABLE>([\\d|\\.]+)"
                                                         "</VOLUME_AVAILABLE>.*?</DISCOUNT>"),
                                          answer));
        }
        // Fills only what is still zero, so every value read above stands.
        ParseVolumes(answer, issa);
    });
}

} // namespace sdm
