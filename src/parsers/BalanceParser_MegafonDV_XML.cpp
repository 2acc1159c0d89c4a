/*
 * Reads the Far East XML answer by regular expressions and stops at once when applyOperatorError
 * reports an <ERROR> element. Later reads overwrite earlier ones, so their order decides the
 * result. <NAME> replaces <CLIENT_NAME>, the local-calls minutes replace the minute discount, and
 * spent GPRS traffic replaces the WAP package remainder. ParseVolumes runs last.
 */
#include "parsers/BalanceParser_MegafonDV_XML.h"

#include "parsers/BalanceParser_Common.h"
#include "parsers/BalanceParser_MegafonXML_Shared.h"
#include "parsers/RegExpr.h"
#include "util/SdmError.h"

namespace sdm {

void ParseBalance_MegafonDV_XML(const QString &answer, TIssa &issa)
{
    guarded("BalanceParser_MegafonDV_XML.ParseBalance_MegafonDV_XML", [&] {
        using namespace mgfxml;
        ClearIssa(issa);
        // Returning here leaves the record as ClearIssa and applyOperatorError left it, with none
        // of the fields below read.
        if (applyOperatorError(QStringLiteral("<ERROR>(.*?)</ERROR>"), answer, issa, false, ErrorPlace::First))
            return;

        QString value;
        issa.LicSchet = group(QStringLiteral("<PERSONAL_ACCOUNT>(.*?)</PERSONAL_ACCOUNT>"), answer);
        issa.UserName = group(QStringLiteral("<CLIENT_NAME>(.*?)</CLIENT_NAME>"), answer);
        if (find(QStringLiteral("<NAME>(.*?)</NAME>"), answer, &value))
            issa.UserName = value;
        issa.Internet = decimal(group(QStringLiteral("<PACK>.*?<PACK_NAME>Пакет WAP</PACK_NAME>.*?"
                                                     "<PACK_LOST>(.*?)</PACK_LOST>.*?</PACK>"),
                                      answer));
        issa.SMS = integer(group(QStringLiteral("<PACK>.*?<PACK_NAME>Пакет бесплатных sms</PACK_NAME>.*?"
                                                "<PACK_LOST>(.*?)</PACK_LOST>.*?</PACK>"),
                                 answer));
        // The first <BALANCE> is often a zero sub-balance; the real one follows.
        RegExpr balance(QStringLiteral("<BALANCE>(.*?)</BALANCE>"));
        // A first <BALANCE>0</BALANCE> followed by <BALANCE>-12.5</BALANCE> yields -12.5. A zero
        // with no second element stays zero, and only one further element is ever tried.
        if (balance.exec(answer)) {
            issa.Balance = decimalMoney(balance.match(1));
            if (issa.Balance.isZero() && balance.execNext())
                issa.Balance = decimalMoney(balance.match(1));
        }
        if (find(QStringLiteral("<RT_DISCOUNT>.*?<RT_DISCOUNT_NAME>.*?минут.*?<RT_DISCOUNT_LOST>(.*?)"
                                "</RT_DISCOUNT_LOST>.*?<RT_DISCOUNT_SI>мин</RT_DISCOUNT_SI>"),
                 answer, &value)) {
            MinutesToMinSec(decimal(value), issa.Minutes, issa.Seconds);
        }
        if (find(QStringLiteral("<PACK_NAME>Местные звонки</PACK_NAME>.*?<PACK_LOST>(.*?)</PACK_LOST>.*?"
                                "<PACK_SI>мин</PACK_SI>"),
                 answer, &value)) {
            // This match comes after the minute discount, so the local-calls package wins when
            // both are present.
            MinutesToMinSec(decimal(value), issa.Minutes, issa.Seconds);
        }
        issa.TarifPlan = group(QStringLiteral("<RATE_PLAN>(.*?)</RATE_PLAN>"), answer);
        // Traffic spent, in place of the WAP package remainder.
        if (find(QStringLiteral("GPRS</RT_DISCOUNT_NAME>.*?<RT_DISCOUNT_SPENT>(.*?)</RT_DISCOUNT_SPENT>"), answer,
                 &value)) {
            issa.Internet = StrToCurrNorm(value, 0).toDouble();
        }
        ParseVolumes(answer, issa);
    });
}

} // namespace sdm
