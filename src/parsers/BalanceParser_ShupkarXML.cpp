/*
 * Loads the XML answer and reads it by fixed element names under the root. An ERROR child ends the
 * read with an operator error. Otherwise the record is cleared and filled from the client, balance
 * and remaining-time groups, plus the tariff and online-mode elements.
 */
#include "parsers/BalanceParser_ShupkarXML.h"

#include "parsers/BalanceParser_XmlDoc_Shared.h"
#include "util/SdmError.h"

namespace sdm {

void ParseBalance_ShupkarXml(const QString &answer, TIssa &issa)
{
    guarded("BalanceParser_ShupkarXML.ParseBalance_ShupkarXml", [&] {
        using namespace xmldoc;
        const QDomDocument document = load(answer);
        const QDomElement root = document.documentElement();
        const QDomElement error = child(root, QStringLiteral("ERROR"));
        if (!error.isNull()) {
            // This happens before ClearIssa, so the record keeps its other values from the
            // previous query.
            setOperatorError(issa, text(error));
            return;
        }
        ClearIssa(issa);
        const QDomElement client = child(root, QStringLiteral("GET_CLIENT_NAME"));
        issa.UserName = text(child(client, QStringLiteral("CLIENT_NAME")));
        issa.LicSchet = text(child(client, QStringLiteral("CLIENT_ACCOUNT")));
        issa.Balance
            = decimalMoney(value(child(child(root, QStringLiteral("GET_BALANCE")), QStringLiteral("BALANCE"))));
        const QDomElement remainder = child(root, QStringLiteral("GET_NON_STOP_REMAINDER"));
        // Minutes and seconds are stored separately, as the answer gives them; no carry is made
        // between them.
        issa.Minutes = integer(value(child(remainder, QStringLiteral("REMAINDER_MIN"))));
        issa.Seconds = integer(value(child(remainder, QStringLiteral("REMAINDER_SEC"))));
        issa.TarifPlan = text(child(root, QStringLiteral("GET_TARPLAN")));
        issa.BlockStatus = text(child(root, QStringLiteral("ONLINE_MODE")));
    });
}

} // namespace sdm
