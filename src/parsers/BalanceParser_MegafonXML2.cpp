#include "parsers/BalanceParser_MegafonXML2.h"

#include "parsers/BalanceParser_RegExp_Shared.h"
#include "util/SdmError.h"

namespace sdm {

void ParseBalance_MegafonXml2(const QString &page, TIssa &issa)
{
    guarded("BalanceParser_MegafonXML2.ParseBalance_MegafonXml2", [&] {
        using namespace rxp;
        ClearIssa(issa);
        issa.Balance = amount(group(QStringLiteral("Ваш баланс.*?>(.*?)<"), page));
        // The line break in either letter case: older browsers wrote <BR>, current ones <br>.
        issa.SpendBalance = amount(group(QStringLiteral("Расходы <(?i:BR)>(.*?) "), page));
        // The plan's name sits ten lines below its label.
        issa.TarifPlan = group(QStringLiteral("Тарифный план(.*?\\n){10}.*?>(.*?)<"), page, 2);
        issa.Balance2 = amount(group(QStringLiteral("title_total.*?итого: *([\\d|\\.]+)"), page));
    });
}

} // namespace sdm
