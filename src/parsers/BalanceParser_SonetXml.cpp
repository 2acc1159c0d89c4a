/*
 * Loads the Sonet XML answer into a document and copies its fields into issa. An Error element
 * with text of its own turns the whole answer into an operator error instead. Every value goes
 * through the shared xmldoc helpers, so a missing element reads as empty text and then as 0.
 */
#include "parsers/BalanceParser_SonetXml.h"

#include "parsers/BalanceParser_XmlDoc_Shared.h"
#include "util/SdmError.h"

namespace sdm {

namespace {

// Minutes plus seconds of one counter, in minutes.
double counterMinutes(const QDomElement &counter)
{
    using namespace xmldoc;
    // Seconds become a fraction of a minute: Minutes 12 and Seconds 30 give 12.5.
    return decimal(text(child(counter, QStringLiteral("Minutes"))))
           + decimal(text(child(counter, QStringLiteral("Seconds")))) / 60;
}

} // namespace

void ParseBalance_SonetXml(const QString &answer, TIssa &issa)
{
    guarded("BalanceParser_SonetXml.ParseBalance_SonetXml", [&] {
        using namespace xmldoc;
        const QDomDocument document = load(answer);
        const QDomElement root = document.documentElement();
        const QDomElement error = child(root, QStringLiteral("Error"));
        // Only the Error element's own direct text counts here, so an empty <Error/> passes
        // through. The return comes before ClearIssa, so issa keeps its earlier values apart from
        // the error fields.
        if (!value(error).isEmpty()) {
            setOperatorError(issa, text(error));
            return;
        }
        ClearIssa(issa);
        issa.UserName = text(child(root, QStringLiteral("UserName")));
        issa.TarifPlan = text(child(root, QStringLiteral("TPName")));
        issa.BlockStatus = text(child(root, QStringLiteral("BlockedStatus")));
        issa.Balance = decimalMoney(text(child(root, QStringLiteral("Balance"))));

        const QDomElement used = child(root, QStringLiteral("Used"));
        const QDomElement prepaid = child(used, QStringLiteral("Predopl"));
        // The prepaid counter stays as two whole numbers, unlike the two counters below, which are
        // folded into minutes.
        issa.Minutes = integer(text(child(prepaid, QStringLiteral("Minutes"))));
        issa.Seconds = integer(text(child(prepaid, QStringLiteral("Seconds"))));
        issa.MinSonet = counterMinutes(child(used, QStringLiteral("SonetSonet")));
        issa.MinLocal = counterMinutes(child(used, QStringLiteral("TFOP")));
    });
}

} // namespace sdm
