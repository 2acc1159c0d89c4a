/*
 * Joins all kept pages, decodes them again as UTF-8, then reads the balance and labelled fields by
 * regular expressions. There is no page-count check: a missing field comes out empty, and a
 * missing balance comes out 0.
 */
#include "parsers/BalanceParser_SkyP3.h"

#include "parsers/BalanceParser_Common.h"
#include "parsers/BalanceParser_RegExp_Shared.h"
#include "util/SdmError.h"

namespace sdm {

void ParseBalance_SkyP3(const QStringList &pages, TIssa &issa)
{
    guarded("BalanceParser_SkyP3.ParseBalance_SkyP3", [&] {
        using namespace rxp;
        const QString text = Utf8ToAnsi(pages.join(QString()));
        ClearIssa(issa);
        // The first number two lines below the label.
        issa.Balance
            = amount(group(QStringLiteral("Баланс лицевого счёта.*?\\n.*?\\n.*?(%1)").arg(MoneyExpression()), text));
        // Each label's text runs from the first ">" after the id up to the next "<", so nested
        // markup gives an empty value.
        issa.LicSchet = group(QStringLiteral("lblLitsevoySchet.*?>(.*?)<"), text);
        issa.TarifPlan = group(QStringLiteral("lblTariffPlan.*?>(.*?)<"), text);
        issa.BlockStatus = group(QStringLiteral("lblBlockPhone.*?>(.*?)<"), text);
        issa.UserName = group(QStringLiteral("txtLoginName.*?title=\"(.*?)\""), text);
    });
}

} // namespace sdm
