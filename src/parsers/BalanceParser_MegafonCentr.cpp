/*
 * Reads name, account number, balance, tariff and subscriber status from the Centre region's page
 * by a line walk. Each label anchors a read one or four lines below it, and IfUnset keeps the
 * first value found for each field.
 */
#include "parsers/BalanceParser_MegafonCentr.h"

#include "parsers/BalanceParser_LineWalk.h"
#include "util/SdmError.h"

namespace sdm {

void ParseBalance_MegafonCentr(const QString &page, TIssa &issa)
{
    guarded("BalanceParser_MegafonCentr.ParseBalance_MegafonCentr", [&] {
        using namespace linewalk;
        ClearIssa(issa);
        const auto first = When::IfUnset;
        const std::vector<TRule> rules = {
            {{QStringLiteral("Клиент")}, Text(&TIssa::UserName, 1), first},
            {{QStringLiteral("Номер счёта")}, Text(&TIssa::LicSchet, 1), first},
            {{QStringLiteral("Баланс")}, Amount(&TIssa::Balance, 1), first},
            {{QStringLiteral("Текущий тарифный план")}, Text(&TIssa::TarifPlan, 4), first},
            {{QStringLiteral("Статус абонента")}, Text(&TIssa::BlockStatus, 4), first},
        };
        WalkLines(page, rules, issa);
    });
}

} // namespace sdm
