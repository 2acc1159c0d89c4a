/*
 * Fills the account number, full name and balance of the record from the MTS Alania page in one
 * line walk with three label rules: the balance is read as an amount, the other two as text.
 */
#include "parsers/BalanceParser_MtsAlania.h"

#include "parsers/BalanceParser_LineWalk.h"
#include "util/SdmError.h"

namespace sdm {

void ParseBalance_MtsAlania(const QString &page, TIssa &issa)
{
    guarded("BalanceParser_MtsAlania.ParseBalance_MtsAlania", [&] {
        using namespace linewalk;
        ClearIssa(issa);
        // Label cell, value cell on the next line.
        const std::vector<TRule> rules = {
            {{QStringLiteral("Лицевой счет")}, Text(&TIssa::LicSchet, 1)},
            {{QStringLiteral("Наименование полное")}, Text(&TIssa::UserName, 1)},
            {{QStringLiteral("На счету")}, Amount(&TIssa::Balance, 1)},
        };
        WalkLines(page, rules, issa);
    });
}

} // namespace sdm
