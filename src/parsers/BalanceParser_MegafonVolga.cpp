#include "parsers/BalanceParser_MegafonVolga.h"

#include "parsers/BalanceParser_RegExp_Shared.h"
#include "util/SdmError.h"

namespace sdm {

void ParseBalance_MegafonVolga(const QString &page, TIssa &issa)
{
    guarded("ParseBalance_MegafonVolga", [&] {
        using namespace rxp;
        ClearIssa(issa);
        issa.UserName = group(QStringLiteral("<DIV class=inside-tbl>(.*?)</DIV>"), page);
        issa.LicSchet = group(QStringLiteral("<DIV class=td_def>(.*?)</DIV>"), page);
        issa.Balance = amount(group(QStringLiteral("class=\"balance.*?>(.*?) руб"), page));
        issa.KreditLimit = amount(group(QStringLiteral("Кредитный лимит:(.*?\\n){4}.*?>(.*?) руб"), page, 2));
        issa.BlockStatus = group(QStringLiteral("Статус абонента:(.*?\\n){3}.*?>(.*?)<"), page, 2);
        issa.SpendBalance
            = amount(group(QStringLiteral("Начислено за звонки:.*?<DIV class=td_def>(.*?) руб.</DIV>"), page));
        issa.TarifPlan = group(QStringLiteral("Текущий тарифный план:.*?<NOBR>(.*?)</NOBR>"), page);
        // A plan shown as a link: its text.
        if (issa.TarifPlan.contains(QLatin1String("href")))
            issa.TarifPlan = group(QStringLiteral(">(.*?)<"), issa.TarifPlan);
    });
}

} // namespace sdm
