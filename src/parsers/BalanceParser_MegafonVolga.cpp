#include "parsers/BalanceParser_MegafonVolga.h"

#include "parsers/BalanceParser_RegExp_Shared.h"
#include "util/SdmError.h"

namespace sdm {

void ParseBalance_MegafonVolga(const QString &page, TIssa &issa)
{
    guarded("ParseBalance_MegafonVolga", [&] {
        using namespace rxp;
        ClearIssa(issa);
        // Tag and attribute names in either letter case, one-word attribute values with or
        // without quotes: older browsers wrote <DIV class=td_def>, current ones <div class="td_def">.
        issa.UserName = group(QStringLiteral("<(?i:DIV) (?i:class)=\"?inside-tbl\"?>(.*?)</(?i:DIV)>"), page);
        issa.LicSchet = group(QStringLiteral("<(?i:DIV) (?i:class)=\"?td_def\"?>(.*?)</(?i:DIV)>"), page);
        issa.Balance = amount(group(QStringLiteral("(?i:class)=\"balance.*?>(.*?) руб"), page));
        issa.KreditLimit = amount(group(QStringLiteral("Кредитный лимит:(.*?\\n){4}.*?>(.*?) руб"), page, 2));
        issa.BlockStatus = group(QStringLiteral("Статус абонента:(.*?\\n){3}.*?>(.*?)<"), page, 2);
        issa.SpendBalance = amount(group(
            QStringLiteral("Начислено за звонки:.*?<(?i:DIV) (?i:class)=\"?td_def\"?>(.*?) руб.</(?i:DIV)>"), page));
        issa.TarifPlan = group(QStringLiteral("Текущий тарифный план:.*?<(?i:NOBR)>(.*?)</(?i:NOBR)>"), page);
        // A plan shown as a link: its text.
        if (issa.TarifPlan.contains(QLatin1String("href")))
            issa.TarifPlan = group(QStringLiteral(">(.*?)<"), issa.TarifPlan);
    });
}

} // namespace sdm
