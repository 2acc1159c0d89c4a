#include "parsers/BalanceParser_YarGSM.h"

#include "parsers/BalanceParser_Common.h"
#include "parsers/BalanceParser_RegExp_Shared.h"
#include "parsers/BalanceParser_XmlDoc_Shared.h"
#include "util/SdmError.h"

namespace sdm {

void ParseBalance_YarGSM(const QString &answer, TIssa &issa)
{
    guarded("BalanceParser_YarGSM.ParseBalance_YarGSM", [&] {
        using namespace rxp;
        // Matched as text, so an answer that is not well-formed still gives its values. Tag
        // names in either letter case: an answer shown as a page comes back from the current
        // browser in lower case.
        QString error;
        if (find(QStringLiteral("(?i:RROR)>(.*?)</(?i:ERROR)>"), answer, &error)) {
            xmldoc::setOperatorError(issa, error);
            return;
        }
        ClearIssa(issa);
        issa.UserName = group(QStringLiteral("(?i:IENT_NAME)>(.*?)<"), answer);
        issa.LicSchet = group(QStringLiteral("(?i:IENT_ACCOUNT)>(.*?)</(?i:CLIENT_ACCOUNT)"), answer);
        issa.Balance = amount(group(QStringLiteral("(?i:LANCE)>(.*?)</(?i:BALANCE)>"), answer));
        issa.SMS = integer(group(QStringLiteral("(?i:AFIC)>.*?(?i:MS)>(.*?)</(?i:SMS)>"), answer));
        issa.Minutes = integer(group(QStringLiteral("(?i:RAFIC)>.*?(?i:IN)>(.*?)</(?i:MIN)>"), answer));
        issa.Seconds = integer(group(QStringLiteral("(?i:RAFIC)>.*?(?i:EC)>(.*?)</(?i:SEC)>"), answer));
        issa.TarifPlan = group(QStringLiteral("(?i:ARIF)>(.*?)</(?i:TARIF)>"), answer);
        issa.BlockStatus = group(QStringLiteral("(?i:LOCK_STATUS)>(.*?)</(?i:BLOCK_STATUS)>"), answer);
    });
}

} // namespace sdm
