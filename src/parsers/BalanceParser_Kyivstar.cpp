/*
 * Reads Kyivstar cabinet pages by joining them as lines and running the line walk with label
 * rules. Each rule names a label text, the field with a number and optional start and end markers,
 * and When::IfUnset. With IfUnset, the first match of either the Russian or the Ukrainian label
 * fills the field and later matches are skipped.
 */
#include "parsers/BalanceParser_Kyivstar.h"

#include "parsers/BalanceParser_Common.h"
#include "parsers/BalanceParser_LineWalk.h"
#include "util/SdmError.h"

namespace sdm {

void ParseBalance_Kyivstar(const QStringList &pages, TIssa &issa)
{
    guarded("BalanceParser_Kyivstar.ParseBalance_Kyivstar", [&] {
        using namespace linewalk;
        const QString text = JoinPagesAsLines(pages); // the record's own list may be passed in
        // The join comes first, so clearing the record cannot empty pages taken from it.
        ClearIssa(issa);
        const auto first = When::IfUnset;
        const TForms b{QStringLiteral("<b>")};
        const TForms bEnd{QStringLiteral("</b>")};
        // Each field has a Russian and a Ukrainian label; the first value found wins.
        const std::vector<TRule> rules = {
            {{QStringLiteral("Остаток на счету:")}, Amount(&TIssa::Balance, 9, b, bEnd), first},
            {{QStringLiteral("Залишок на рахунку:")}, Amount(&TIssa::Balance, 9, b, bEnd), first},
            {{QStringLiteral("Информация о пользователе:")}, Text(&TIssa::UserName, 2), first},
            {{QStringLiteral("Інформація про користувача:")}, Text(&TIssa::UserName, 2), first},
            {{QStringLiteral("Тарифный план:")}, Text(&TIssa::TarifPlan, 2), first},
            {{QStringLiteral("Тарифний план:")}, Text(&TIssa::TarifPlan, 2), first},
            {{QStringLiteral("Остаток бонусных минут внутри сети")}, Integer(&TIssa::Minutes, 1, b, bEnd), first},
            {{QStringLiteral("Залишок бонусних хвилин всередині мережі")}, Integer(&TIssa::Minutes, 1, b, bEnd), first},
            {{QStringLiteral(">Номер действует до:")}, Text(&TIssa::BeeExpired, 2), first},
            {{QStringLiteral("Дата закінчення терміну дії")}, Text(&TIssa::BeeExpired, 2), first},
        };
        WalkLines(text, rules, issa);
    });
}

} // namespace sdm
