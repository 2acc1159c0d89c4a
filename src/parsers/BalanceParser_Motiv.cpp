/*
 * Joins the kept pages, clears the record and walks the lines with one rule per label, filling the
 * name, plan, tariffing, account and balance.
 */
#include "parsers/BalanceParser_Motiv.h"

#include "parsers/BalanceParser_Common.h"
#include "parsers/BalanceParser_LineWalk.h"
#include "util/SdmError.h"

namespace sdm {

void ParseBalance_Motiv(const QStringList &pages, TIssa &issa)
{
    guarded("ParseBalance_Motiv", [&] {
        using namespace linewalk;
        const QString text = JoinPagesAsLines(pages); // the record's own list may be passed in
        ClearIssa(issa);
        // Each label's value is on the next line, as "<SPAN>value<BR>".
        const TForms span{QStringLiteral("<SPAN>")};
        const TForms br{QStringLiteral("<BR>")};
        TRead tariffing;
        // Appends to TarifPlan instead of setting it. After a plan "X", the field reads "X, Y";
        // with no plan before it, the field begins with ", ".
        tariffing.apply = [&](const TLinesAt &at, TIssa &r) {
            r.TarifPlan += QStringLiteral(", ") + GetStringParam(at.line(1), span.first(), br.first(), QString());
        };
        const std::vector<TRule> rules = {
            {{QStringLiteral("Пользователь:")}, Text(&TIssa::UserName, 1, span, br)},
            {{QStringLiteral("Тарифный план:")}, Text(&TIssa::TarifPlan, 1, span, br)},
            {{QStringLiteral("Тарификация:")}, tariffing},
            {{QStringLiteral("Лицевой счет:")}, Text(&TIssa::LicSchet, 1, span, br)},
            {{QStringLiteral("Баланс:")}, Amount(&TIssa::Balance, 1, span, br), When::IfUnset},
        };
        WalkLines(text, rules, issa);
    });
}

} // namespace sdm
