#include "parsers/BalanceParser_MegafonUral.h"

#include "parsers/BalanceParser_RegExp_Shared.h"
#include "util/SdmError.h"

namespace sdm {

void ParseBalance_MegafonUral(const QString &page, TIssa &issa)
{
    guarded("ParseBalance_MegafonUral", [&] {
        using namespace rxp;
        ClearIssa(issa);
        // Tag and attribute names in either letter case, attribute values with or without
        // quotes: older browsers wrote <DIV class=td_def>, current ones <div class="td_def">.
        issa.UserName = group(QStringLiteral("<(?i:DIV) (?i:class)=\"?inside-tbl\"?>(.*?)</(?i:DIV)>"), page);
        issa.LicSchet = group(QStringLiteral("<(?i:DIV) (?i:class)=\"?td_def\"?>(.*?)</(?i:DIV)>"), page);
        issa.Balance
            = amount(group(QStringLiteral("<(?i:DIV) (?i:class)=\"balance_good td_def\">(.*?) руб.</(?i:DIV)>"), page));
        // A balance below the warning mark comes in a cell of its own class.
        QString value;
        if (find(QStringLiteral("<(?i:DIV) (?i:class)=\"balance_not_good td_def\">(.*?) руб.</(?i:DIV)>"), page,
                 &value))
            issa.Balance = amount(value);
        issa.KreditLimit = amount(
            group(QStringLiteral("Кредитный лимит:.*?<(?i:DIV) (?i:class)=\"?td_def\"?>(.*?) руб.</(?i:DIV)>"), page));
        issa.TarifPlan = group(QStringLiteral("Текущий тарифный план:.*?<(?i:NAME)>(.*?)</(?i:NAME)>"), page);
    });
}

} // namespace sdm
