/*
 * Reads the T-Mobile account page line by line. After clearing issa, WalkLines applies four rules,
 * each keyed on a label text and each given When::IfUnset.
 */
#include "parsers/BalanceParser_TMobile.h"

#include "parsers/BalanceParser_LineWalk.h"
#include "util/SdmError.h"

namespace sdm {

void ParseBalance_TMobile(const QString &page, TIssa &issa)
{
    guarded("BalanceParser_TMobile.ParseBalance_TMobile", [&] {
        using namespace linewalk;
        ClearIssa(issa);
        const auto first = When::IfUnset;
        // An offset of 1 reads the line after the label and 0 reads the label's own line. The
        // balance is the text between "$" and the next "<" there, and the minutes end at the first
        // blank.
        const std::vector<TRule> rules = {
            {{QStringLiteral("Amount:")},
             Amount(&TIssa::Balance, 1, {QStringLiteral("$")}, {QStringLiteral("<")}),
             first},
            {{QStringLiteral("Minutes left:")}, Integer(&TIssa::Minutes, 1, {}, {QStringLiteral(" ")}), first},
            {{QStringLiteral("Expiration date:")}, Text(&TIssa::BeeExpired, 1), first},
            {{QStringLiteral("Hello:")},
             Text(&TIssa::UserName, 0, {QStringLiteral("Hello:")}, {QStringLiteral("<")}),
             first},
        };
        WalkLines(page, rules, issa);
    });
}

} // namespace sdm
