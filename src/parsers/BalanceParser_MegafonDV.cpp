/*
 * Reads the Far East page by a line walk with IfUnset rules, with most values two lines below
 * their labels. Balance and SMS count stop at their unit words, so only the number is read. The
 * remaining time has its own read that splits "12:30 мин" into minutes and seconds.
 */
#include "parsers/BalanceParser_MegafonDV.h"

#include "parsers/BalanceParser_Common.h"
#include "parsers/BalanceParser_LineWalk.h"
#include "util/SdmError.h"

namespace sdm {

void ParseBalance_MegafonDV(const QString &page, TIssa &issa)
{
    guarded("BalanceParser_MegafonDV.ParseBalance_MegafonDV", [&] {
        using namespace linewalk;
        ClearIssa(issa);
        const auto first = When::IfUnset;
        // The remaining time ten lines below its label, "<DIV class=num>12:30 мин".
        const TForms num{QStringLiteral("<DIV class=num>"), QStringLiteral("<DIV class=\"num\">")};
        TRead left;
        left.apply = [&num](const TLinesAt &at, TIssa &r) {
            const QString &line = at.line(10);
            // Both parts are read only when ':' and 'мин' close the value on that line. Otherwise
            // nothing is stored and a later "Осталось" can still supply the time.
            if (!ValueClosed(line, QStringLiteral(":"), QStringLiteral("мин")))
                return;
            r.Minutes = GetIntegerParam(line, PickForm(line, num), QStringLiteral(":"), 0);
            r.Seconds = GetIntegerParam(line, QStringLiteral(":"), QStringLiteral("мин"), 0);
        };
        // Only minutes are checked, so 0 minutes with some seconds counts as unset and a later
        // match overwrites both parts.
        left.isSet = [](const TIssa &r) { return r.Minutes != 0; };
        const std::vector<TRule> rules = {
            {{QStringLiteral("Клиент")}, Text(&TIssa::UserName, 2), first},
            {{QStringLiteral("№&nbsp;счета")}, Text(&TIssa::LicSchet, 2), first},
            {{QStringLiteral("Баланс")}, Amount(&TIssa::Balance, 2, {}, {QStringLiteral("руб")}), first},
            {{QStringLiteral("Тарифный план")}, Text(&TIssa::TarifPlan, 10), first},
            {{QStringLiteral("Статус абонента")}, Text(&TIssa::BlockStatus, 9), first},
            {{QStringLiteral("Исходящий SMS")}, Integer(&TIssa::SMS, 2, {}, {QStringLiteral("шт")}), first},
            {{QStringLiteral("Осталось")}, left, first},
        };
        WalkLines(page, rules, issa);
    });
}

} // namespace sdm
