/*
 * Reads one page by walking its lines. Each rule pairs a marker with a reader for one record
 * field, and the reader's number is the line offset from the marker. The user name comes from the
 * line after the image marker, and every other field from the marker's own line.
 */
#include "parsers/BalanceParser_MegafonPV.h"

#include "parsers/BalanceParser_LineWalk.h"
#include "util/SdmError.h"

namespace sdm {

void ParseBalance_MegafonPV(const QString &page, TIssa &issa)
{
    guarded("BalanceParser_MegafonPV.ParseBalance_MegafonPV", [&] {
        using namespace linewalk;
        ClearIssa(issa);
        const TForms b{QStringLiteral("<B>")};
        const TForms bEnd{QStringLiteral("</B>")};
        const std::vector<TRule> rules = {
            {{QStringLiteral("div_abonent.gif")}, Text(&TIssa::UserName, 1)},
            {{QStringLiteral("Лицевой счет")}, Text(&TIssa::LicSchet, 0, b, bEnd)},
            {{QStringLiteral("Баланс:")},
             Amount(&TIssa::Balance, 0, {QStringLiteral("Баланс:")}, {QStringLiteral("руб")})},
            {{QStringLiteral("Тарифный план")}, Text(&TIssa::TarifPlan, 0, b, bEnd)},
            {{QStringLiteral("Статус абонента:")}, Text(&TIssa::BlockStatus, 0, b, bEnd)},
        };
        WalkLines(page, rules, issa);
    });
}

} // namespace sdm
