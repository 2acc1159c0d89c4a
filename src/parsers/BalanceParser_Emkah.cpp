/*
 * Reads Emkah's XML answer. A non-empty respond/error element is passed to setOperatorError
 * without clearing the record; otherwise the record is cleared and only the balance is taken from
 * respond/saldo.
 */
#include "parsers/BalanceParser_Emkah.h"

#include "parsers/BalanceParser_XmlDoc_Shared.h"
#include "util/SdmError.h"

namespace sdm {

void ParseBalance_EmkahXml(const QString &answer, TIssa &issa)
{
    guarded("BalanceParser_Emkah.ParseBalance_EmkahXml", [&] {
        using namespace xmldoc;
        const QDomDocument document = load(answer);
        const QDomElement respond = child(document.documentElement(), QStringLiteral("respond"));
        const QDomElement error = child(respond, QStringLiteral("error"));
        if (!value(error).isEmpty()) {
            setOperatorError(issa, text(error));
            return;
        }
        ClearIssa(issa);
        issa.Balance = decimalMoney(text(child(respond, QStringLiteral("saldo"))));
    });
}

} // namespace sdm
