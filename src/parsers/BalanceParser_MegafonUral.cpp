#include "parsers/BalanceParser_MegafonUral.h"

#include "parsers/BalanceParser_RegExp_Shared.h"
#include "util/SdmError.h"

namespace sdm {

void ParseBalance_MegafonUral(const QString &page, TIssa &issa)
{
    guarded("ParseBalance_MegafonUral", [&] {
        using namespace rxp;
        ClearIssa(issa);
        issa.UserName = group(QStringLiteral("<DIV class=inside-tbl>(.*?)</DIV>"), page);
        issa.LicSchet = group(QStringLiteral("<DIV class=td_def>(.*?)</DIV>"), page);
        issa.Balance = amount(group(QStringLiteral("<DIV class=\"balance_good td_def\">(.*?) руб.</DIV>"), page));
        // A balance below the warning mark comes in a cell of its own class.
        QString value;
        if (find(QStringLiteral("<DIV class=\"balance_not_good td_def\">(.*?) руб.</DIV>"), page, &value))
            issa.Balance = amount(value);
        issa.KreditLimit = amount(group(QStringLiteral("Кредитный лимит:.*?<DIV class=td_def>(.*?) руб.</DIV>"), page));
        issa.TarifPlan = group(QStringLiteral("Текущий тарифный план:.*?<NAME>(.*?)</NAME>"), page);
    });
}

} // namespace sdm
