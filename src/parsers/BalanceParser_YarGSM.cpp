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
        // Matched as text, so an answer that is not well-formed still gives its values.
        QString error;
        if (find(QStringLiteral("RROR>(.*?)</ERROR>"), answer, &error)) {
            xmldoc::setOperatorError(issa, error);
            return;
        }
        ClearIssa(issa);
        issa.UserName = group(QStringLiteral("IENT_NAME>(.*?)<"), answer);
        issa.LicSchet = group(QStringLiteral("IENT_ACCOUNT>(.*?)</CLIENT_ACCOUNT"), answer);
        issa.Balance = amount(group(QStringLiteral("LANCE>(.*?)</BALANCE>"), answer));
        issa.SMS = integer(group(QStringLiteral("AFIC>.*?MS>(.*?)</SMS>"), answer));
        issa.Minutes = integer(group(QStringLiteral("RAFIC>.*?IN>(.*?)</MIN>"), answer));
        issa.Seconds = integer(group(QStringLiteral("RAFIC>.*?EC>(.*?)</SEC>"), answer));
        issa.TarifPlan = group(QStringLiteral("ARIF>(.*?)</TARIF>"), answer);
        issa.BlockStatus = group(QStringLiteral("LOCK_STATUS>(.*?)</BLOCK_STATUS>"), answer);
    });
}

} // namespace sdm
