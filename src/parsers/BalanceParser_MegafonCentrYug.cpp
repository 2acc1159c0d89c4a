/*
 * Reads the southern branch's page with the Centre rules, moved lower on the page: values sit two
 * lines below their labels, and tariff and status sit ten lines below. The balance is read with
 * LeadingAmount, so a sum followed by words still reads whole.
 */
#include "parsers/BalanceParser_MegafonCentrYug.h"

#include "parsers/BalanceParser_LineWalk.h"
#include "util/SdmError.h"

namespace sdm {

void ParseBalance_MegafonCentrYug(const QString &page, TIssa &issa)
{
    guarded("BalanceParser_MegafonCentrYug.ParseBalance_MegafonCentrYug", [&] {
        using namespace linewalk;
        ClearIssa(issa);
        const auto first = When::IfUnset;
        // The Centre layout with a spacer line after each label and wider blocks.
        const std::vector<TRule> rules = {
            {{QStringLiteral("Клиент")}, Text(&TIssa::UserName, 2), first},
            {{QStringLiteral("№&nbsp;счета")}, Text(&TIssa::LicSchet, 2), first},
            {{QStringLiteral("Баланс")}, LeadingAmount(&TIssa::Balance, 2), first},
            {{QStringLiteral("Текущий тарифный план")}, Text(&TIssa::TarifPlan, 10), first},
            {{QStringLiteral("Статус абонента")}, Text(&TIssa::BlockStatus, 10), first},
        };
        WalkLines(page, rules, issa);
    });
}

} // namespace sdm
